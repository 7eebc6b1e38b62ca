/*
 * Computes the home summary in SQLite with aggregate report queries, without loading every
 * weighing. It reads the counts, today's net total, the distinct product names and the latest
 * pending and completed rows in one transaction on the database thread, then maps the rows to
 * entities outside it.
 */
#include "features/home/data/datasources/home_local_data_source.h"

#include "core/database/weighing_reports.h"
#include "core/errors/local_storage_exception.h"
#include "features/weighings/data/datasources/weighing_local_data_source.h"

#include <SQLiteCpp/Transaction.h>

#include <limits>

namespace tarvola {

namespace reports = db::reports;

// Largest qint64, used as the open end of the completed-since-today range.
constexpr qint64 kNoEnd = std::numeric_limits<qint64>::max();

HomeLocalDataSource::HomeLocalDataSource(std::shared_ptr<AppDatabase> database) : m_database(std::move(database))
{
}

HomeSummary HomeLocalDataSource::getSummary(std::optional<qint64> userId, const QDateTime &now)
{
    // "Today" is every moment from 00:00 of the local day on (later days too).
    const qint64 today = now.date().startOfDay().toSecsSinceEpoch();
    return guardLocalStorage([&] {
        HomeSummary summary;
        QList<AppDatabase::WeighingWithNames> pending;
        QList<AppDatabase::WeighingWithNames> recent;
        m_database->runInDatabaseThread([&](SQLite::Database &raw) {
            // The transaction makes every query see one state of the database, so the counts and
            // the lists agree even if a weighing is written in between. The commit only ends the
            // read.
            SQLite::Transaction snapshot(raw);
            summary.pendingCount = int(reports::countWithStatus(raw, reports::StatusClass::inProgress, userId));
            const QList<reports::NetTotal> todays = reports::completedBetween(raw, userId, {today, kNoEnd});
            // Only one range is asked for, and its totals are taken from the first entry; at(0)
            // relies on completedBetween returning an entry for each range given.
            summary.todayCount = int(todays.at(0).count);
            summary.todayWeight = todays.at(0).netWeight;
            summary.todayProducts = int(reports::distinctProductNamesCompletedSince(raw, userId, today));
            pending = reports::latestWeighings(raw, reports::StatusClass::inProgress, userId, kHomePendingShown);
            recent = reports::latestWeighings(raw, reports::StatusClass::completed, userId, kHomeRecentShown);
            snapshot.commit();
        });
        // The mapping runs after runInDatabaseThread returns, so the database thread is held only
        // for the queries.
        summary.pending = WeighingLocalDataSource::mapAll(std::move(pending));
        summary.recent = WeighingLocalDataSource::mapAll(std::move(recent));
        return summary;
    });
}

} // namespace tarvola
