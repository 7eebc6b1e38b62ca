/*
 * Builds and runs the weighing report queries: the dashboard's counts, completed totals by period,
 * heaviest products and farmers, distinct names, latest weighings, and the paged weighings list
 * with its cursors and result line. Figures over a whole scope read the running totals tables of
 * weighing_totals.h, and date-bounded ones read `weighings` itself. The list's result line uses
 * the totals whenever the query's shape allows and otherwise counts rows. The Where helper keeps
 * SQL conditions and their bound values in the same order, so a reader binds values from parameter
 * 1 in the order the conditions were added. registerFunctions must have run on the connection
 * before any list query names a farmer or a product, because those conditions call tarvola_lower.
 */
#include "core/database/weighing_reports.h"

#include "core/database/raw_statement.h"
#include "core/database/tables/weighing_totals.h"

#include <SQLiteCpp/Database.h>

#include <sqlite3.h>

#include <algorithm>
#include <iterator>

namespace tarvola::db::reports {

namespace {

// The statuses; "in progress" is every text but the two others, written as
// the condition of the index of those weighings (see schema.cpp).
QString statusCondition(StatusClass status)
{
    switch (status) {
    case StatusClass::completed:
        return QStringLiteral("w.\"status\" = 'completed'");
    case StatusClass::cancelled:
        return QStringLiteral("w.\"status\" = 'cancelled'");
    case StatusClass::inProgress:
        break;
    }
    // Also reached by any value outside the three enumerators, so it, too, reads as in progress.
    return QStringLiteral("w.\"status\" NOT IN ('completed', 'cancelled')");
}

// The date the list orders and filters by. It is NULL only when both dates are NULL, and such a
// weighing is undated.
const QString kReference = QStringLiteral("COALESCE(w.\"weighing_date2\", w.\"weighing_date1\")");

// Conditions joined with AND, and the values they bind, in order.
struct Where {
    QStringList conditions;
    std::vector<SqlValue> values;

