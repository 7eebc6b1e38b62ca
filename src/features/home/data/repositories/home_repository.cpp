/*
 * Wraps the data source's summary in a Result: BaseRepoMixin::handler turns what the data source
 * raises into a failure, as IHomeRepository promises.
 */
#include "features/home/data/repositories/home_repository.h"

#include "core/utils/base_repo_mixin.h"

namespace tarvola {

HomeRepository::HomeRepository(std::shared_ptr<IHomeLocalDataSource> dataSource) : m_dataSource(std::move(dataSource))
{
}

Result<HomeSummary> HomeRepository::getSummary(std::optional<qint64> userId, const QDateTime &now)
{
    return BaseRepoMixin::handler([&] { return m_dataSource->getSummary(userId, now); });
}

} // namespace tarvola
