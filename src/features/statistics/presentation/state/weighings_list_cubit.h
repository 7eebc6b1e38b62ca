#pragma once

#include "core/utils/cubit.h"
#include "features/statistics/presentation/state/weighings_list_state.h"
#include "features/weighings/domain/repositories/i_weighing_repository.h"

#include <memory>
#include <optional>

namespace tarvola {

// Keeps every record of the last successful load and publishes the view of
// them that the current filter selects. Loads read the database on the
// worker pool; filtering works on the records in memory and never reads the
// database. States are new objects at each publication (compared by
// identity): applying the same filter twice publishes twice.
class WeighingsListCubit : public Cubit<WeighingsListState> {
    Q_OBJECT
public:
    explicit WeighingsListCubit(std::shared_ptr<IWeighingRepository> repository, QObject *parent = nullptr);

    // Reads the weighings of `userId` (an operator's own) or all of them
    // (none), keeps them and publishes them through the current filter.
    // When loads overlap, only the last one asked for is published.
    void loadWeighings(std::optional<qint64> userId);
    void refresh(std::optional<qint64> userId) { loadWeighings(userId); }
    // Keeps `filter` and publishes the loaded records through it.
    void applyFilter(const WeighingsFilter &filter);
    void clearFilters() { applyFilter(WeighingsFilter{}); }

    const WeighingsFilter &filter() const { return m_filter; }
    // The user id of the last load asked for, so that a retry covers the
    // same weighings.
    std::optional<qint64> userId() const { return m_userId; }

private:
    void _emitFilteredState();

    std::shared_ptr<IWeighingRepository> m_repository;
    std::shared_ptr<const PreparedWeighings> m_loaded;
    WeighingsFilter m_filter;
    std::optional<qint64> m_userId;
    quint64 m_lastLoad = 0;
};

} // namespace tarvola