    Where &add(const QString &condition) &
    {
        conditions << condition;
        return *this;
    }
    Where &add(const QString &condition, SqlValue value) &
    {
        conditions << condition;
        values.push_back(std::move(value));
        return *this;
    }
    Where &user(std::optional<qint64> userId) &
    {
        // With no user, no condition is added and every user's weighings count.
        if (userId) {
            add(QStringLiteral("w.\"user_id\" = ?"), SqlValue(*userId));
        }
        return *this;
    }
    QString sql() const
    {
        // Empty when there are no conditions, so appending it to a FROM clause leaves the
        // statement unfiltered.
        return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }
    // Binds value i to parameter first + i. The caller binds any further parameters, such as a
    // LIMIT, after values.size().
    void bindTo(RawStatement &statement, int first = 1) const
    {
        for (std::size_t i = 0; i < values.size(); ++i) {
            statement.bind(first + int(i), values[i]);
        }
    }
};

// Reads a count from column first and a net-weight sum from column first + 1, the order every
// count-then-TOTAL query here selects them in.
NetTotal readNetTotal(RawStatement &statement, int first)
{
    return NetTotal{sqlite3_column_int64(statement.handle(), first),
                    sqlite3_column_double(statement.handle(), first + 1)};
}

// The status classes of the running totals (see weighing_totals.h).
qint64 classOf(StatusClass status)
{
    switch (status) {
    case StatusClass::completed:
        return 1;
    case StatusClass::cancelled:
        return 2;
    case StatusClass::inProgress:
        break;
    }
    return 0;
}

QString statusCountSql(bool withUser)
{
    // SUM over no rows is NULL, so COALESCE turns a status with no weighings into 0. Parameter 1
    // is the class and parameter 2 is the user.
    return QStringLiteral("SELECT COALESCE(SUM(t.\"weighings\"), 0) FROM \"weighing_totals\" t WHERE "
                          "t.\"status_class\" = ?%1")
        .arg(withUser ? QStringLiteral(" AND t.\"user_key\" = ?") : QString());
}

// The completed weighings of every period at once: the index range from the
// earliest bound (?1), one count and sum per bound (?2, ?3, …).
QString completedSinceSql(int periods, bool withUser)
{
    // Example with three periods: ?1 is the smallest bound, ?2 to ?4 the bounds in the caller's
    // order, ?5 the user. TOTAL gives 0.0 over no rows and skips NULL net weights.
    QStringList columns;
    for (int i = 0; i < periods; ++i) {
        columns << QStringLiteral("COUNT(CASE WHEN w.\"weighing_date2\" >= ?%1 THEN 1 END)").arg(i + 2)
                << QStringLiteral("TOTAL(CASE WHEN w.\"weighing_date2\" >= ?%1 THEN w.\"net_weight\" END)").arg(i + 2);
    }
    QString sql = QStringLiteral("SELECT %1 FROM \"weighings\" w WHERE %2 AND w.\"weighing_date2\" >= ?1")
                      .arg(columns.join(QStringLiteral(", ")), statusCondition(StatusClass::completed));
    if (withUser) {
        sql += QStringLiteral(" AND w.\"user_id\" = ?%1").arg(periods + 2);
    }
    return sql;
}

QString completedAllSql(bool withUser)
{
    // Columns are the count, the net sum, the count of refractions above zero and their sum, all
    // for class 1; the only possible parameter is the user.
    return QStringLiteral("SELECT COALESCE(SUM(t.\"weighings\"), 0), TOTAL(t.\"net_weight\"), "
                          "COALESCE(SUM(t.\"refractions\"), 0), TOTAL(t.\"refraction_sum\") FROM \"weighing_totals\" t "
                          "WHERE t.\"status_class\" = 1%1")
        .arg(withUser ? QStringLiteral(" AND t.\"user_key\" = ?") : QString());
}

QString completedBetweenSql(bool withUser)
{
    // Each interval is half-open, from the first bound inclusive to the second exclusive, so
    // consecutive intervals never count a weighing twice.
    return QStringLiteral("SELECT COUNT(*), TOTAL(w.\"net_weight\") FROM \"weighings\" w WHERE %1 AND "
                          "w.\"weighing_date2\" >= ? AND w.\"weighing_date2\" < ?%2")
        .arg(statusCondition(StatusClass::completed), withUser ? QStringLiteral(" AND w.\"user_id\" = ?") : QString());
}

const char *nameTable(NameSource source)
{
    return source == NameSource::product ? "products" : "farmers";
}
const char *idColumn(NameSource source)
{
    return source == NameSource::product ? "product_id" : "farmer_id";
}

const char *totalsTable(NameSource source)
{
    return source == NameSource::product ? "weighing_product_totals" : "weighing_farmer_totals";
}
const char *totalsKey(NameSource source)
{
    return source == NameSource::product ? "product_key" : "farmer_key";
}

// From the running totals by id (and user), then grouped by the name the id
// points at; a NULL id's key points at no row.
QString heaviestSql(NameSource source, bool withUser)
{
    // ?1 is the label for a group with an empty name or no named row (a NULL id's key joins
    // nothing), so all of these merge into one group. ?2 is the limit and ?3 the user. The outer
    // grouping adds the groups of different ids that share a name. Columns are label, net sum,
    // count and smallest first id. Ties in net sum go to the group whose first completed weighing
    // has the smallest id.
    return QStringLiteral("SELECT COALESCE(NULLIF(n.\"name\", ''), ?1) AS label, TOTAL(g.net), SUM(g.n), "
                          "MIN(g.first) AS first FROM (SELECT t.\"%1\" AS ref, TOTAL(t.\"net_weight\") AS net, "
                          "SUM(t.\"weighings\") AS n, MIN(t.\"first_id\") AS first FROM \"%2\" t WHERE "
                          "t.\"status_class\" = 1%3 GROUP BY t.\"%1\") g LEFT JOIN \"%4\" n ON n.\"id\" = g.ref "
                          "GROUP BY label ORDER BY 2 DESC, first ASC LIMIT ?2")
        .arg(QLatin1String(totalsKey(source)), QLatin1String(totalsTable(source)),
             withUser ? QStringLiteral(" AND t.\"user_key\" = ?3") : QString(), QLatin1String(nameTable(source)));
}

QString distinctProductNamesSql(bool withUser)
{
    // The inner join drops weighings with no product row, and empty names are not counted. The
    // date bound is inclusive.
    return QStringLiteral("SELECT COUNT(DISTINCT p.\"name\") FROM \"weighings\" w JOIN \"products\" p ON p.\"id\" = "
                          "w.\"product_id\" WHERE %1 AND w.\"weighing_date2\" >= ? AND p.\"name\" <> ''%2")
        .arg(statusCondition(StatusClass::completed), withUser ? QStringLiteral(" AND w.\"user_id\" = ?") : QString());
}

QString distinctNamesSql(NameSource source, bool withUser)
{
    // A name qualifies when any weighing of any status, of the user when one is given, points at a
    // row with that name. Empty names are left out.
    return QStringLiteral("SELECT DISTINCT n.\"name\" FROM \"%1\" n WHERE n.\"name\" <> '' AND EXISTS (SELECT 1 FROM "
                          "\"weighings\" w WHERE w.\"%2\" = n.\"id\"%3)")
        .arg(QLatin1String(nameTable(source)), QLatin1String(idColumn(source)),
             withUser ? QStringLiteral(" AND w.\"user_id\" = ?") : QString());
}

QString latestSql(StatusClass status, bool withUser)
{
    // Completed weighings are ranked by their second date and all others by their first.
    // Parameters are the user, when present, then the limit.
    const QString date = status == StatusClass::completed ? QStringLiteral("w.\"weighing_date2\"")
                                                          : QStringLiteral("w.\"weighing_date1\"");
    QStringList conditions{statusCondition(status)};
    if (withUser) {
        conditions << QStringLiteral("w.\"user_id\" = ?");
    }
    // NULL is the smallest value: DESC puts the undated last.
    return weighingsWithNamesSql(conditions, QStringLiteral("%1 DESC, w.\"id\" ASC LIMIT ?").arg(date));
}

Where listWhere(const ListQuery &query)
{
    // Conditions are added in this order: user, lower and upper reference bounds (both inclusive),
    // farmer, product, status. Only the status adds no value. The farmer and product keys are
    // compared with tarvola_lower of the name, so a key must already be lowered the same way to
    // match.
    Where where;
    where.user(query.userId);
    if (query.referenceFrom) {
        where.add(kReference + QStringLiteral(" >= ?"), SqlValue(*query.referenceFrom));
    }
    if (query.referenceTo) {
        where.add(kReference + QStringLiteral(" <= ?"), SqlValue(*query.referenceTo));
    }
    if (query.farmerKey) {
        where.add(QStringLiteral("w.\"farmer_id\" IN (SELECT f2.\"id\" FROM \"farmers\" f2 WHERE "
                                 "tarvola_lower(f2.\"name\") = ?)"),
                  SqlValue(*query.farmerKey));
    }
    if (query.productKey) {
        where.add(QStringLiteral("w.\"product_id\" IN (SELECT p2.\"id\" FROM \"products\" p2 WHERE "
                                 "tarvola_lower(p2.\"name\") = ?)"),
                  SqlValue(*query.productKey));
    }
    if (query.status) {
        where.add(statusCondition(*query.status));
    }
    return where;
}

// Newest reference first, ascending id among equal references. The LIMIT placeholder is bound
// after every value of the conditions.
const QString kListOrder = kReference + QStringLiteral(" DESC, w.\"id\" ASC LIMIT ?");

// The index a page reads: the list's order, which stops after `limit`
// matching rows, unless only weighings in progress are wanted (few, read
// from their own index and sorted). Named, because without statistics on
// the table the engine would rather sort every weighing of a status.
const char *pageIndex(const ListQuery &query)
{
    return query.status == StatusClass::inProgress ? nullptr : "weighings_reference_date";
}

QList<AppDatabase::WeighingWithNames> readPage(SQLite::Database &database, const Where &where, int limit,
                                               const char *index)
{
    // The limit is bound as the parameter after the conditions' values, matching the LIMIT ? at
    // the end of kListOrder.
    RawStatement statement(database, weighingsWithNamesSql(where.conditions, kListOrder, index));
    where.bindTo(statement);
    statement.bind(int(where.values.size()) + 1, SqlValue(qint64(limit)));
    QList<AppDatabase::WeighingWithNames> rows;
    rows.reserve(limit);
    while (statement.step()) {
        rows.push_back(readWeighingWithNames(statement.handle()));
    }
    return rows;
}

QString listTotalsSql(const Where &where)
{
    // Columns are the count over every status, the completed net sum, the completed count and the
    // cancelled count. listTotals reads them by these positions, and kTotalsColumns keeps the same
    // order.
    return QStringLiteral("SELECT COUNT(*), TOTAL(CASE WHEN w.\"status\" = 'completed' THEN w.\"net_weight\" END), "
                          "COUNT(CASE WHEN w.\"status\" = 'completed' THEN 1 END), "
                          "COUNT(CASE WHEN w.\"status\" = 'cancelled' THEN 1 END) FROM \"weighings\" w") +
           where.sql();
}

// The same figures from the running totals, for a query that names at most
// one of a farmer and a product, and no name when dates bound it; the bound
// values.
struct TotalsRead {
    QString sql;
    std::vector<SqlValue> values;
};

// The same four figures from totals rows: status_class 1 is completed and 2 is cancelled, and
// t."weighings" summed over all classes is the count of every status.
const QString kTotalsColumns =
    QStringLiteral("COALESCE(SUM(t.\"weighings\"), 0), TOTAL(CASE WHEN t.\"status_class\" = 1 THEN "
                   "t.\"net_weight\" END), COALESCE(SUM(CASE WHEN t.\"status_class\" = 1 THEN t.\"weighings\" END), "
                   "0), COALESCE(SUM(CASE WHEN t.\"status_class\" = 2 THEN t.\"weighings\" END), 0)");

// The status and user conditions on a table of running totals; every class
// named when no status is, so that the rows are read by key.
Where totalsWhere(const ListQuery &query)
{
    Where where;
    where.add(query.status ? QStringLiteral("t.\"status_class\" = %1").arg(classOf(*query.status))
                           : QStringLiteral("t.\"status_class\" IN (0, 1, 2)"));
    if (query.userId) {
        where.add(QStringLiteral("t.\"user_key\" = ?"), SqlValue(*query.userId));
    }
    return where;
}

constexpr qint64 kDaySeconds = 86400;

// Rounds toward negative infinity for a positive divisor, where C++ division truncates toward
// zero. Example: value -1, divisor 86400 gives 0 - 1 = -1, the day before 1970.
qint64 floorDivision(qint64 value, qint64 divisor)
{
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

// Between two dates: the whole UTC days inside the bounds from the day
// totals, the ragged ends (less than a day each) from the index. Nothing
// when no whole day lies inside.
std::optional<TotalsRead> listTotalsByDay(const ListQuery &query)
{
    const auto &from = query.referenceFrom;
    const auto &to = query.referenceTo;
    // firstDay is the first day starting at or after from. Example: from 3600 gives floor(89999 /
    // 86400) = 1, the day starting at 86400. From 86400 also gives 1.
    const std::optional<qint64> firstDay =
        from ? std::optional<qint64>(floorDivision(*from + kDaySeconds - 1, kDaySeconds)) : std::nullopt;
    // lastDay is the last day ending at or before to, with to inclusive. Example: to 60 × 86400 +
    // 7200 gives floor(5191201 / 86400) - 1 = 59. To 86399 gives 0, since day 0 ends exactly at
    // 86399.
    const std::optional<qint64> lastDay =
        to ? std::optional<qint64>(floorDivision(*to + 1, kDaySeconds) - 1) : std::nullopt;
    // Example: from 0 and to 1 give firstDay 0 and lastDay -1. The caller then counts the rows
    // themselves.
    if (firstDay && lastDay && *firstDay > *lastDay) {
        return std::nullopt;
    }
    Where days = totalsWhere(query);
    if (firstDay) {
        days.add(QStringLiteral("t.\"day\" >= ?"), SqlValue(*firstDay));
    }
    if (lastDay) {
        days.add(QStringLiteral("t.\"day\" <= ?"), SqlValue(*lastDay));
    }
    QStringList parts{QStringLiteral("SELECT %1 FROM \"weighing_day_totals\" t").arg(kTotalsColumns) + days.sql()};
    std::vector<SqlValue> values = std::move(days.values);
    // Counts one ragged end from the weighings rows, with both bounds inclusive and the query's
    // user and status kept. An end is empty when the bound lies on a day boundary: from 86400
    // gives the end 86400 to 86399, which adds nothing.
    auto addEnd = [&](qint64 endFrom, qint64 endTo) {
        if (endFrom > endTo) {
            return;
        }
        ListQuery end = query;
        end.referenceFrom = endFrom;
        end.referenceTo = endTo;
        Where where = listWhere(end);
        parts << listTotalsSql(where);
        std::move(where.values.begin(), where.values.end(), std::back_inserter(values));
    };
    if (firstDay) {
        // With only an upper bound, firstDay is empty, so no lower end is added and the day totals
        // have no lower day bound.
        addEnd(*from, *firstDay * kDaySeconds - 1);
    }
    if (lastDay) {
        addEnd((*lastDay + 1) * kDaySeconds, *to);
    }
    // The values follow the parts in order: day conditions first, then the lower end's, then the
    // upper end's. This matches the order of the placeholders in the UNION ALL.
    return TotalsRead{
        QStringLiteral("SELECT COALESCE(SUM(c0), 0), TOTAL(c1), COALESCE(SUM(c2), 0), "
                       "COALESCE(SUM(c3), 0) FROM (SELECT 0 AS c0, 0 AS c1, 0 AS c2, 0 AS c3 UNION ALL ") +
            parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(")"),
        std::move(values)};
}

std::optional<TotalsRead> listTotalsFromTotals(const ListQuery &query)
{
    // A NULL farmer or product id never matches a name here, since kNoIdKey is no row's id. This
    // matches listWhere, where a NULL id is never IN the subquery.
    const bool named = query.farmerKey || query.productKey;
    if (query.farmerKey && query.productKey) {
        // Totals are kept per farmer or per product but not per pair, so a query naming both
        // counts rows.
        return std::nullopt;
    }
    if (query.referenceFrom || query.referenceTo) {
        // No table holds totals by both day and name, so a named query with dates counts rows.
        return named ? std::nullopt : listTotalsByDay(query);
    }
    Where where = totalsWhere(query);
    QString table = QStringLiteral("weighing_totals");
    if (named) {
        const NameSource source = query.farmerKey ? NameSource::farmer : NameSource::product;
        table = QLatin1String(totalsTable(source));
        where.add(QStringLiteral("t.\"%1\" IN (SELECT n.\"id\" FROM \"%2\" n WHERE tarvola_lower(n.\"name\") = ?)")
                      .arg(QLatin1String(totalsKey(source)), QLatin1String(nameTable(source))),
                  SqlValue(query.farmerKey ? *query.farmerKey : *query.productKey));
    }
    return TotalsRead{QStringLiteral("SELECT %1 FROM \"%2\" t").arg(kTotalsColumns, table) + where.sql(),
                      std::move(where.values)};
}

void lowerFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    // A NULL argument gives NULL, so a NULL name never equals a key.
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // sqlite3_value_text is called before sqlite3_value_bytes, so the byte count is that of the
    // text form. A number argument is lowered as its text.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(arguments[0]));
    const QByteArray lowered = QString::fromUtf8(text, sqlite3_value_bytes(arguments[0])).toLower().toUtf8();
    // SQLITE_TRANSIENT makes the engine copy the text before lowered is destroyed at the end of
    // the function.
    sqlite3_result_text(context, lowered.constData(), int(lowered.size()), SQLITE_TRANSIENT);
}

} // namespace

qint64 countWithStatus(SQLite::Database &database, StatusClass status, std::optional<qint64> userId)
{
    // An aggregate without GROUP BY always yields one row, so the single step always has a value
    // to read.
    RawStatement statement(database, statusCountSql(userId.has_value()));
    statement.bind(1, SqlValue(classOf(status)));
    if (userId) {
        statement.bind(2, SqlValue(*userId));
    }
    statement.step();
    return sqlite3_column_int64(statement.handle(), 0);
}

// The all-time figures come from the running totals. When since is not empty, a second single
// statement counts each period, and figures.since keeps the order of since.
CompletedFigures completedFigures(SQLite::Database &database, std::optional<qint64> userId, const QList<qint64> &since)
{
    CompletedFigures figures;
    {
        RawStatement statement(database, completedAllSql(userId.has_value()));
        if (userId) {
            statement.bind(1, SqlValue(*userId));
        }
        statement.step();
        figures.all = readNetTotal(statement, 0);
        figures.refractionCount = sqlite3_column_int64(statement.handle(), 2);
        figures.refractionSum = sqlite3_column_double(statement.handle(), 3);
    }
    if (since.isEmpty()) {
        return figures;
    }
    RawStatement statement(database, completedSinceSql(int(since.size()), userId.has_value()));
    // The smallest bound limits the scan to the rows any period needs; each column then keeps only
    // its own period's rows.
    statement.bind(1, SqlValue(*std::min_element(since.begin(), since.end())));
    for (int i = 0; i < since.size(); ++i) {
        statement.bind(i + 2, SqlValue(since.at(i)));
    }
    if (userId) {
        statement.bind(int(since.size()) + 2, SqlValue(*userId));
    }
    statement.step();
    for (int i = 0; i < since.size(); ++i) {
        figures.since.append(readNetTotal(statement, 2 * i));
    }
    return figures;
}

// n bounds give n - 1 consecutive intervals, each from one bound up to the next. Fewer than two
// bounds give an empty list and run nothing.
QList<NetTotal> completedBetween(SQLite::Database &database, std::optional<qint64> userId, const QList<qint64> &bounds)
{
    QList<NetTotal> totals;
    RawStatement statement(database, completedBetweenSql(userId.has_value()));
    for (qsizetype i = 0; i + 1 < bounds.size(); ++i) {
        // One prepared statement serves every interval; it is reset before new values are bound to
        // it.
        statement.reset();
        statement.bind(1, SqlValue(bounds.at(i)));
        statement.bind(2, SqlValue(bounds.at(i + 1)));
        if (userId) {
            statement.bind(3, SqlValue(*userId));
        }
        statement.step();
        totals.append(readNetTotal(statement, 0));
    }
    return totals;
}

QList<NamedTotal> heaviestByName(SQLite::Database &database, NameSource source, std::optional<qint64> userId, int limit,
                                 const QString &unnamed)
{
    RawStatement statement(database, heaviestSql(source, userId.has_value()));
    // The parameters are numbered in the SQL, so the order of these binds does not matter. Column
    // 2 is the count and column 1 the net sum.
    statement.bind(1, SqlValue(unnamed));
    statement.bind(2, SqlValue(qint64(limit)));
    if (userId) {
        statement.bind(3, SqlValue(*userId));
    }
    QList<NamedTotal> totals;
    while (statement.step()) {
        totals.append(NamedTotal{
            readField<QString>(statement.handle(), 0),
            NetTotal{sqlite3_column_int64(statement.handle(), 2), sqlite3_column_double(statement.handle(), 1)}});
    }
    return totals;
}

qint64 distinctProductNamesCompletedSince(SQLite::Database &database, std::optional<qint64> userId, qint64 since)
{
    RawStatement statement(database, distinctProductNamesSql(userId.has_value()));
    statement.bind(1, SqlValue(since));
    if (userId) {
        statement.bind(2, SqlValue(*userId));
    }
    statement.step();
    return sqlite3_column_int64(statement.handle(), 0);
}

QStringList distinctNames(SQLite::Database &database, NameSource source, std::optional<qint64> userId)
{
    RawStatement statement(database, distinctNamesSql(source, userId.has_value()));
    if (userId) {
        statement.bind(1, SqlValue(*userId));
    }
    QStringList names;
    while (statement.step()) {
        names << readField<QString>(statement.handle(), 0);
    }
    // UTF-16 code order, as QString compares; the engine's order is UTF-8's.
    std::sort(names.begin(), names.end());
    return names;
}

QList<AppDatabase::WeighingWithNames> latestWeighings(SQLite::Database &database, StatusClass status,
                                                      std::optional<qint64> userId, int limit)
{
    RawStatement statement(database, latestSql(status, userId.has_value()));
    // Positional parameters: the user, when present, takes 1 and the limit follows it.
    int index = 1;
    if (userId) {
        statement.bind(index++, SqlValue(*userId));
    }
    statement.bind(index, SqlValue(qint64(limit)));
    QList<AppDatabase::WeighingWithNames> rows;
    while (statement.step()) {
        rows.push_back(readWeighingWithNames(statement.handle()));
    }
    return rows;
}

ListCursor cursorAfter(const AppDatabase::WeighingWithNames &row)
{
    // Uses the same date as kReference, so the cursor compares with the list's order. An undated
    // row gives a cursor with no reference.
    const auto &date = row.weighing.weighingDate2 ? row.weighing.weighingDate2 : row.weighing.weighingDate1;
    return ListCursor{date ? std::optional<qint64>(date->toSecsSinceEpoch()) : std::nullopt, row.weighing.id};
}

// Without a cursor, returns the first page. With a cursor, returns the rows that follow that row
// in the list's order. A dated cursor first reads the dated rows, then, if the page has room and
// no date bound applies, the undated ones.
QList<AppDatabase::WeighingWithNames> listPage(SQLite::Database &database, const ListQuery &query,
                                               const std::optional<ListCursor> &after, int limit)
{
    const Where where = listWhere(query);
    if (!after) {
        return readPage(database, where, limit, pageIndex(query));
    }
    QList<AppDatabase::WeighingWithNames> rows;
    if (after->reference) {
        // The dated rows after the cursor: the index range up to its date,
        // the rows of that very date already read left out by id.
        Where dated = where;
        dated.add(kReference + QStringLiteral(" <= ?"), SqlValue(*after->reference));
        // Example: cursor reference 1000 and id 7 keeps rows dated 1000 with an id above 7, then
        // every row dated before 1000. The condition has two placeholders, so the id is pushed as
        // its second value.
        dated.add(QStringLiteral("(") + kReference + QStringLiteral(" < ? OR w.\"id\" > ?)"),
                  SqlValue(*after->reference));
        dated.values.push_back(SqlValue(after->id));
        rows = readPage(database, dated, limit, pageIndex(query));
        if (rows.size() == limit || query.referenceFrom || query.referenceTo) {
            return rows; // a date bound leaves out every undated row
        }
    }
    // Then the undated rows, in id order.
    Where undated = where;
    undated.add(kReference + QStringLiteral(" IS NULL"));
    // After a dated cursor every undated row still follows; after an undated cursor only those
    // with a larger id do.
    if (!after->reference) {
        undated.add(QStringLiteral("w.\"id\" > ?"), SqlValue(after->id));
    }
    // The undated read gets only the room left on the page.
    rows.append(readPage(database, undated, limit - int(rows.size()), pageIndex(query)));
    return rows;
}

// Returns the cursor of the row at a zero-based position in the list's order, or counted from the
// list's end when fromEnd is set. A negative position reads as 0, and a position past the last row
// gives nothing. fromEnd reverses both ordering keys, so position 0 is the list's last row.
std::optional<ListCursor> listCursorAt(SQLite::Database &database, const ListQuery &query, qint64 position,
                                       bool fromEnd)
{
    const Where where = listWhere(query);
    const char *index = pageIndex(query);
    // NULL is the smallest value: the undated rows come last in the list's
    // order and first in the reverse one, in id order either way.
    const QString sql =
        QStringLiteral("SELECT %1, w.\"id\" FROM \"weighings\" w%2%3 ORDER BY %1 %4, w.\"id\" %5 "
                       "LIMIT 1 OFFSET ?")
            .arg(kReference, index ? QStringLiteral(" INDEXED BY \"%1\"").arg(QLatin1String(index)) : QString(),
                 where.sql(), fromEnd ? QStringLiteral("ASC") : QStringLiteral("DESC"),
                 fromEnd ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    RawStatement statement(database, sql);
    where.bindTo(statement);
    statement.bind(int(where.values.size()) + 1, SqlValue(std::max<qint64>(position, 0)));
    if (!statement.step()) {
        return std::nullopt;
    }
    ListCursor cursor;
    if (sqlite3_column_type(statement.handle(), 0) != SQLITE_NULL) {
        // An undated row leaves reference empty, matching cursorAfter.
        cursor.reference = sqlite3_column_int64(statement.handle(), 0);
    }
    cursor.id = sqlite3_column_int64(statement.handle(), 1);
    return cursor;
}

ListTotals listTotals(SQLite::Database &database, const ListQuery &query)
{
    // The totals form and the row form select the same four columns in the same order. Only the
    // values to bind differ, so this binds whichever form was chosen.
    const Where where = listWhere(query);
    const std::optional<TotalsRead> fromTotals = listTotalsFromTotals(query);
    RawStatement statement(database, fromTotals ? fromTotals->sql : listTotalsSql(where));
    if (fromTotals) {
        for (std::size_t i = 0; i < fromTotals->values.size(); ++i) {
            statement.bind(1 + int(i), fromTotals->values[i]);
        }
    } else {
        where.bindTo(statement);
    }
    statement.step();
    return ListTotals{sqlite3_column_int64(statement.handle(), 0), sqlite3_column_int64(statement.handle(), 2),
                      sqlite3_column_int64(statement.handle(), 3), sqlite3_column_double(statement.handle(), 1)};
}

// Returns, without running them, statements of each shape this file runs, filled in through the
// same builders. byDates (0 to 1) spans no whole day, so it yields the row-count form. byMonths
// (3600 to 60 × 86400 + 7200) yields the day totals for days 1 to 59 plus two ends.
// byFarmerAndProduct yields the row-count form. The other totals queries read the running totals.
QStringList hotQueriesSql(bool withUser)
{
    ListQuery filtered;
    if (withUser) {
        filtered.userId = 1;
    }
    ListQuery byDates = filtered;
    byDates.referenceFrom = 0;
    byDates.referenceTo = 1;
    ListQuery byFarmer = filtered;
    byFarmer.farmerKey = QStringLiteral("a");
    ListQuery byStatus = filtered;
    byStatus.status = StatusClass::completed;
    ListQuery byMonths = byStatus;
    byMonths.referenceFrom = 3600;
    byMonths.referenceTo = 60 * 86400 + 7200;
    ListQuery byFarmerAndProduct = byFarmer;
    byFarmerAndProduct.productKey = QStringLiteral("b");
    auto totalsSql = [](const ListQuery &query) {
        const std::optional<TotalsRead> fromTotals = listTotalsFromTotals(query);
        return fromTotals ? fromTotals->sql : listTotalsSql(listWhere(query));
    };
    return {statusCountSql(withUser),
            completedAllSql(withUser),
            completedSinceSql(3, withUser),
            completedBetweenSql(withUser),
            heaviestSql(NameSource::product, withUser),
            heaviestSql(NameSource::farmer, withUser),
            distinctProductNamesSql(withUser),
            distinctNamesSql(NameSource::farmer, withUser),
            latestSql(StatusClass::inProgress, withUser),
            latestSql(StatusClass::completed, withUser),
            weighingsWithNamesSql(listWhere(filtered).conditions, kListOrder, pageIndex(filtered)),
            weighingsWithNamesSql(listWhere(byDates).conditions, kListOrder, pageIndex(byDates)),
            weighingsWithNamesSql(listWhere(byFarmer).conditions, kListOrder, pageIndex(byFarmer)),
            totalsSql(filtered),
            totalsSql(byStatus),
            totalsSql(byDates),
            totalsSql(byMonths),
            totalsSql(byFarmer),
            totalsSql(byFarmerAndProduct)};
}

void registerFunctions(SQLite::Database &database)
{
    // Functions belong to a connection, so this is needed on each connection that runs the list
    // queries. SQLITE_DETERMINISTIC declares that equal input gives equal output, which lets the
    // engine use the function in index expressions. A failure is thrown as SQLite::Exception.
    const int status =
        sqlite3_create_function_v2(database.getHandle(), "tarvola_lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, lowerFunction, nullptr, nullptr, nullptr);
    if (status != SQLITE_OK) {
        throw SQLite::Exception(database.getHandle(), status);
    }
}

} // namespace tarvola::db::reports
