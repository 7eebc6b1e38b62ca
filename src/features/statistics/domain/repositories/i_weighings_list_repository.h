#pragma once

#include "core/errors/result.h"
#include "features/statistics/domain/entities/weighings_filter.h"
#include "features/statistics/domain/entities/weighings_list_page.h"

#include <functional>
#include <optional>

namespace tarvola {

// The weighings list read from storage page by page: filtered, sorted and
// counted where the weighings are (newest reference date first, undated
// last, equal dates in the order they were recorded), with the semantics of
// PreparedWeighings::select. `userId` limits every read to that user's
// weighings. A storage error becomes a LocalStorageFailure.
class IWeighingsListRepository {
public:
    virtual ~IWeighingsListRepository() = default;
    virtual Result<WeighingsListNames> getNames(std::optional<qint64> userId) = 0;
    // The number of all the weighings of the scope.
    virtual Result<qint64> countAll(std::optional<qint64> userId) = 0;
    // The totals and the first `pageSize` rows of `filter`, read together.
    virtual Result<WeighingsListOpening> open(const WeighingsFilter &filter, std::optional<qint64> userId,
                                              int pageSize) = 0;
    // `pageSize` rows of `filter` from `from` (a page's `next`).
    virtual Result<WeighingsPage> getPage(const WeighingsFilter &filter, std::optional<qint64> userId,
                                          const WeighingsListCursor &from, int pageSize) = 0;
    // `pageSize` rows of `filter` from its row at `offset` (0: the first),
    // for a jump into a list of `listSize` rows (the End key, the scroll bar
    // dragged): the engine counts from the nearer end of the list, stepping
    // through index entries, not rows. Empty past the end.
    virtual Result<WeighingsPage> getPageAt(const WeighingsFilter &filter, std::optional<qint64> userId, qint64 offset,
                                            int pageSize, qint64 listSize) = 0;
};

// Walks every row that `filter` selects, `pageSize` at a time, in the list's
// order, handing each page to `onPage`, which returns false to stop. Only
// one page is held at a time, and each page is its own read, so other work
// on the database goes on between pages. Returns the first failure, or
// whether the walk went to the end (false when `onPage` stopped it).
Result<bool> forEachWeighingsPage(IWeighingsListRepository &repository, const WeighingsFilter &filter,
                                  std::optional<qint64> userId, int pageSize,
                                  const std::function<bool(const QList<WeighingEntity> &page)> &onPage);

// Every row that `filter` selects, read by forEachWeighingsPage, in one
// selection (for the documents that need them all at once).
Result<WeighingsSelection> readAllWeighings(IWeighingsListRepository &repository, const WeighingsFilter &filter,
                                            std::optional<qint64> userId, int pageSize);

} // namespace tarvola
