/*
 * Reads the head office's central PostgreSQL weighings for reports: the dashboard statistics, the
 * home summary, the name and station lists, and the paged list of weighings. Each statement is
 * built as text with its values numbered through Params and sent separately to PgConnection::exec.
 * Every record query selects recordColumns, which recordAt decodes in the same order. Where
 * several statements must agree, a Snapshot opens a read-only repeatable-read transaction. It
 * commits at the end, or rolls back if an exception leaves first. Figures without a date range
 * come from the running-totals tables, while dated figures and rows read the weighings table.
 */
#include "features/head_office/data/central_reports.h"

#include "core/database/table_support.h"
#include "features/statistics/domain/statistics_computation.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace tarvola::head_office {

using namespace Qt::StringLiterals;

using sync::PgConnection;
using sync::PgParam;
using sync::PgResult;

namespace {

// The parameters of one statement, numbered in the order they are added.
class Params {
public:
    // Appends the value and returns its placeholder, numbered by the new count: the first add
    // gives "$1", the second "$2". The placeholder may go anywhere in the SQL, but values() must
    // be passed with the statement that used these placeholders.
    QString add(const QByteArray &value)
    {
        m_values.push_back(value);
        return QStringLiteral("$%1").arg(m_values.size());
    }
    // Integers are sent as their decimal text, and strings as UTF-8, so every parameter reaches
    // the server as text.
    QString add(qint64 value) { return add(QByteArray::number(value)); }
    QString add(const QString &value) { return add(value.toUtf8()); }
    const std::vector<PgParam> &values() const { return m_values; }

private:
    std::vector<PgParam> m_values;
};

// Conditions joined with AND.
QString whereSql(const QStringList &conditions)
{
    // The leading space lets the result follow "weighings w" or "t" directly; no conditions give
    // an empty string, and so no WHERE.
    return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

// "completed" and "cancelled" are those statuses; any other text reads as in
// progress, as at the station.
const QString kCompleted = QStringLiteral("w.status = 'completed'");
const QString kCancelled = QStringLiteral("w.status = 'cancelled'");
// NOT IN keeps every status other than the two final ones, including unknown texts, so the three
// conditions split all rows with a non-null status.
const QString kInProgress = QStringLiteral("w.status NOT IN ('completed', 'cancelled')");

// The switch has no default, so adding a WeighingStatus value without a case falls through to
// in-progress.
QString statusCondition(WeighingStatus status)
{
    switch (status) {
    case WeighingStatus::completed:
        return kCompleted;
    case WeighingStatus::cancelled:
        return kCancelled;
    case WeighingStatus::inProgress:
        break;
    }
    return kInProgress;
}

// The list's order, which the index weighings_reference (and
// weighings_station_reference for one station) reads as it stands.
const QString kReference = QStringLiteral("coalesce(w.weighing_date2, w.weighing_date1)");
// Undated rows sort after all dated ones, and w.id breaks ties so the order is total, which page's
// cursor depends on.
const QString kListOrder = QStringLiteral(" ORDER BY ") + kReference + QStringLiteral(" DESC NULLS LAST, w.id");

QString epochColumn(const char *column)
{
    // Sends timestamps as whole epoch seconds, floored, so dateAt can read them as integers;
    // sub-second parts are dropped.
    return QStringLiteral("floor(extract(epoch FROM w.%1))::bigint").arg(QLatin1String(column));
}

// The columns a record is read from, in the order rowAt reads them.
const QString &recordColumns()
{
    // Built once on first use. Any column added here must be read at the same position in
    // recordAt, since it reads by a running index.
    static const QString columns = QStringList{QStringLiteral("w.id"),
                                               QStringLiteral("w.station_code"),
                                               QStringLiteral("w.weighing_code"),
                                               epochColumn("weighing_date1"),
                                               QStringLiteral("w.weight1"),
                                               epochColumn("weighing_date2"),
                                               QStringLiteral("w.weight2"),
                                               QStringLiteral("w.net_weight"),
                                               QStringLiteral("w.refraction"),
                                               QStringLiteral("w.refracted_weight"),
                                               QStringLiteral("w.movement"),
                                               QStringLiteral("w.origin"),
                                               QStringLiteral("w.representative"),
                                               QStringLiteral("w.transporter"),
                                               QStringLiteral("w.container"),
                                               QStringLiteral("w.license_plate"),
                                               QStringLiteral("w.document_reference"),
                                               QStringLiteral("w.farmer_name"),
                                               QStringLiteral("w.user_name"),
                                               QStringLiteral("w.product_name"),
                                               QStringLiteral("w.product_price"),
                                               QStringLiteral("w.status"),
                                               QStringLiteral("w.cancellation_reason"),
                                               epochColumn("cancelled_at"),
                                               QStringLiteral("w.custom_fields"),
                                               epochColumn("created_at"),
                                               epochColumn("updated_at")}
                                       .join(QStringLiteral(", "));
    return columns;
}

// A NULL column gives nullopt instead of the driver's empty text or zero, which keeps absent
// values apart from real empty or zero ones.
std::optional<QString> textAt(const PgResult &result, int row, int column)
{
    return result.isNull(row, column) ? std::nullopt : std::optional<QString>(result.text(row, column));
}
std::optional<double> realAt(const PgResult &result, int row, int column)
{
    return result.isNull(row, column) ? std::nullopt : std::optional<double>(result.real(row, column));
}
std::optional<QDateTime> dateAt(const PgResult &result, int row, int column)
{
    return result.isNull(row, column) ? std::nullopt
                                      : std::optional<QDateTime>(db::fromEpochSeconds(result.int64(row, column)));
}

WeighingEntity recordAt(const PgResult &result, int row)
{
    WeighingEntity weighing;
    int column = 0;
    // The column counter advances once per field in the SELECT's order. Reordering, skipping or
    // adding a read shifts every later field.
    weighing.id = result.int64(row, column++);
    // The central id doubles as the record's remote id, in decimal text.
    weighing.remoteId = QString::number(*weighing.id);
    weighing.stationCode = result.text(row, column++);
    weighing.weighingCode = result.text(row, column++);
    weighing.weighingDate1 = dateAt(result, row, column++);
    weighing.weight1 = realAt(result, row, column++);
    weighing.weighingDate2 = dateAt(result, row, column++);
    weighing.weight2 = realAt(result, row, column++);
    weighing.netWeight = realAt(result, row, column++);
    weighing.refraction = realAt(result, row, column++);
    weighing.refractedWeight = realAt(result, row, column++);
    weighing.movement = textAt(result, row, column++);
    weighing.origin = textAt(result, row, column++);
    weighing.representative = textAt(result, row, column++);
    weighing.transporter = textAt(result, row, column++);
    weighing.container = textAt(result, row, column++);
    weighing.licensePlate = textAt(result, row, column++);
    weighing.documentReference = textAt(result, row, column++);
    weighing.farmerName = textAt(result, row, column++);
    weighing.userName = textAt(result, row, column++);
    weighing.productName = textAt(result, row, column++);
    weighing.productPrice = realAt(result, row, column++);
    // Status is read without a NULL check and parsed by weighingStatusFromText.
    weighing.status = weighingStatusFromText(result.text(row, column++));
    weighing.cancellationReason = textAt(result, row, column++);
    weighing.cancelledAt = dateAt(result, row, column++);
    // The custom fields column is stored as JSON text; absent text goes to customFieldsFromJson as
    // nullopt.
    weighing.customFields = customFieldsFromJson(textAt(result, row, column++));
    weighing.createdAt = dateAt(result, row, column++);
    weighing.updatedAt = dateAt(result, row, column++);
    return weighing;
}

QList<WeighingEntity> recordsOf(const PgResult &result)
{
    QList<WeighingEntity> records;
    // One entity per result row, in the server's order, which carries the ORDER BY of the
    // statement.
    records.reserve(result.rows());
    for (int row = 0; row < result.rows(); ++row) {
        records.append(recordAt(result, row));
    }
    return records;
}

// The station condition on the table aliased `alias` ("w", the weighings, or
// "t", a table of running totals); none for every station.
QStringList scopeConditions(const std::optional<QString> &station, Params &params, QLatin1StringView alias = "w"_L1)
{
    QStringList conditions;
    // A missing or empty station means every station, so no condition and no parameter are added.
    if (station && !station->isEmpty()) {
        conditions << QStringLiteral("%1.station_code = %2").arg(alias, params.add(*station));
    }
    return conditions;
}

// One consistent view of the table for several statements.
class Snapshot {
public:
    explicit Snapshot(PgConnection &connection) : m_connection(connection)
    {
        // The transaction starts here, so the statements that follow all read the same committed
        // state until commit or rollback.
        m_connection.execScript(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    }
    ~Snapshot()
    {
        // Skipped after commit, and skipped on a broken connection where ROLLBACK cannot be sent.
        if (!m_done && m_connection.isOk()) {
            // A destructor may run during unwinding from another exception, so a second error here
            // is swallowed instead of escaping.
            try {
                m_connection.execScript(QStringLiteral("ROLLBACK"));
            } catch (const sync::PgError &) {
                // The connection is gone: the server ends the transaction.
            }
        }
    }
    void commit()
    {
        m_connection.execScript(QStringLiteral("COMMIT"));
        // Set only after COMMIT succeeds; if COMMIT throws, the destructor still tries a rollback.
        m_done = true;
    }

private:
    PgConnection &m_connection;
    bool m_done = false;
};

qint64 startOf(const QDate &day)
{
    // startOfDay uses local time, so the bound is local midnight in epoch seconds, matching how
    // the station counts days.
    return day.startOfDay().toSecsSinceEpoch();
}

QStringList sortedTexts(const PgResult &result)
{
    QStringList texts;
    for (int row = 0; row < result.rows(); ++row) {
        // Only the first column of each row is kept.
        texts << result.text(row, 0);
    }
    // UTF-16 code order, as QString compares (the server's is its collation's).
    std::sort(texts.begin(), texts.end());
    return texts;
}

// The records of `status` newest first by `dateColumn` (`order`: "DESC
// NULLS LAST", the undated last, or plain "DESC" where `status` leaves them
// out, as an ascending index read backwards gives them), equal dates by id.
QList<WeighingEntity> latest(PgConnection &connection, const std::optional<QString> &station, const QString &status,
                             const char *dateColumn, const char *order, int limit)
{
    Params params;
    QStringList conditions = scopeConditions(station, params);
    // `status` is SQL condition text joined as is, not a value, so only the constants above are
    // passed here.
    conditions << status;
    // The limit is added after the scope, so its placeholder number follows the station's when
    // there is one.
    const QString limitParam = params.add(qint64(limit));
    return recordsOf(connection.exec(
        QStringLiteral("SELECT %1 FROM weighings w%2 ORDER BY w.%3 %4, w.id LIMIT %5")
            .arg(recordColumns(), whereSql(conditions), QLatin1String(dateColumn), QLatin1String(order), limitParam),
        params.values()));
}

bool isSet(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// The names of `candidates` equal to `wanted` after lower-casing both, and
// `wanted` itself, as a JSON array for the server.
QByteArray matchingNames(const QString &wanted, const QStringList &candidates)
{
    // Lower-casing both sides matches names that differ only in letter case. For example, wanted
    // "Mais" with candidates {"mais", "MAIS", "Riz"} gives ["Mais","mais","MAIS"].
    const QString key = wanted.toLower();
    // The wanted text is always included, so a name absent from the candidates still matches
    // itself exactly.
    QJsonArray names{wanted};
    for (const QString &name : candidates) {
        // The name != wanted test keeps the wanted text from being listed twice.
        if (name != wanted && name.toLower() == key) {
            names.append(name);
        }
    }
    return QJsonDocument(names).toJson(QJsonDocument::Compact);
}

// The running totals by product or by farmer name (see the central schema's
// version 5): the table and its name column.
struct NamedTotals {
    const char *table;
    const char *column;
};
// The table and column names are spliced into SQL text, not bound, so they must stay fixed
// constants like these.
const NamedTotals kProductTotals{"weighing_station_product_totals", "product_name"};
const NamedTotals kFarmerTotals{"weighing_station_farmer_totals", "farmer_name"};

// The status classes of the running totals.
constexpr int kInProgressClass = 0;
constexpr int kCompletedClass = 1;
constexpr int kCancelledClass = 2;

// Mirrors statusCondition for the totals tables: anything not completed or cancelled counts as in
// progress.
int statusClass(WeighingStatus status)
{
    switch (status) {
    case WeighingStatus::completed:
        return kCompletedClass;
    case WeighingStatus::cancelled:
        return kCancelledClass;
    case WeighingStatus::inProgress:
        break;
    }
    return kInProgressClass;
}

// The heaviest names of the completed weighings, from the running totals by
// station and name: groups of the same label (a missing or empty name is
// `kUnspecifiedName`) are added up across stations, equal weights ordered by
// the first weighing received.
QList<RankedStat> heaviest(PgConnection &connection, const NamedTotals &named, const std::optional<QString> &station)
{
    Params params;
    QStringList conditions = scopeConditions(station, params, "t"_L1);
    // Only completed weighings are ranked.
    conditions << QStringLiteral("t.status_class = %1").arg(kCompletedClass);
    // nullif turns an empty name into NULL, and coalesce then gives the label kUnspecifiedName.
    // Missing and empty names therefore form one group.
    const QString unnamed = params.add(kUnspecifiedName);
    // At most kStatisticsTopSize groups are returned.
    const QString limit = params.add(qint64(kStatisticsTopSize));
    // Sums over all stations in scope per label. ORDER BY 2 DESC ranks by total net weight, and
    // the smallest first_id breaks ties, so the earliest-received name wins.
    const PgResult result = connection.exec(
        QStringLiteral("SELECT coalesce(nullif(t.%1, ''), %2) AS label, sum(t.net_weight), sum(t.weighings)::bigint, "
                       "min(t.first_id) AS first FROM %3 t%4 GROUP BY label ORDER BY 2 DESC, first LIMIT %5")
            .arg(QLatin1String(named.column), unnamed, QLatin1String(named.table), whereSql(conditions), limit),
        params.values());
    QList<RankedStat> ranked;
    for (int row = 0; row < result.rows(); ++row) {
        // The bigint weighing count is narrowed to int for RankedStat.
        ranked.append(RankedStat{result.text(row, 0), result.real(row, 1), int(result.int64(row, 2))});
    }
    return ranked;
}

// The list's result line from the running totals, for a filter without
// dates that names at most one of a farmer and a product; nullopt for any
// other filter.
std::optional<WeighingsListTotals> listTotalsFromRunningTotals(PgConnection &connection, const WeighingsFilter &filter,
                                                               const WeighingsListNames &names)
{
    const bool byFarmer = isSet(filter.farmerName);
    const bool byProduct = isSet(filter.productName);
    // Running totals carry no dates and are kept per single name, so a date range or a
    // farmer-and-product filter must count the weighings themselves.
    if (filter.startDate || filter.endDate || (byFarmer && byProduct)) {
        return std::nullopt;
    }
    Params params;
    QStringList conditions = scopeConditions(filter.stationCode, params, "t"_L1);
    // Without a name filter the per-station, per-status totals serve.
    QString table = QStringLiteral("weighing_station_totals");
    if (byFarmer || byProduct) {
        const NamedTotals &named = byFarmer ? kFarmerTotals : kProductTotals;
        table = QLatin1String(named.table);
        // The JSON array from matchingNames is unpacked on the server, so every case variant of
        // the name is summed.
        conditions << QStringLiteral("t.%1 IN (SELECT jsonb_array_elements_text(%2::jsonb))")
                          .arg(QLatin1String(named.column),
                               params.add(byFarmer ? matchingNames(*filter.farmerName, names.farmers)
                                                   : matchingNames(*filter.productName, names.products)));
    }
    if (filter.status) {
        // With a status filter only that class is summed, so the class-specific sums agree with
        // it; for completed, total equals completed and cancelled is 0.
        conditions << QStringLiteral("t.status_class = %1").arg(statusClass(*filter.status));
    }
    // coalesce gives 0 rather than NULL when no totals row matches, so one row with zeros comes
    // back even for an empty scope.
    const PgResult totals = connection.exec(
        QStringLiteral("SELECT coalesce(sum(t.weighings), 0)::bigint, coalesce(sum(t.weighings) FILTER (WHERE "
                       "t.status_class = %1), 0)::bigint, coalesce(sum(t.weighings) FILTER (WHERE t.status_class = "
                       "%2), 0)::bigint, "
                       "coalesce(sum(t.net_weight) FILTER (WHERE t.status_class = %1), 0) FROM %3 t%4")
            .arg(QString::number(kCompletedClass), QString::number(kCancelledClass), table, whereSql(conditions)),
        params.values());
    WeighingsListTotals read;
    read.total = totals.int64(0, 0);
    read.completed = totals.int64(0, 1);
    read.cancelled = totals.int64(0, 2);
    // Derived from the other counts rather than queried, so any status class other than completed
    // or cancelled counts as pending.
    read.pending = read.total - read.completed - read.cancelled;
    read.completedNetWeight = totals.real(0, 3);
    return read;
}

// The conditions of a list filter (see CentralReports::open).
QStringList listConditions(const WeighingsFilter &filter, const WeighingsListNames &names, Params &params)
{
    QStringList conditions = scopeConditions(filter.stationCode, params);
    // From 00:00:00 of the first day to 23:59:59 of the last one, local time,
    // as at the station.
    if (filter.startDate) {
        // The start is local midnight of the first day, compared with the reference date, which is
        // the second date when set and the first date otherwise.
        conditions << kReference +
                          QStringLiteral(" >= to_timestamp(%1::bigint)")
                              .arg(params.add(qint64(QDateTime(*filter.startDate, QTime(0, 0)).toSecsSinceEpoch())));
    }
    // The end is inclusive up to 23:59:59 local time, so a record at 23:59:59.5 still passes.
    if (filter.endDate) {
        conditions << kReference + QStringLiteral(" <= to_timestamp(%1::bigint)")
                                       .arg(params.add(
                                           qint64(QDateTime(*filter.endDate, QTime(23, 59, 59)).toSecsSinceEpoch())));
    }
    // Names match through matchingNames, so a filter "mais" also finds rows stored as "Mais".
    if (isSet(filter.farmerName)) {
        conditions << QStringLiteral("w.farmer_name IN (SELECT jsonb_array_elements_text(%1::jsonb))")
                          .arg(params.add(matchingNames(*filter.farmerName, names.farmers)));
    }
    if (isSet(filter.productName)) {
        conditions << QStringLiteral("w.product_name IN (SELECT jsonb_array_elements_text(%1::jsonb))")
                          .arg(params.add(matchingNames(*filter.productName, names.products)));
    }
    if (filter.status) {
        conditions << statusCondition(*filter.status);
    }
    return conditions;
}

// A page is full when it holds pageSize rows or more; only then is a cursor built from its last
// row, and a short page ends the list.
WeighingsPage pageOf(QList<WeighingEntity> rows, int pageSize)
{
    WeighingsPage page;
    if (!rows.isEmpty() && rows.size() >= pageSize) {
        const WeighingEntity &last = rows.back();
        const auto reference = weighingReferenceDate(last);
        // The cursor holds the last row's reference in whole seconds, or none when it is undated,
        // plus its id, which is what page() resumes from.
        page.next = WeighingsListCursor{reference ? std::optional<qint64>(reference->toSecsSinceEpoch()) : std::nullopt,
                                        *last.id};
    }
    page.rows = std::move(rows);
    return page;
}

} // namespace

CentralReports::CentralReports(PgConnection &connection) : m_connection(connection)
{
}

StatisticsEntity CentralReports::statistics(const std::optional<QString> &station, const QDateTime &now)
{
    // The three period starts come from StatisticsPeriods, as dates in local time.
    const auto [today, weekStart, monthStart] = StatisticsPeriods::at(now);
    // The chart's first day is chosen so the last chart day is today. With 7 chart days, it starts
    // 6 days before today.
    const QDate firstChartDay = today.addDays(1 - kStatisticsChartDays);

    // The statements that follow all see one state. If any of them throws, the snapshot's
    // destructor rolls back.
    Snapshot snapshot(m_connection);
    StatisticsEntity stats;
    {
        // Every weighing of the scope, from the running totals by station and
        // status.
        Params params;
        QStringList conditions = scopeConditions(station, params, "t"_L1);
        // One row per status class present in scope; a class without weighings gives no row and
        // leaves its fields at their defaults.
        const PgResult figures = m_connection.exec(
            QStringLiteral("SELECT t.status_class, sum(t.weighings)::bigint, sum(t.net_weight), "
                           "sum(t.refractions)::bigint, sum(t.refraction_sum) FROM weighing_station_totals t%1 "
                           "GROUP BY t.status_class")
                .arg(whereSql(conditions)),
            params.values());
        for (int row = 0; row < figures.rows(); ++row) {
            const int count = int(figures.int64(row, 1));
            // The counts are narrowed to int before the switch.
            switch (figures.int64(row, 0)) {
            case kCompletedClass: {
                stats.completedCount = count;
                stats.totalNetWeight = figures.real(row, 2);
                const qint64 refractions = figures.int64(row, 3);
                // With no refractions the average is left untouched, which avoids dividing by
                // zero.
                if (refractions > 0) {
                    stats.averageRefraction = figures.real(row, 4) / double(refractions);
                }
                break;
            }
            case kCancelledClass:
                stats.cancelledCount = count;
                break;
            // Unknown classes add to the pending count together with class 0, so no weighing is
            // lost from the totals.
            default:
                stats.pendingCount += count;
                break;
            }
        }
    }
    {
        // The periods: the completed weighings from the earliest period's
        // start on, a range of the index weighings_completed_date2.
        Params params;
        QStringList conditions = scopeConditions(station, params);
        // Any of the three starts may come first, depending on where the week and the month begin.
        // The row range begins at the earliest so one scan covers all three.
        const QDate earliest = std::min({today, weekStart, monthStart});
        conditions << kCompleted
                   << QStringLiteral("w.weighing_date2 >= to_timestamp(%1::bigint)").arg(params.add(startOf(earliest)));
        QStringList columns;
        // Each period becomes one count and one sum column, filtered from its own start on, in the
        // order today, week, month, which the reads below follow by position.
        for (const QDate &start : {today, weekStart, monthStart}) {
            const QString condition =
                QStringLiteral("w.weighing_date2 >= to_timestamp(%1::bigint)").arg(params.add(startOf(start)));
            columns << QStringLiteral("count(*) FILTER (WHERE %1)").arg(condition)
                    << QStringLiteral("coalesce(sum(w.net_weight) FILTER (WHERE %1), 0)").arg(condition);
        }
        // An aggregate without GROUP BY always returns one row, so row 0 exists even when nothing
        // matches.
        const PgResult figures = m_connection.exec(QStringLiteral("SELECT %1 FROM weighings w%2")
                                                       .arg(columns.join(QStringLiteral(", ")), whereSql(conditions)),
                                                   params.values());
        stats.todayCount = int(figures.int64(0, 0));
        stats.todayNetWeight = figures.real(0, 1);
        stats.weekCount = int(figures.int64(0, 2));
        stats.weekNetWeight = figures.real(0, 3);
        stats.monthCount = int(figures.int64(0, 4));
        stats.monthNetWeight = figures.real(0, 5);
    }
    {
        // The chart: completed weighings by local day, the bounds worked out
        // here (a day is not always 24 hours long).
        QStringList bounds;
        // The loop gives one more bound than there are days: the local midnights from the first
        // day through the day after today. Each day's length follows its own bounds.
        for (int offset = 0; offset <= kStatisticsChartDays; ++offset) {
            bounds << QString::number(startOf(firstChartDay.addDays(offset)));
        }
        Params params;
        QStringList conditions = scopeConditions(station, params);
        // The bounds go as one PostgreSQL array literal, such as "{b0,b1,...}", cast to float8[]
        // in the statement.
        const QString array = params.add(QStringLiteral("{%1}").arg(bounds.join(QLatin1Char(','))));
        // Rows are limited to [first bound, last bound), so width_bucket only yields 1 through the
        // day count: bucket k holds [b(k-1), b(k)).
        conditions << kCompleted
                   << QStringLiteral("w.weighing_date2 >= to_timestamp(%1::bigint)").arg(params.add(bounds.first()))
                   << QStringLiteral("w.weighing_date2 < to_timestamp(%1::bigint)").arg(params.add(bounds.last()));
        const PgResult days = m_connection.exec(
            QStringLiteral("SELECT width_bucket(extract(epoch FROM w.weighing_date2)::float8, %1::float8[]), "
                           "count(*), coalesce(sum(w.net_weight), 0) FROM weighings w%2 GROUP BY 1")
                .arg(array, whereSql(conditions)),
            params.values());
        // Every chart day starts at zero, so days without weighings still appear.
        for (int offset = 0; offset < kStatisticsChartDays; ++offset) {
            stats.lastDays.append(DailyNetWeight{firstChartDay.addDays(offset), 0.0, 0});
        }
        for (int row = 0; row < days.rows(); ++row) {
            const qint64 bucket = days.int64(row, 0);
            // Guards the index anyway; a bucket outside 1 through the day count is ignored.
            if (bucket >= 1 && bucket <= kStatisticsChartDays) {
                stats.lastDays[bucket - 1].count = int(days.int64(row, 1));
                stats.lastDays[bucket - 1].netWeight = days.real(row, 2);
            }
        }
    }
    // The top lists read inside the same snapshot, before the commit.
    stats.topProducts = heaviest(m_connection, kProductTotals, station);
    stats.topFarmers = heaviest(m_connection, kFarmerTotals, station);
    snapshot.commit();
    return stats;
}

HomeSummary CentralReports::homeSummary(const std::optional<QString> &station, const QDateTime &now)
{
    // "Today" is every moment from 00:00 of the local day on (later days too).
    Snapshot snapshot(m_connection);
    // No explicit default is set for summary's fields; each is assigned from a query below.
    HomeSummary summary;
    // Each read is a range of an index: the weighings in progress
    // (weighings_in_progress), the completed ones from today's start
    // (weighings_completed_date2).
    {
        Params params;
        QStringList conditions = scopeConditions(station, params);
        conditions << kInProgress;
        // The count is narrowed from bigint to int.
        summary.pendingCount =
            int(m_connection
                    .exec(QStringLiteral("SELECT count(*) FROM weighings w") + whereSql(conditions), params.values())
                    .int64(0, 0));
    }
    {
        Params params;
        QStringList conditions = scopeConditions(station, params);
        conditions
            << kCompleted
            << QStringLiteral("w.weighing_date2 >= to_timestamp(%1::bigint)").arg(params.add(startOf(now.date())));
        // count(DISTINCT) skips NULL names, and the FILTER also drops empty ones, so todayProducts
        // counts only real product names.
        const PgResult figures = m_connection.exec(
            QStringLiteral("SELECT count(*), coalesce(sum(w.net_weight), 0), count(DISTINCT w.product_name) FILTER "
                           "(WHERE w.product_name <> '') FROM weighings w%1")
                .arg(whereSql(conditions)),
            params.values());
        summary.todayCount = int(figures.int64(0, 0));
        summary.todayWeight = figures.real(0, 1);
        summary.todayProducts = int(figures.int64(0, 2));
    }
    // Weighings in progress, newest first by their first date, with undated ones last.
    summary.pending =
        latest(m_connection, station, kInProgress, "weighing_date1", "DESC NULLS LAST", kHomePendingShown);
    // Only dated completed rows, so plain DESC needs no NULLS clause.
    summary.recent = latest(m_connection, station, kCompleted + QStringLiteral(" AND w.weighing_date2 IS NOT NULL"),
                            "weighing_date2", "DESC", kHomeRecentShown);
    // Undated completed rows only fill the places the dated ones left, taken in id order.
    if (summary.recent.size() < kHomeRecentShown) {
        // Completed without a second date (a file edited by hand): after the
        // dated ones.
        Params params;
        QStringList conditions = scopeConditions(station, params);
        conditions << kCompleted << QStringLiteral("w.weighing_date2 IS NULL");
        // The limit is the remaining count, kHomeRecentShown minus what is already listed.
        const QString limit = params.add(qint64(kHomeRecentShown - summary.recent.size()));
        summary.recent.append(
            recordsOf(m_connection.exec(QStringLiteral("SELECT %1 FROM weighings w%2 ORDER BY w.id LIMIT %3")
                                            .arg(recordColumns(), whereSql(conditions), limit),
                                        params.values())));
    }
    snapshot.commit();
    return summary;
}

// Not inside a snapshot; each name kind is one statement.
WeighingsListNames CentralReports::names(const std::optional<QString> &station)
{
    // Every name a weighing of the scope holds, from the running totals by
    // name (a few rows per station and name, not the weighings).
    WeighingsListNames names;
    // The loop handles farmers first, then products, with fresh parameters each time because each
    // statement numbers its own.
    for (const NamedTotals *named : {&kFarmerTotals, &kProductTotals}) {
        Params params;
        QStringList conditions = scopeConditions(station, params, "t"_L1);
        // Empty names are left out; NULL names also fail the <> test.
        conditions << QStringLiteral("t.%1 <> ''").arg(QLatin1String(named->column));
        // DISTINCT across stations, then sorted here in QString order.
        const QStringList found = sortedTexts(
            m_connection.exec(QStringLiteral("SELECT DISTINCT t.%1 FROM %2 t%3")
                                  .arg(QLatin1String(named->column), QLatin1String(named->table), whereSql(conditions)),
                              params.values()));
        (named == &kFarmerTotals ? names.farmers : names.products) = found;
    }
    return names;
}

QStringList CentralReports::stationCodes()
{
    return sortedTexts(m_connection.exec(QStringLiteral("SELECT code FROM stations")));
}

// Sums the per-station totals over every status. coalesce gives 0 for an unknown or empty scope.
qint64 CentralReports::countAll(const std::optional<QString> &station)
{
    Params params;
    QStringList conditions = scopeConditions(station, params, "t"_L1);
    return m_connection
        .exec(QStringLiteral("SELECT coalesce(sum(t.weighings), 0)::bigint FROM weighing_station_totals t") +
                  whereSql(conditions),
              params.values())
        .int64(0, 0);
}

WeighingsListOpening CentralReports::open(const WeighingsFilter &filter, int pageSize,
                                          const std::optional<WeighingsListNames> &candidates)
{
    // Names are looked up only when a name filter needs their case variants; otherwise an empty
    // set is used.
    const bool byName = isSet(filter.farmerName) || isSet(filter.productName);
    // Given candidates skip the lookup. The lookup runs before the snapshot begins, so it reads
    // outside that transaction.
    const WeighingsListNames names =
        candidates ? *candidates : (byName ? this->names(filter.stationCode) : WeighingsListNames{});
    Snapshot snapshot(m_connection);
    WeighingsListOpening opening;
    // The running totals are used when the filter allows, otherwise the same counts are worked out
    // over the filtered weighings.
    if (const auto kept = listTotalsFromRunningTotals(m_connection, filter, names)) {
        opening.totals = *kept;
    } else {
        Params params;
        const QStringList conditions = listConditions(filter, names, params);
        const PgResult totals =
            m_connection.exec(QStringLiteral("SELECT count(*), count(*) FILTER (WHERE %1), count(*) FILTER (WHERE %2), "
                                             "coalesce(sum(w.net_weight) FILTER (WHERE %1), 0) FROM weighings w%3")
                                  .arg(kCompleted, kCancelled, whereSql(conditions)),
                              params.values());
        opening.totals.total = totals.int64(0, 0);
        opening.totals.completed = totals.int64(0, 1);
        opening.totals.cancelled = totals.int64(0, 2);
        // As with the running totals, pending is whatever is neither completed nor cancelled.
        opening.totals.pending = opening.totals.total - opening.totals.completed - opening.totals.cancelled;
        opening.totals.completedNetWeight = totals.real(0, 3);
    }
    {
        Params params;
        const QStringList conditions = listConditions(filter, names, params);
        // Fresh parameters, since the conditions are rebuilt for this second statement; the limit
        // follows their placeholders.
        const QString limit = params.add(qint64(pageSize));
        // The first page uses the list order; its cursor, if full, feeds page() for the next one.
        opening.firstPage =
            pageOf(recordsOf(m_connection.exec(QStringLiteral("SELECT %1 FROM weighings w%2%3 LIMIT %4")
                                                   .arg(recordColumns(), whereSql(conditions), kListOrder, limit),
                                               params.values())),
                   pageSize);
    }
    snapshot.commit();
    return opening;
}

// Jumps by row offset, which rereads and skips the earlier rows; it runs as one statement, so it
// needs no snapshot.
WeighingsPage CentralReports::pageAt(const WeighingsFilter &filter, qint64 offset, int pageSize,
                                     const std::optional<WeighingsListNames> &candidates)
{
    const bool byName = isSet(filter.farmerName) || isSet(filter.productName);
    const WeighingsListNames names =
        candidates ? *candidates : (byName ? this->names(filter.stationCode) : WeighingsListNames{});
    Params params;
    const QStringList conditions = listConditions(filter, names, params);
    const QString limit = params.add(qint64(pageSize));
    // A negative offset is clamped to 0, which reads from the start.
    const QString skipped = params.add(std::max<qint64>(offset, 0));
    return pageOf(
        recordsOf(m_connection.exec(QStringLiteral("SELECT %1 FROM weighings w%2%3 LIMIT %4 OFFSET %5")
                                        .arg(recordColumns(), whereSql(conditions), kListOrder, limit, skipped),
                                    params.values())),
        pageSize);
}

// Continues the list after a cursor without OFFSET. Each part resumes strictly after the cursor's
// row in kListOrder.
WeighingsPage CentralReports::page(const WeighingsFilter &filter, const WeighingsListCursor &from, int pageSize,
                                   const std::optional<WeighingsListNames> &candidates)
{
    const bool byName = isSet(filter.farmerName) || isSet(filter.productName);
    const WeighingsListNames names =
        candidates ? *candidates : (byName ? this->names(filter.stationCode) : WeighingsListNames{});
    // Each part is one range of the list's index: the rest of the cursor's
    // second (by id), the earlier seconds, then the undated rows (by id).
    auto read = [&](const std::function<QString(Params &)> &extra, const QString &order, qint64 limit) {
        // Each part builds its own parameters. The extra condition receives them, so its
        // placeholders continue after the filter's.
        Params params;
        QStringList conditions = listConditions(filter, names, params);
        conditions << extra(params);
        const QString limitParam = params.add(limit);
        return recordsOf(m_connection.exec(QStringLiteral("SELECT %1 FROM weighings w%2%3 LIMIT %4")
                                               .arg(recordColumns(), whereSql(conditions), order, limitParam),
                                           params.values()));
    };
    const QString byId = QStringLiteral(" ORDER BY w.id");
    QList<WeighingEntity> rows;
    // A dated cursor first finishes its own second, then moves to earlier seconds, then to the
    // undated tail. For example, with cursor (1000 s, id 42) and pageSize 50, 10 rows after id 42
    // at 1000 s are followed by 40 rows before 1000 s.
    if (from.reference) {
        const qint64 reference = *from.reference;
        rows = read(
            [&](Params &params) {
                return kReference + QStringLiteral(" = to_timestamp(%1::bigint) AND w.id > %2")
                                        .arg(params.add(reference), params.add(from.id));
            },
            byId, pageSize);
        // Later parts ask only for the rows still missing, so the page never grows past pageSize.
        if (rows.size() < pageSize) {
            rows.append(read(
                [&](Params &params) {
                    return kReference + QStringLiteral(" < to_timestamp(%1::bigint)").arg(params.add(reference));
                },
                kListOrder, pageSize - rows.size()));
        }
        // With a date filter, a NULL reference fails its comparison, so no undated row could match
        // and the query is skipped.
        if (rows.size() < pageSize && !filter.startDate && !filter.endDate) {
            rows.append(
                read([](Params &) { return kReference + QStringLiteral(" IS NULL"); }, byId, pageSize - rows.size()));
        }
    } else {
        // An undated cursor is already in the tail, which is ordered by id.
        rows = read(
            [&](Params &params) {
                return kReference + QStringLiteral(" IS NULL AND w.id > %1").arg(params.add(from.id));
            },
            byId, pageSize);
    }
    // pageOf decides from the combined rows whether another cursor follows.
    return pageOf(std::move(rows), pageSize);
}

} // namespace tarvola::head_office
