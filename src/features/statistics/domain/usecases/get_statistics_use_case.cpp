#include "features/statistics/domain/usecases/get_statistics_use_case.h"

#include "features/statistics/domain/statistics_computation.h"

namespace tarvola {

GetStatisticsUseCase::GetStatisticsUseCase(std::shared_ptr<IWeighingRepository> repository,
                                           std::shared_ptr<const Clock> clock)
    : m_repository(std::move(repository)), m_clock(std::move(clock))
{
}

Result<StatisticsEntity> GetStatisticsUseCase::call(const std::optional<qint64> &userId)
{
    const auto weighings = m_repository->getAllWeighings(userId);
    if (!weighings) {
        return failureOf<StatisticsEntity>(weighings.error());
    }
    return computeStatistics(*weighings, m_clock->now());
}

} // namespace tarvola
