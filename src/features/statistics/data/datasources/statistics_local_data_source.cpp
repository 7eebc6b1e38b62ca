/*
 * Builds the statistics entity from aggregate queries on the weighings table. The calendar bounds
 * are worked out first from `now`: today, the week and month starts, and one local midnight per
 * chart day, all as epoch seconds. Then every query runs as one job on the database thread inside
 * one transaction, so all the figures come from the same state of the table. `userId` is passed
 * unchanged to every query, and database errors go through guardLocalStorage.
 */
#include "features/statistics/data/datasources/statistics_local_data_source.h"

#include "core/database/weighing_reports.h"
#include "core/errors/local_storage_exception.h"
#include "features/statistics/domain/statistics_computation.h"

#include <SQLiteCpp/Transaction.h>

namespace tarvola {

namespace reports = db::reports;

StatisticsLocalDataSource::StatisticsLocalDataSource(std::shared_ptr<AppDatabase> database)
    : m_database(std::move(database))
{
}

StatisticsEntity StatisticsLocalDataSource::getStatistics(std::optional<qint64> userId, const QDateTime &now)
{
    // A period begins at 00:00 of its first local day: a weighing belongs to
    // it exactly when its moment is at or after the start of that day.
    const auto [today, weekStart, monthStart] = StatisticsPeriods::at(now);
    // Turns a day into the epoch seconds of its local 00:00, the form every query bound takes.
    auto startOf = [](const QDate &day) { return qint64(day.startOfDay().toSecsSinceEpoch()); };
    // The chart ends on today. If kStatisticsChartDays were 7, the first chart day would be today
    // minus 6 days.
    const QDate firstChartDay = today.addDays(1 - kStatisticsChartDays);
    // Holds kStatisticsChartDays + 1 edges: the start of each chart day, then tomorrow's 00:00,
    // which closes today. For example, 7 days need 8 bounds.
    QList<qint64> chartBounds;
    for (int offset = 0; offset <= kStatisticsChartDays; ++offset) {
        chartBounds << startOf(firstChartDay.addDays(offset));
    }
    // The order here is today, week, month, and it must match the `since.at(0..2)` reads below.
    const QList<qint64> periods{startOf(today), startOf(weekStart), startOf(monthStart)};

    return guardLocalStorage([&] {
        return m_database->runInDatabaseThread([&](SQLite::Database &raw) {
            // The transaction makes the counts, period sums, chart days and rankings read one
            // state. It is committed only after the last query.
            SQLite::Transaction snapshot(raw);
            const qint64 pending = reports::countWithStatus(raw, reports::StatusClass::inProgress, userId);
            const qint64 cancelled = reports::countWithStatus(raw, reports::StatusClass::cancelled, userId);
            const reports::CompletedFigures completed = reports::completedFigures(raw, userId, periods);
            const QList<reports::NetTotal> days = reports::completedBetween(raw, userId, chartBounds);
            const auto products = reports::heaviestByName(raw, reports::NameSource::product, userId, kStatisticsTopSize,
                                                          kUnspecifiedName);
            const auto farmers =
                reports::heaviestByName(raw, reports::NameSource::farmer, userId, kStatisticsTopSize, kUnspecifiedName);
            snapshot.commit();

            StatisticsEntity stats;
            // Indexes 0, 1 and 2 are the today, week and month entries, in the order of `periods`.
            stats.todayCount = int(completed.since.at(0).count);
            stats.todayNetWeight = completed.since.at(0).netWeight;
            stats.weekCount = int(completed.since.at(1).count);
            stats.weekNetWeight = completed.since.at(1).netWeight;
            stats.monthCount = int(completed.since.at(2).count);
            stats.monthNetWeight = completed.since.at(2).netWeight;
            stats.totalNetWeight = completed.all.netWeight;
            stats.completedCount = int(completed.all.count);
            stats.pendingCount = int(pending);
            stats.cancelledCount = int(cancelled);
            auto ranked = [](const QList<reports::NamedTotal> &groups) {
                QList<RankedStat> stats;
                for (const auto &group : groups) {
                    stats.append(RankedStat{group.name, group.total.netWeight, int(group.total.count)});
                }
                return stats;
            };
            stats.topProducts = ranked(products);
            stats.topFarmers = ranked(farmers);
            // With no refraction values recorded, the average keeps the entity's default instead
            // of dividing by zero.
            if (completed.refractionCount > 0) {
                stats.averageRefraction = completed.refractionSum / double(completed.refractionCount);
            }
            // Reads one total per chart day, in the order of the intervals between consecutive
            // chartBounds. `days.at(offset)` needs `days` to hold at least kStatisticsChartDays
            // entries.
            for (int offset = 0; offset < kStatisticsChartDays; ++offset) {
                stats.lastDays.append(DailyNetWeight{firstChartDay.addDays(offset), days.at(offset).netWeight,
                                                     int(days.at(offset).count)});
            }
            return stats;
        });
    });
}

} // namespace tarvola
