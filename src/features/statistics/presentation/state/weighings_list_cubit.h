#pragma once

#include "core/utils/cubit.h"
#include "features/statistics/domain/repositories/i_weighings_list_repository.h"
#include "features/statistics/presentation/state/weighings_list_state.h"

#include <memory>
#include <optional>

namespace tarvola {

// The weighings list of one screen: the current filter and the view of the
// scope's weighings it selects, read from storage (filtered, sorted and
// counted there) on the worker pool, the rows page by page. A load reads
// the drop-downs' names, the scope's count and the first page; a filter
// change reads only its totals and first page and keeps the names. States
// are new objects at each publication (compared by identity): applying the
// same filter twice publishes twice. When reads overlap, only the last one
// asked for is published.
class WeighingsListCubit : public Cubit<WeighingsListState> {
    Q_OBJECT
public:
    explicit WeighingsListCubit(std::shared_ptr<IWeighingsListRepository> repository, QObject *parent = nullptr);

    // Reads the weighings of `userId` (an operator's own) or all of them
    // (none) through the current filter.
    void loadWeighings(std::optional<qint64> userId);
    void refresh(std::optional<qint64> userId) { loadWeighings(userId); }
    // Keeps `filter` and publishes the scope through it (after a load has
    // been asked for: before that there is no scope to read).
    void applyFilter(const WeighingsFilter &filter);
    void clearFilters() { applyFilter(WeighingsFilter{}); }
    // The head office's station choice: every filter applied from now on
    // (also by clearFilters) keeps `station` as its station code, and the
    // list is read again through it.
    void setStation(std::optional<QString> station);

    const WeighingsFilter &filter() const { return m_filter; }
    // The user id of the last load asked for, so that a retry covers the
    // same weighings.
    std::optional<qint64> userId() const { return m_userId; }
    const std::shared_ptr<IWeighingsListRepository> &repository() const { return m_repository; }

private:
    void _read(bool withNames);

    std::shared_ptr<IWeighingsListRepository> m_repository;
    WeighingsFilter m_filter;
    std::optional<QString> m_station;
    std::optional<qint64> m_userId;
    bool m_loadAsked = false;
    bool m_loadPending = false;
    std::shared_ptr<const WeighingsListNames> m_names;
    qint64 m_scopeTotal = 0;
    quint64 m_lastRead = 0;
};

} // namespace tarvola
