#pragma once

#include "features/statistics/domain/repositories/i_weighings_list_repository.h"

#include <QObject>

#include <memory>

namespace tarvola {

// The rows of one filtered list read so far, growing page by page as the
// view asks for more. Lives on the user-interface thread; each page is read
// on the worker pool and appended there once it has arrived, so the window
// never waits for the database. One page is asked for at a time; a page
// that fails to read leaves the rows as they are and can be asked for again.
class WeighingsListRows : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 200;

    WeighingsListRows(std::shared_ptr<IWeighingsListRepository> repository, WeighingsFilter filter,
                      std::optional<qint64> userId, WeighingsPage firstPage, QObject *parent = nullptr);

    qsizetype size() const { return m_rows.size(); }
    const WeighingEntity &at(qsizetype index) const { return m_rows.at(index); }
    const QList<WeighingEntity> &rows() const { return m_rows; }

    // True while rows remain to be read and none is being read.
    bool canFetchMore() const { return m_next.has_value() && !m_fetching; }
    bool isComplete() const { return !m_next.has_value(); }
    void fetchMore();

signals:
    // Around each appended page: rows [first, last] are being added.
    void rowsAboutToBeAppended(int first, int last);
    void rowsAppended();
    void fetchFailed(const QString &message);

private:
    std::shared_ptr<IWeighingsListRepository> m_repository;
    WeighingsFilter m_filter;
    std::optional<qint64> m_userId;
    QList<WeighingEntity> m_rows;
    std::optional<WeighingsListCursor> m_next;
    bool m_fetching = false;
};

} // namespace tarvola
