/*
 * Passes the optional user id and the clock's current time to the repository, so the periods are
 * judged at the moment of the call.
 */
#include "features/statistics/domain/usecases/get_statistics_use_case.h"

namespace tarvola {

GetStatisticsUseCase::GetStatisticsUseCase(std::shared_ptr<IStatisticsRepository> repository,
                                           std::shared_ptr<const Clock> clock)
    : m_repository(std::move(repository)), m_clock(std::move(clock))
{
}

Result<StatisticsEntity> GetStatisticsUseCase::call(const std::optional<qint64> &userId)
{
    return m_repository->getStatistics(userId, m_clock->now());
}

} // namespace tarvola
