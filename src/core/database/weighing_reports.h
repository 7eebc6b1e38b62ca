#pragma once

#include "core/database/app_database.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace SQLite {
class Database;
}

// The reporting queries over the weighings: the figures of the dashboard and
// the home screen, the weighings list page by page with its result line, the
// names of its drop-downs. Each query's SQL is written here and only here;
// callers pass values, which are always bound as parameters. Every function
// runs on the database thread (call it inside AppDatabase::runInDatabaseThread
// or use the AppDatabase wrappers) and raises the engine's errors.
//
// Status texts: "completed" and "cancelled" are those statuses; every other
// text (including an unknown or empty one) reads as in progress, as a record
// read from the table does.
namespace tarvola::db::reports {

enum class StatusClass { inProgress, completed, cancelled };
enum class NameSource { product, farmer };

// Number of weighings of a scope (all, or one user's) in a status, from the
// running totals (see tables/weighing_totals.h).
qint64 countWithStatus(SQLite::Database &database, StatusClass status, std::optional<qint64> userId);

// Number and net weight (a missing one adds nothing) of some weighings.
struct NetTotal {
    qint64 count = 0;
    double netWeight = 0.0;
    bool operator==(const NetTotal &) const = default;
};

// Sums over the completed weighings of a scope: all of them and the
// refractions above zero (from the running totals), and those whose second
// weighing is at or after each of `since` (seconds since 1970, one total per
// bound, same order; the index range from the earliest bound).
struct CompletedFigures {
    NetTotal all;
    QList<NetTotal> since;
    qint64 refractionCount = 0;
    double refractionSum = 0.0;
};
CompletedFigures completedFigures(SQLite::Database &database, std::optional<qint64> userId, const QList<qint64> &since);

// Completed weighings by second-weighing day: for bounds b0 < b1 < … < bn
// (seconds), n totals, the i-th over [b(i), b(i+1)).
QList<NetTotal> completedBetween(SQLite::Database &database, std::optional<qint64> userId, const QList<qint64> &bounds);

// The completed weighings grouped by their product's (or farmer's) name, a
// missing or empty name (no id, an id that no longer exists, an empty
// name) counting as `unnamed`; the `limit` heaviest groups, equal totals in
// the order in which their first weighing was recorded. From the running
// totals by id.
struct NamedTotal {
    QString name;
    NetTotal total;
    bool operator==(const NamedTotal &) const = default;
};
QList<NamedTotal> heaviestByName(SQLite::Database &database, NameSource source, std::optional<qint64> userId, int limit,
                                 const QString &unnamed);

// Distinct non-empty product names of the completed weighings whose second
// weighing is at or after `since`.
qint64 distinctProductNamesCompletedSince(SQLite::Database &database, std::optional<qint64> userId, qint64 since);

// Distinct non-empty product (or farmer) names that the weighings of a
// scope point at, in character-code order (capitals first).
QStringList distinctNames(SQLite::Database &database, NameSource source, std::optional<qint64> userId);

// The newest weighings in progress (by first weighing) or completed (by
// second weighing), the undated ones last, equal dates in id order; with
// their names; at most `limit`.
QList<AppDatabase::WeighingWithNames> latestWeighings(SQLite::Database &database, StatusClass status,
                                                      std::optional<qint64> userId, int limit);

// What the weighings list is narrowed to. The reference date is the second
// weighing's date, else the first's; `referenceFrom` and `referenceTo` are
// inclusive bounds in seconds and leave out undated weighings. Names match
// when they are equal after lower-casing both (Unicode, as QString does):
// the keys are given lower-cased.
struct ListQuery {
    std::optional<qint64> userId;
    std::optional<qint64> referenceFrom;
    std::optional<qint64> referenceTo;
    std::optional<QString> farmerKey;
    std::optional<QString> productKey;
    std::optional<StatusClass> status;
    bool operator==(const ListQuery &) const = default;
};

// The position after the last row of a page: its reference date and id.
struct ListCursor {
    std::optional<qint64> reference;
    qint64 id = 0;
    bool operator==(const ListCursor &) const = default;
};
ListCursor cursorAfter(const AppDatabase::WeighingWithNames &row);

// The rows `query` selects, newest reference date first, undated ones last,
// equal dates in id order; `limit` of them after `after` (from the first one
// without it).
QList<AppDatabase::WeighingWithNames> listPage(SQLite::Database &database, const ListQuery &query,
                                               const std::optional<ListCursor> &after, int limit);

// Where the row `position` rows from the start of `query`'s list stands (0:
// its first row), or from its end with `fromEnd` (0: its last row), as the
// cursor after it; none when the list is shorter. Steps through the index
// entries of the list's order, not through rows: for a jump into a long list.
std::optional<ListCursor> listCursorAt(SQLite::Database &database, const ListQuery &query, qint64 position,
                                       bool fromEnd);

// The number of rows `query` selects and the net weight of the completed
// ones among them: from the running totals when no date bounds the query
// and it names at most one of a farmer and a product, else from the index.
struct ListTotals {
    qint64 count = 0;
    qint64 completed = 0;
    qint64 cancelled = 0;
    double completedNetWeight = 0.0;
    bool operator==(const ListTotals &) const = default;
};
ListTotals listTotals(SQLite::Database &database, const ListQuery &query);

// The SQL texts of the hot queries with the user given or not, for reading
// their plans.
QStringList hotQueriesSql(bool withUser);

// Registers the SQL function that the name filters use
// (tarvola_lower(text): QString::toLower of the text) on `database`.
void registerFunctions(SQLite::Database &database);

} // namespace tarvola::db::reports
