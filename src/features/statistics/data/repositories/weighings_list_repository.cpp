/*
 * Implements the weighings list repository by forwarding each request, unchanged, to the local
 * data source inside BaseRepoMixin::handler, which produces the Result. The calls cover the list's
 * names, its total count, opening a filtered list, and reading its pages either from a cursor or
 * at an offset.
 */
#include "features/statistics/data/repositories/weighings_list_repository.h"

#include "core/utils/base_repo_mixin.h"

namespace tarvola {

WeighingsListRepository::WeighingsListRepository(std::shared_ptr<IWeighingsListLocalDataSource> dataSource)
    : m_dataSource(std::move(dataSource))
{
}

Result<WeighingsListNames> WeighingsListRepository::getNames(std::optional<qint64> userId)
{
    return BaseRepoMixin::handler([&] { return m_dataSource->getNames(userId); });
}

Result<qint64> WeighingsListRepository::countAll(std::optional<qint64> userId)
{
    return BaseRepoMixin::handler([&] { return m_dataSource->countAll(userId); });
}

Result<WeighingsListOpening> WeighingsListRepository::open(const WeighingsFilter &filter, std::optional<qint64> userId,
                                                           int pageSize)
{
    return BaseRepoMixin::handler([&] { return m_dataSource->open(filter, userId, pageSize); });
}

// Pages by cursor here and by offset in getPageAt below; both pass the filter and the user down
// unchanged.
Result<WeighingsPage> WeighingsListRepository::getPage(const WeighingsFilter &filter, std::optional<qint64> userId,
                                                       const WeighingsListCursor &from, int pageSize)
{
    return BaseRepoMixin::handler([&] { return m_dataSource->getPage(filter, userId, from, pageSize); });
}

// Reads by position rather than by cursor; listSize goes to the data source together with the
// offset and the page size.
Result<WeighingsPage> WeighingsListRepository::getPageAt(const WeighingsFilter &filter, std::optional<qint64> userId,
                                                         qint64 offset, int pageSize, qint64 listSize)
{
    return BaseRepoMixin::handler([&] { return m_dataSource->getPageAt(filter, userId, offset, pageSize, listSize); });
}

} // namespace tarvola
