/*
 * Answers statistics requests by passing the optional user and the current time to the local data
 * source, with BaseRepoMixin::handler building the returned Result.
 */
#include "features/statistics/data/repositories/statistics_repository.h"

#include "core/utils/base_repo_mixin.h"

namespace tarvola {

StatisticsRepository::StatisticsRepository(std::shared_ptr<IStatisticsLocalDataSource> dataSource)
    : m_dataSource(std::move(dataSource))
{
}

Result<StatisticsEntity> StatisticsRepository::getStatistics(std::optional<qint64> userId, const QDateTime &now)
{
    return BaseRepoMixin::handler([&] { return m_dataSource->getStatistics(userId, now); });
}

} // namespace tarvola
