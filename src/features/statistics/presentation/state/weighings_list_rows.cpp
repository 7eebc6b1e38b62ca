#include "features/statistics/presentation/state/weighings_list_rows.h"

#include "core/utils/async.h"

namespace tarvola {

WeighingsListRows::WeighingsListRows(std::shared_ptr<IWeighingsListRepository> repository, WeighingsFilter filter,
                                     std::optional<qint64> userId, WeighingsPage firstPage, QObject *parent)
    : QObject(parent), m_repository(std::move(repository)), m_filter(std::move(filter)), m_userId(userId),
      m_rows(std::move(firstPage.rows)), m_next(firstPage.next)
{
}

void WeighingsListRows::fetchMore()
{
    if (!canFetchMore()) {
        return;
    }
    m_fetching = true;
    runThenDeliver(
        this,
        [repository = m_repository, filter = m_filter, userId = m_userId, from = *m_next] {
            return repository->getPage(filter, userId, from, kPageSize);
        },
        [this](Result<WeighingsPage> page) {
            m_fetching = false;
            if (!page) {
                emit fetchFailed(page.error().message);
                return;
            }
            if (!page->rows.isEmpty()) {
                emit rowsAboutToBeAppended(int(m_rows.size()), int(m_rows.size() + page->rows.size() - 1));
                m_rows.append(std::move(page->rows));
                m_next = page->next;
                emit rowsAppended();
            } else {
                m_next = page->next;
            }
        });
}

} // namespace tarvola
