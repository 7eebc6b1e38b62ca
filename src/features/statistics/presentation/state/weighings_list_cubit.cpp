/*
 * Reads the weighings list on the worker pool. A load reads names, the scope's count and the first
 * page, while a filter change reads only totals and the first page. Each success publishes a new
 * rows object, the station choice is forced onto every filter, and a read counter drops overtaken
 * results.
 */
#include "features/statistics/presentation/state/weighings_list_cubit.h"

namespace tarvola {

namespace {

// What one read brings back: the view, and for a load the names and the
// scope's count.
struct ListRead {
    WeighingsListOpening opening;
    std::optional<WeighingsListNames> names;
    std::optional<qint64> scopeTotal;
};

} // namespace

WeighingsListCubit::WeighingsListCubit(std::shared_ptr<IWeighingsListRepository> repository, QObject *parent)
    : Cubit<WeighingsListState>(WeighingsListInitial{}, StateEquality::ByIdentity, parent),
      m_repository(std::move(repository))
{
}

void WeighingsListCubit::loadWeighings(std::optional<qint64> userId)
{
    m_userId = userId;
    m_loadAsked = true;
    publish(WeighingsListLoading{});
    _read(true);
}

void WeighingsListCubit::setStation(std::optional<QString> station)
{
    m_station = std::move(station);
    applyFilter(m_filter);
}

void WeighingsListCubit::applyFilter(const WeighingsFilter &filter)
{
    m_filter = filter;
    // Any station code in the caller's filter is overridden, so clearFilters keeps the chosen
    // station.
    m_filter.stationCode = m_station;
    // Before any load the filter is only kept. A newer read makes a running load's result stale,
    // so it must fetch the names itself; !m_names also covers a load that failed.
    if (m_loadAsked) {
        // During a load, the load's names and count are still to come.
        _read(m_loadPending || !m_names);
    }
}

void WeighingsListCubit::_read(bool withNames)
{
    const quint64 read = ++m_lastRead;
    // Cleared when the latest read finishes, success or failure.
    m_loadPending = withNames;
    runInBackground(
        [repository = m_repository, filter = m_filter, userId = m_userId, withNames]() -> Result<ListRead> {
            ListRead result;
            if (withNames) {
                auto names = repository->getNames(userId);
                if (!names) {
                    return failureOf<ListRead>(names.error());
                }
                result.names = std::move(*names);
            }
            auto opening = repository->open(filter, userId, WeighingsListRows::kPageSize);
            if (!opening) {
                return failureOf<ListRead>(opening.error());
            }
            result.opening = std::move(*opening);
            if (withNames) {
                // Without a filter the totals are the scope's.
                if (filter.hasAnyField()) {
                    auto count = repository->countAll(userId);
                    if (!count) {
                        return failureOf<ListRead>(count.error());
                    }
                    result.scopeTotal = *count;
                } else {
                    result.scopeTotal = result.opening.totals.total;
                }
            }
            return result;
        },
        [this, read](Result<ListRead> result) {
            if (read != m_lastRead) {
                return; // an older read finishing after a newer one was asked for
            }
            m_loadPending = false;
            if (!result) {
                publish(WeighingsListFailure{result.error()});
                return;
            }
            // A read without names keeps the last load's names, so the drop-downs survive filter
            // changes; m_scopeTotal likewise keeps its last value.
            if (result->names) {
                m_names = std::make_shared<const WeighingsListNames>(std::move(*result->names));
            }
            if (result->scopeTotal) {
                m_scopeTotal = *result->scopeTotal;
            }
            // The rows object gets the filtered total as the list's size and the first page
            // already read.
            auto rows = std::make_shared<WeighingsListRows>(
                m_repository, m_filter, m_userId, result->opening.totals.total, std::move(result->opening.firstPage));
            publish(WeighingsListSuccess{m_filter, result->opening.totals, m_scopeTotal, m_names, std::move(rows)});
        });
}

} // namespace tarvola
