/*
 * Holds a sliding window of pages of one filtered weighings list and reads missing pages one at a
 * time, away from the object itself. want() records the page a view needs, and sometimes the page
 * after it, then calls _readNext. _readNext starts a read unless one is already running. Its
 * delivery callback stores the page through _keep and then calls _readNext again, so requests that
 * waited meanwhile are served in turn. m_reading, m_wanted and m_ahead are the shared state that
 * keeps reads one at a time, and m_lastWanted steers which pages _keep drops.
 */
#include "features/statistics/presentation/state/weighings_list_rows.h"

#include "core/utils/async.h"

#include <cstdlib>

namespace tarvola {

// A negative count becomes 0, the page size becomes at least 1 and the window at least 2 pages, so
// the divisions by m_pageSize below never divide by zero.
WeighingsListRows::WeighingsListRows(std::shared_ptr<IWeighingsListRepository> repository, WeighingsFilter filter,
                                     std::optional<qint64> userId, qint64 total, WeighingsPage firstPage, int pageSize,
                                     int keptPages, QObject *parent)
    : QObject(parent), m_repository(std::move(repository)), m_filter(std::move(filter)), m_userId(userId),
      m_total(std::max<qint64>(total, 0)), m_pageSize(std::max(pageSize, 1)), m_keptPages(std::max(keptPages, 2))
{
    // With a zero count nothing is kept, not even the cursor that _keep would record for page 1.
    if (m_total > 0) {
        _keep(0, std::move(firstPage.rows), firstPage.next);
    }
}

const WeighingEntity *WeighingsListRows::find(qsizetype index) const
{
    // An index outside [0, count) returns null before any division.
    if (index < 0 || index >= m_total) {
        return nullptr;
    }
    // Example with a page size of 200: index 450 is page 2, and the row at 50 within it.
    const auto page = m_pages.find(index / m_pageSize);
    if (page == m_pages.end()) {
        return nullptr;
    }
    const qsizetype within = index % m_pageSize;
    // A page can hold fewer than m_pageSize rows (the last page, or a trimmed read), so the offset
    // is checked against its real size.
    return within < page->second.size() ? &page->second.at(within) : nullptr;
}

QList<WeighingEntity> WeighingsListRows::rows() const
{
    QList<WeighingEntity> held;
    // m_pages is ordered by page number, so rows come out in list order; pages that are not held
    // leave no gap.
    for (const auto &[page, rows] : m_pages) {
        held.append(rows);
    }
    return held;
}

void WeighingsListRows::want(qsizetype index)
{
    if (index < 0 || index >= m_total) {
        return;
    }
    const qint64 page = index / m_pageSize;
    // This is updated even when the page is held, because eviction in _keep measures from it.
    m_lastWanted = page;
    // Overwriting m_wanted means only the latest missing page waits; earlier requests are dropped.
    if (!m_pages.contains(page) && m_reading != page) {
        m_wanted = page;
    }
    // Scrolling on: the next page is read before it comes into view.
    const qint64 next = page + 1;
    // Read ahead once the index is in the second half of its page. Example with size 200: index
    // 300 is 100 into page 1, which is at least 100, so page 2 is queued if the count exceeds 400.
    if (index % m_pageSize >= m_pageSize / 2 && next < _pageCount() && !m_pages.contains(next) && m_reading != next) {
        m_ahead = next;
    }
    _readNext();
}

void WeighingsListRows::_readNext()
{
    // Only one read at a time; the delivery callback calls this again when the read ends.
    if (m_reading) {
        return;
    }
    // The wanted page goes first, and exchange clears it so it is not read twice. If it arrived
    // meanwhile, the read-ahead page is tried instead.
    std::optional<qint64> page = std::exchange(m_wanted, std::nullopt);
    if (!page || m_pages.contains(*page)) {
        page = std::exchange(m_ahead, std::nullopt);
    }
    if (!page || m_pages.contains(*page)) {
        return;
    }
    m_reading = page;
    // A remembered cursor lets the repository continue after the previous page. Otherwise the page
    // is found by offset, with the count passed along.
    const auto start = m_starts.find(*page);
    std::optional<WeighingsListCursor> from;
    if (start != m_starts.end()) {
        from = start->second;
    }
    runThenDeliver(
        this,
        [repository = m_repository, filter = m_filter, userId = m_userId, from, offset = *page * m_pageSize,
         pageSize = m_pageSize, total = m_total] {
            return from ? repository->getPage(filter, userId, *from, pageSize)
                        : repository->getPageAt(filter, userId, offset, pageSize, total);
        },
        [this](Result<WeighingsPage> read) {
            // m_reading is cleared first so that the _readNext call at the end can start another
            // read. A failed page is only read again after want() asks for it.
            const qint64 page = *std::exchange(m_reading, std::nullopt);
            if (!read) {
                emit fetchFailed(read.error().message);
            } else {
                _keep(page, std::move(read->rows), read->next);
            }
            _readNext();
        });
}

void WeighingsListRows::_keep(qint64 page, QList<WeighingEntity> rows, const std::optional<WeighingsListCursor> &next)
{
    if (next) {
        // The next page's cursor is recorded even when the rows below are trimmed to nothing.
        m_starts[page + 1] = *next;
    }
    // Never more rows than the count said (the list may have grown since).
    const qint64 first = page * m_pageSize;
    // Example: count 450, size 200, page 2 starts at 400, so room is 50 and a read returning 200
    // rows keeps 50. For page 3, room is clamped from -150 to 0.
    const qint64 room = std::clamp<qint64>(m_total - first, 0, m_pageSize);
    if (rows.size() > room) {
        rows.resize(room);
    }
    if (rows.isEmpty()) {
        return;
    }
    const int count = int(rows.size());
    // A page read again replaces its old rows.
    m_pages.insert_or_assign(page, std::move(rows));
    // The window: the pages farthest from the rows last asked for go first.
    while (qsizetype(m_pages.size()) > m_keptPages) {
        auto farthest = m_pages.end();
        qint64 distance = -1;
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
            const qint64 away = std::llabs(it->first - m_lastWanted);
            // The page just stored is never dropped. On equal distance the lower page number is
            // dropped, since only a strictly greater distance replaces it.
            if (it->first != page && away > distance) {
                distance = away;
                farthest = it;
            }
        }
        m_pages.erase(farthest);
    }
    // Example: page 2 with 50 rows reports rows 400 to 449.
    emit rowsArrived(int(first), int(first + count - 1));
}

} // namespace tarvola
