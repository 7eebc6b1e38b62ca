/*
 * Sends a station's farmers and weighings to the head office's PostgreSQL database and reads back
 * the catalogue changes made there. Each push builds one upsert statement per table from a column
 * list, once for the program's life. _push turns the batch into one compact JSON array, runs that
 * statement with the station code, and matches the returned (local id, central id) pairs against
 * the batch's marks. pull reads products, containers and farmers inside one read-only
 * repeatable-read transaction, each ordered by change_seq and capped by the limit, and moves each
 * cursor to the last change_seq it saw. Every statement goes through the PgConnection the client
 * holds by reference.
 */
#include "features/sync/data/central_client.h"

#include "core/utils/weighable_range.h"

#include <QHash>
#include <QJsonDocument>

namespace tarvola::sync {

namespace {

// The columns of the head office's weighings that a station writes, with
// the types its rows arrive in (date-times as seconds since 1970).
struct CentralColumn {
    // Used unquoted both in the recordset declaration and in the INSERT column list, so it must be
    // a plain SQL identifier.
    const char *name;
    // The type jsonb_to_recordset gives the JSON field; for time columns it is bigint, because the
    // JSON carries seconds that to_timestamp converts on insert.
    const char *type;
    // When set, the value is wrapped in to_timestamp before it is stored.
    bool isTime;
};
// Built on the first call and kept for the program's life; local_revision is the value the ON
// CONFLICT guard compares.
const std::vector<CentralColumn> &weighingColumns()
{
    static const std::vector<CentralColumn> columns{
        {"local_revision", "bigint", false},
        {"weighing_code", "text", false},
        {"weighing_date1", "bigint", true},
        {"weight1", "double precision", false},
        {"weighing_date2", "bigint", true},
        {"weight2", "double precision", false},
        {"net_weight", "double precision", false},
        {"refraction", "double precision", false},
        {"refracted_weight", "double precision", false},
        {"movement", "text", false},
        {"origin", "text", false},
        {"representative", "text", false},
        {"transporter", "text", false},
        {"container", "text", false},
        {"license_plate", "text", false},
        {"document_reference", "text", false},
        {"farmer_id", "bigint", false},
        {"farmer_remote_id", "bigint", false},
        {"farmer_name", "text", false},
        {"farmer_phone", "text", false},
        {"user_id", "bigint", false},
        {"user_name", "text", false},
        {"product_id", "bigint", false},
        {"product_remote_id", "bigint", false},
        {"product_name", "text", false},
        {"product_price", "double precision", false},
        {"status", "text", false},
        {"cancellation_reason", "text", false},
        {"cancelled_by", "bigint", false},
        {"cancelled_at", "bigint", true},
        {"custom_fields", "text", false},
        {"created_at", "bigint", true},
        {"updated_at", "bigint", true},
    };
    return columns;
}

// Same shape for farmers, with no time column, so no to_timestamp appears in their statement.
const std::vector<CentralColumn> &farmerColumns()
{
    static const std::vector<CentralColumn> columns{
        {"local_revision", "bigint", false},
        {"name", "text", false},
        {"phone", "text", false},
        {"address", "text", false},
    };
    return columns;
}

// INSERT ... ON CONFLICT of a batch given as one JSON array ($1), for the
// station $2; then the central id of every row of the batch.
QString upsertSql(const char *table, const std::vector<CentralColumn> &columns, const QString &extraAssignment)
{
    // local_id is declared for the recordset but not put among the columns, because it forms the
    // conflict key with station_code and is never in the update set.
    QStringList declared{QStringLiteral("local_id bigint")};
    QStringList names;
    QStringList values;
    QStringList assignments;
    for (const CentralColumn &column : columns) {
        const QLatin1String name(column.name);
        declared << QStringLiteral("%1 %2").arg(name, QLatin1String(column.type));
        names << name;
        // For weighing_date1 this yields to_timestamp(i.weighing_date1); for weight1, plain
        // i.weight1.
        values << (column.isTime ? QStringLiteral("to_timestamp(i.%1)").arg(name) : QStringLiteral("i.%1").arg(name));
        // On conflict every listed column, local_revision included, is overwritten from the
        // incoming row; the key columns are not.
        assignments << QStringLiteral("%1 = EXCLUDED.%1").arg(name);
    }
    // pushWeighings passes received_at = now() here, so the centre stamps each accepted write;
    // pushFarmers passes nothing.
    if (!extraAssignment.isEmpty()) {
        assignments << extraAssignment;
    }
    const QString t = QLatin1String(table);
    // The written step updates only rows whose held local_revision is lower, so a row held at an
    // equal or newer revision returns nothing from RETURNING; the second SELECT adds the central
    // id of such existing rows. Example: a batch with local ids 5 and 6, where 6 is already held
    // at the same revision, answers (5, id) from written and (6, held id) from the join.
    return QStringLiteral(
               "WITH input AS (SELECT * FROM jsonb_to_recordset($1::jsonb) AS r(%1)), "
               "written AS (INSERT INTO %2 AS c (station_code, local_id, %3) "
               "SELECT $2, i.local_id, %4 FROM input i "
               "ON CONFLICT (station_code, local_id) DO UPDATE SET %5 "
               "WHERE c.local_revision < EXCLUDED.local_revision RETURNING c.local_id, c.id) "
               "SELECT local_id, id FROM written UNION ALL "
               "SELECT c.local_id, c.id FROM %2 c JOIN input i ON c.station_code = $2 AND c.local_id = i.local_id "
               "WHERE NOT EXISTS (SELECT 1 FROM written w WHERE w.local_id = c.local_id)")
        .arg(declared.join(QStringLiteral(", ")), t, names.join(QStringLiteral(", ")),
             values.join(QStringLiteral(", ")), assignments.join(QStringLiteral(", ")));
}

// Maps SQL NULL to nullopt, so a NULL and an empty text stay distinct for the caller.
std::optional<QString> optionalText(const PgResult &result, int row, int column)
{
    return result.isNull(row, column) ? std::nullopt : std::optional<QString>(result.text(row, column));
}

} // namespace

// Keeps a reference to the connection, not a copy, so the connection must outlive the client.
CentralClient::CentralClient(PgConnection &connection, QString stationCode)
    : m_connection(connection), m_stationCode(std::move(stationCode))
{
}

QList<PushedRow> CentralClient::_push(const QString &sql, const PendingBatch &batch)
{
    // An empty batch returns at once, without sending any statement.
    if (batch.isEmpty()) {
        return {};
    }
    // The rows become $1 as one JSON array; a key missing from an element makes jsonb_to_recordset
    // give NULL for that column.
    const QByteArray json = QJsonDocument(batch.rows).toJson(QJsonDocument::Compact);
    const PgResult result = m_connection.exec(sql, {json, m_stationCode.toUtf8()});
    // Central ids keyed by local id, from the (local_id, id) pairs the statement returns.
    QHash<qint64, qint64> remoteIds;
    for (int row = 0; row < result.rows(); ++row) {
        remoteIds.insert(result.int64(row, 0), result.int64(row, 1));
    }
    QList<PushedRow> pushed;
    // The result follows the order of batch.marks and carries each mark's own revision, so the
    // caller learns exactly which revision was confirmed; a mark whose local id is absent from the
    // answer is left out.
    for (const RowMark &mark : batch.marks) {
        const auto found = remoteIds.constFind(mark.localId);
        if (found != remoteIds.constEnd()) {
            pushed.append(PushedRow{mark.localId, mark.revision, *found});
        }
    }
    return pushed;
}

QList<PushedRow> CentralClient::pushFarmers(const PendingBatch &batch)
{
    // The SQL is the same for every batch, since the rows travel as a parameter, so it is built
    // only on the first call.
    static const QString sql = upsertSql("farmers", farmerColumns(), {});
    return _push(sql, batch);
}

QList<PushedRow> CentralClient::pushWeighings(const PendingBatch &batch)
{
    static const QString sql = upsertSql("weighings", weighingColumns(), QStringLiteral("received_at = now()"));
    return _push(sql, batch);
}

PulledCatalogues CentralClient::pull(qint64 productsCursor, qint64 containersCursor, qint64 farmersCursor, int limit)
{
    PulledCatalogues pull;
    // The cursors start at the ones given, so a table with no newer rows hands its cursor back
    // unchanged.
    pull.productsCursor = productsCursor;
    pull.containersCursor = containersCursor;
    pull.farmersCursor = farmersCursor;
    // The same LIMIT text serves all three queries, so each table returns at most limit rows on
    // its own.
    const QByteArray limitText = QByteArray::number(limit);
    // One snapshot for the three reads.
    m_connection.execScript(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    // BEGIN runs before the try: if it fails, no transaction is open and the catch never runs for
    // it.
    try {
        const PgResult products =
            m_connection.exec(QStringLiteral("SELECT id, name, code, unit_price, unit, is_active, change_seq FROM "
                                             "products WHERE change_seq > $1 ORDER BY change_seq LIMIT $2"),
                              {QByteArray::number(productsCursor), limitText});
        for (int row = 0; row < products.rows(); ++row) {
            CentralProduct product;
            product.id = products.int64(row, 0);
            product.name = products.text(row, 1);
            product.code = optionalText(products, row, 2);
            if (!products.isNull(row, 3)) {
                product.unitPrice = products.real(row, 3);
            }
            product.unit = products.text(row, 4);
            // Booleans arrive in PostgreSQL's text form, where true is "t"; any other text reads
            // as inactive.
            product.isActive = products.text(row, 5) == QLatin1String("t");
            pull.products.append(product);
            // Rows come ordered by change_seq, so the last row read leaves the cursor at the
            // highest change_seq of this page and the next call starts after it.
            pull.productsCursor = products.int64(row, 6);
        }
        const PgResult containers = m_connection.exec(
            QStringLiteral("SELECT id, name, description, tare_weight, is_active, change_seq FROM containers "
                           "WHERE change_seq > $1 ORDER BY change_seq LIMIT $2"),
            {QByteArray::number(containersCursor), limitText});
        for (int row = 0; row < containers.rows(); ++row) {
            CentralContainer container;
            container.id = containers.int64(row, 0);
            container.name = containers.text(row, 1);
            container.description = optionalText(containers, row, 2);
            container.tareWeight = containers.real(row, 3);
            // An out-of-range tare aborts the whole pull instead of skipping the row: the
            // transaction is rolled back and the caller gets no cursors, so the same page is read
            // again next time.
            if (!isWeighableKilograms(container.tareWeight)) {
                throw PgError(QStringLiteral("Le serveur central a envoyé une tare hors de la portée de toute "
                                             "balance pour « %1 ».")
                                  .arg(container.name),
                              QStringLiteral("tare %1 kg").arg(container.tareWeight), QStringLiteral("22000"));
            }
            container.isActive = containers.text(row, 4) == QLatin1String("t");
            pull.containers.append(container);
            pull.containersCursor = containers.int64(row, 5);
        }
        const PgResult farmers = m_connection.exec(
            QStringLiteral("SELECT id, name, phone, address, station_code, local_id, change_seq FROM farmers "
                           "WHERE change_seq > $1 ORDER BY change_seq LIMIT $2"),
            {QByteArray::number(farmersCursor), limitText});
        for (int row = 0; row < farmers.rows(); ++row) {
            CentralFarmer farmer;
            farmer.id = farmers.int64(row, 0);
            farmer.name = farmers.text(row, 1);
            farmer.phone = optionalText(farmers, row, 2);
            farmer.address = optionalText(farmers, row, 3);
            farmer.stationCode = optionalText(farmers, row, 4);
            // localId is set only when the column is not NULL.
            if (!farmers.isNull(row, 5)) {
                farmer.localId = farmers.int64(row, 5);
            }
            pull.farmers.append(farmer);
            pull.farmersCursor = farmers.int64(row, 6);
        }
        // COMMIT only ends the read-only snapshot; nothing was written.
        m_connection.execScript(QStringLiteral("COMMIT"));
    } catch (...) {
        // ROLLBACK is tried only while the connection is usable, since a rollback on a broken
        // connection would throw a second error in place of the first; the original exception is
        // rethrown either way.
        if (m_connection.isOk()) {
            m_connection.execScript(QStringLiteral("ROLLBACK"));
        }
        throw;
    }
    return pull;
}

} // namespace tarvola::sync
