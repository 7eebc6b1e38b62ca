#pragma once

#include "core/platform/clock.h"
#include "core/usecases/use_case.h"
#include "features/statistics/domain/entities/statistics_entity.h"
#include "features/statistics/domain/repositories/i_statistics_repository.h"

#include <memory>

namespace tarvola {

// The statistics of all weighings (no user id) or of those recorded by one
// user, computed by the repository at the clock's "now". A failure is
// returned unchanged. Synchronous: run it off the UI thread.
class GetStatisticsUseCase : public IUseCaseWithParamsForFutureResult<StatisticsEntity, std::optional<qint64>> {
public:
    GetStatisticsUseCase(std::shared_ptr<IStatisticsRepository> repository, std::shared_ptr<const Clock> clock);

    Result<StatisticsEntity> call(const std::optional<qint64> &userId) override;

private:
    std::shared_ptr<IStatisticsRepository> m_repository;
    std::shared_ptr<const Clock> m_clock;
};

} // namespace tarvola
