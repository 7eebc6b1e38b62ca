/*
 * Walks a filtered weighings list through the repository: open gives the first page, then getPage
 * follows each page's next cursor until none is left, handing pages to a callback.
 * readAllWeighings uses that walk to gather every page into one selection.
 */
#include "features/statistics/domain/repositories/i_weighings_list_repository.h"

namespace tarvola {

Result<bool> forEachWeighingsPage(IWeighingsListRepository &repository, const WeighingsFilter &filter,
                                  std::optional<qint64> userId, int pageSize,
                                  const std::function<bool(const QList<WeighingEntity> &page)> &onPage)
{
    auto opening = repository.open(filter, userId, pageSize);
    if (!opening) {
        return failureOf<bool>(opening.error());
    }
    WeighingsPage page = std::move(opening->firstPage);
    for (;;) {
        // An empty page, as when the filter selects nothing, is not handed to onPage. A false from
        // onPage ends the walk with a success of false.
        if (!page.rows.isEmpty() && !onPage(page.rows)) {
            return false;
        }
        if (!page.next) {
            return true;
        }
        auto next = repository.getPage(filter, userId, *page.next, pageSize);
        if (!next) {
            return failureOf<bool>(next.error());
        }
        // Replacing the held page keeps only one page in memory during the walk.
        page = std::move(*next);
    }
}

Result<WeighingsSelection> readAllWeighings(IWeighingsListRepository &repository, const WeighingsFilter &filter,
                                            std::optional<qint64> userId, int pageSize)
{
    QList<WeighingEntity> all;
    const auto walked =
        forEachWeighingsPage(repository, filter, userId, pageSize, [&all](const QList<WeighingEntity> &page) {
            all.append(page);
            return true;
        });
    if (!walked) {
        return failureOf<WeighingsSelection>(walked.error());
    }
    return WeighingsSelection(std::move(all));
}

} // namespace tarvola
