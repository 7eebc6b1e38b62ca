/*
 * Serves the weighings list from SQL: distinct names, the overall count, a first page with totals,
 * later pages from a keyset cursor, and pages at a numeric offset. queryOf turns a WeighingsFilter
 * into a reports::ListQuery, and pageOf turns fetched rows into a page with an optional next
 * cursor. Each public method runs its SQL as one job on the database thread through
 * guardLocalStorage. open and getPageAt wrap their reads in a transaction, so the totals and the
 * page, or the locating row and the page, come from one snapshot. Mapping rows to entities happens
 * after the database job returns.
 */
#include "features/statistics/data/datasources/weighings_list_local_data_source.h"

#include "core/database/weighing_reports.h"
#include "core/errors/local_storage_exception.h"
#include "features/weighings/data/datasources/weighing_local_data_source.h"

#include <SQLiteCpp/Transaction.h>

namespace tarvola {

namespace reports = db::reports;

namespace {

// An empty name counts as unset, so a filter holding "" matches every name instead of none.
bool isSet(const std::optional<QString> &name)
{
    return name && !name->isEmpty();
}

// Maps the entity status to the query's status class. inProgress, and any value not listed in the
// switch, ends up as StatusClass::inProgress.
reports::StatusClass statusClassOf(WeighingStatus status)
{
    switch (status) {
    case WeighingStatus::completed:
        return reports::StatusClass::completed;
    case WeighingStatus::cancelled:
        return reports::StatusClass::cancelled;
    case WeighingStatus::inProgress:
        break;
    }
    return reports::StatusClass::inProgress;
}

// The same bounds as PreparedWeighings::select: from 00:00:00 of the first
// day to 23:59:59 of the last one, local time.
reports::ListQuery queryOf(const WeighingsFilter &filter, std::optional<qint64> userId)
{
    // Both bounds are inclusive in local time, so a start date equal to the end date covers that
    // whole day.
    reports::ListQuery query;
    query.userId = userId;
    if (filter.startDate) {
        query.referenceFrom = QDateTime(*filter.startDate, QTime(0, 0)).toSecsSinceEpoch();
    }
    if (filter.endDate) {
        query.referenceTo = QDateTime(*filter.endDate, QTime(23, 59, 59)).toSecsSinceEpoch();
    }
    if (isSet(filter.farmerName)) {
        // Names are lower-cased before binding, so the filter ignores letter case on the query's
        // side.
        query.farmerKey = filter.farmerName->toLower();
    }
    if (isSet(filter.productName)) {
        query.productKey = filter.productName->toLower();
    }
    if (filter.status) {
        query.status = statusClassOf(*filter.status);
    }
    return query;
}

WeighingsPage pageOf(QList<AppDatabase::WeighingWithNames> rows, int pageSize)
{
    WeighingsPage page;
    // A next cursor exists only when the page came back full. A short page is the last one. An
    // exactly full last page still gets a cursor, and the read after it returns no rows. An empty
    // result never gets a cursor, even when pageSize is 0.
    if (!rows.isEmpty() && rows.size() >= pageSize) {
        // The cursor is built from the last row before the rows are moved into mapAll below.
        const reports::ListCursor cursor = reports::cursorAfter(rows.back());
        page.next = WeighingsListCursor{cursor.reference, cursor.id};
    }
    page.rows = WeighingLocalDataSource::mapAll(std::move(rows));
    return page;
}

} // namespace

WeighingsListLocalDataSource::WeighingsListLocalDataSource(std::shared_ptr<AppDatabase> database)
    : m_database(std::move(database))
{
}

WeighingsListNames WeighingsListLocalDataSource::getNames(std::optional<qint64> userId)
{
    return guardLocalStorage([&] {
        return m_database->runInDatabaseThread([&](SQLite::Database &raw) {
            // The third member is left value-initialised. Only the farmer and product name lists
            // are filled here.
            return WeighingsListNames{reports::distinctNames(raw, reports::NameSource::farmer, userId),
                                      reports::distinctNames(raw, reports::NameSource::product, userId),
                                      {}};
        });
    });
}

qint64 WeighingsListLocalDataSource::countAll(std::optional<qint64> userId)
{
    return guardLocalStorage([&] {
        return m_database->runInDatabaseThread([&](SQLite::Database &raw) {
            // A query with only the user set counts every weighing, with no date, name or status
            // filter.
            return reports::listTotals(raw, reports::ListQuery{.userId = userId}).count;
        });
    });
}

WeighingsListOpening WeighingsListLocalDataSource::open(const WeighingsFilter &filter, std::optional<qint64> userId,
                                                        int pageSize)
{
    const reports::ListQuery query = queryOf(filter, userId);
    return guardLocalStorage([&] {
        WeighingsListOpening opening;
        QList<AppDatabase::WeighingWithNames> rows;
        m_database->runInDatabaseThread([&](SQLite::Database &raw) {
            SQLite::Transaction snapshot(raw);
            const reports::ListTotals totals = reports::listTotals(raw, query);
            // Pending is derived rather than counted: count minus completed minus cancelled. For
            // example, 10 total, 6 completed and 1 cancelled gives 3.
            opening.totals =
                WeighingsListTotals{totals.count, totals.completed, totals.count - totals.completed - totals.cancelled,
                                    totals.cancelled, totals.completedNetWeight};
            // No cursor means the page starts at the first row of the filtered order.
            rows = reports::listPage(raw, query, std::nullopt, pageSize);
            snapshot.commit();
        });
        // Entity mapping runs after the database job, on the calling thread.
        opening.firstPage = pageOf(std::move(rows), pageSize);
        return opening;
    });
}

WeighingsPage WeighingsListLocalDataSource::getPage(const WeighingsFilter &filter, std::optional<qint64> userId,
                                                    const WeighingsListCursor &from, int pageSize)
{
    const reports::ListQuery query = queryOf(filter, userId);
    return guardLocalStorage([&] {
        auto rows = m_database->runInDatabaseThread([&](SQLite::Database &raw) {
            return reports::listPage(raw, query, reports::ListCursor{from.reference, from.id}, pageSize);
        });
        return pageOf(std::move(rows), pageSize);
    });
}

WeighingsPage WeighingsListLocalDataSource::getPageAt(const WeighingsFilter &filter, std::optional<qint64> userId,
                                                      qint64 offset, int pageSize, qint64 listSize)
{
    const reports::ListQuery query = queryOf(filter, userId);
    return guardLocalStorage([&] {
        auto rows =
            m_database->runInDatabaseThread([&](SQLite::Database &raw) -> QList<AppDatabase::WeighingWithNames> {
                // The row before the page and the page, from one snapshot.
                SQLite::Transaction snapshot(raw);
                std::optional<reports::ListCursor> after;
                // For offset 0 the page starts at the list's beginning. Otherwise the row at index
                // offset − 1 is located and the page continues after it.
                if (offset > 0) {
                    const qint64 before = offset - 1;
                    // The row is located from the nearer end of the list. With listSize 100 and
                    // offset 81, before is 80, which is at least 50, so it is looked up as index
                    // 100 − 1 − 80 = 19 counted from the end. The max with 0 stops a position past
                    // listSize from turning negative.
                    const bool fromEnd = before >= listSize / 2;
                    after = reports::listCursorAt(
                        raw, query, fromEnd ? std::max<qint64>(listSize - 1 - before, 0) : before, fromEnd);
                    // If no row exists at that position, for example because the list shrank after
                    // listSize was read, the result is an empty page with no next cursor.
                    if (!after) {
                        return {};
                    }
                }
                auto page = reports::listPage(raw, query, after, pageSize);
                snapshot.commit();
                return page;
            });
        return pageOf(std::move(rows), pageSize);
    });
}

} // namespace tarvola
