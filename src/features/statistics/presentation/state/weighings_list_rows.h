#pragma once

#include "features/statistics/domain/repositories/i_weighings_list_repository.h"

#include <QObject>

#include <map>
#include <memory>
#include <optional>

namespace tarvola {

// The rows of one filtered list, as many as its count (the count of the read
// that gave the first page, so a view's scroll bar is right from the
// start), read page by page as a view shows them. Only a window of pages is
// held (at most `keptPages`): a page far from the rows last asked for is
// dropped, and read again when they come back into view. Where each page
// starts is remembered, so a page read before, or the one after a page held,
// is read from its cursor; any other (a jump with the End key or the scroll
// bar) is found by its position, counted by the engine from the nearer end.
//
// Lives on the user-interface thread; each page is read on the worker pool
// and added once it has arrived, so the window never waits for the
// database. One page is read at a time; while it is read, only the last page
// asked for waits its turn (pages scrolled past are never read). A page that
// fails to read is given up until it is asked for again.
class WeighingsListRows : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 200;
    static constexpr int kKeptPages = 8;

    WeighingsListRows(std::shared_ptr<IWeighingsListRepository> repository, WeighingsFilter filter,
                      std::optional<qint64> userId, qint64 total, WeighingsPage firstPage, int pageSize = kPageSize,
                      int keptPages = kKeptPages, QObject *parent = nullptr);

    qsizetype size() const { return m_total; }
    // The row at `index` when its page is held, else null.
    const WeighingEntity *find(qsizetype index) const;
    // Asks for the page of `index` when it is not held (the row is about to
    // be shown); the page after it too, once `index` is well into its page.
    void want(qsizetype index);
    // The rows held, in list order (the whole list when it fits in the
    // window).
    QList<WeighingEntity> rows() const;
    qsizetype heldPages() const { return qsizetype(m_pages.size()); }
    bool isReading() const { return m_reading.has_value(); }

signals:
    // Rows [first, last] arrived.
    void rowsArrived(int first, int last);
    void fetchFailed(const QString &message);

private:
    qint64 _pageCount() const { return (m_total + m_pageSize - 1) / m_pageSize; }
    void _readNext();
    void _keep(qint64 page, QList<WeighingEntity> rows, const std::optional<WeighingsListCursor> &next);

    std::shared_ptr<IWeighingsListRepository> m_repository;
    WeighingsFilter m_filter;
    std::optional<qint64> m_userId;
    qint64 m_total = 0;
    int m_pageSize;
    int m_keptPages;
    std::map<qint64, QList<WeighingEntity>> m_pages;
    // Where page n starts: the cursor after the last row of page n - 1.
    std::map<qint64, WeighingsListCursor> m_starts;
    std::optional<qint64> m_reading; // the page being read
    std::optional<qint64> m_wanted;  // the page to read next
    std::optional<qint64> m_ahead;   // read after it when nothing else waits
    qint64 m_lastWanted = 0;         // the page of the row last asked for
};

} // namespace tarvola
