/*
 * Reads this station's pending farmers and weighings from the local SQLite database as JSON rows,
 * each with a mark of its id and revision, and later records which of them the head office
 * confirmed or refused. It also writes pulled product, container and farmer catalogues and their
 * cursors. Every public method runs its work as one job through runInDatabaseThread. SyncEngine
 * calls them in a fixed order: a pending read, the push, then markFarmersSynced or
 * markWeighingsSynced, or a refusal per row. A mark changes a row only if it is still pending and
 * its revision is still the one read, so a row edited meanwhile is sent again.
 */
#include "features/sync/data/sync_local_store.h"

#include "core/database/tables/farmers_table.h"
#include "core/database/tables/weighings_table.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>

namespace tarvola::sync {

// Keeps only the ASCII digits of the phone, in order, and gives no key when there are fewer than
// eight; for example "(01) 23-45-67" gives "01234567", while "12-34" gives none. No phone gives no
// key either.
std::optional<QString> phoneKey(const std::optional<QString> &phone)
{
    if (!phone) {
        return std::nullopt;
    }
    QString digits;
    for (const QChar c : *phone) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits += c;
        }
    }
    if (digits.size() < 8) {
        return std::nullopt;
    }
    return digits;
}

namespace {

// A NULL column gives JSON null whatever the kind; Integer, Boolean and DateTime are all sent as
// the stored 64-bit integer, and text is read as UTF-8.
QJsonValue jsonOf(SQLite::Statement &statement, int index, db::ColumnKind kind)
{
    const SQLite::Column column = statement.getColumn(index);
    if (column.isNull()) {
        return QJsonValue(QJsonValue::Null);
    }
    switch (kind) {
    case db::ColumnKind::Integer:
    case db::ColumnKind::Boolean:
    case db::ColumnKind::DateTime:
        return QJsonValue(qint64(column.getInt64()));
    case db::ColumnKind::Real:
        return QJsonValue(column.getDouble());
    case db::ColumnKind::Text:
        return QJsonValue(QString::fromUtf8(column.getText()));
    }
    // Reached only for a kind the switch does not list; such a value is sent as null.
    return QJsonValue(QJsonValue::Null);
}

// These two columns hold this station's own sending state, so readPending leaves them out of the
// row sent.
bool isSenderColumn(const db::ColumnInfo &column)
{
    const QLatin1String name(column.name);
    return name == QLatin1String("remote_id") || name == QLatin1String("sync_status");
}

// One extra value of a pending row, read from a joined table.
struct ExtraColumn {
    // An SQL expression pasted as is into the SELECT list, after the revision column.
    const char *sql;
    // The JSON key under which the value is sent.
    const char *key;
    // How jsonOf turns the value into JSON.
    db::ColumnKind kind;
};

// The SELECT lists the table's columns without the sender columns, then the revision, then the
// extras, and the reading loop walks them by position in that same order; adding a column to one
// side without the other shifts every later value. At most `limit` rows come back, the lowest ids
// first.
PendingBatch readPending(SQLite::Database &database, const db::TableInfo &table, const char *entity,
                         const QString &joins, const std::vector<ExtraColumn> &extras, int limit)
{
    QStringList select;
    std::vector<const db::ColumnInfo *> columns;
    for (const db::ColumnInfo &column : table.columns) {
        if (isSenderColumn(column)) {
            continue;
        }
        select << QStringLiteral("t.\"%1\"").arg(QLatin1String(column.name));
        columns.push_back(&column);
    }
    // A row with no sync_revisions entry counts as revision 0, which matches the COALESCE in
    // markSynced and markRefused.
    select << QStringLiteral("COALESCE(r.\"revision\", 0)");
    for (const ExtraColumn &extra : extras) {
        select << QLatin1String(extra.sql);
    }
    // Table name, entity and joins are pasted into the SQL text; only the limit is bound.
    const QString sql =
        QStringLiteral("SELECT %1 FROM \"%2\" t LEFT JOIN \"sync_revisions\" r ON r.\"entity\" = "
                       "'%3' AND r.\"local_id\" = t.\"id\" %4 "
                       "WHERE t.\"sync_status\" = 'pending' ORDER BY t.\"id\" LIMIT ?")
            .arg(select.join(QStringLiteral(", ")), QLatin1String(table.name), QLatin1String(entity), joins);
    SQLite::Statement statement(database, sql.toStdString());
    statement.bind(1, limit);
    PendingBatch batch;
    while (statement.executeStep()) {
        QJsonObject row;
        qint64 id = 0;
        int index = 0;
        for (const db::ColumnInfo *column : columns) {
            // The id column is sent under "local_id" and kept for the mark; if no column is
            // flagged isId, the mark's id stays 0.
            if (column->isId) {
                id = statement.getColumn(index).getInt64();
                row.insert(QStringLiteral("local_id"), QJsonValue(id));
            } else {
                row.insert(QLatin1String(column->name), jsonOf(statement, index, column->kind));
            }
            ++index;
        }
        // The revision sits right after the table's columns, at position columns.size().
        const qint64 revision = statement.getColumn(index++).getInt64();
        row.insert(QStringLiteral("local_revision"), QJsonValue(revision));
        for (const ExtraColumn &extra : extras) {
            QJsonValue value = jsonOf(statement, index++, extra.kind);
            row.insert(QLatin1String(extra.key), value);
        }
        batch.rows.append(row);
        // rows and marks grow together, so index i of one matches index i of the other; _pushAll
        // relies on this when it resends a batch row by row.
        batch.marks.append(RowMark{id, revision});
    }
    return batch;
}

// All updates share one IMMEDIATE transaction, so a batch is confirmed entirely or not at all.
// With keepRemoteId, an existing remote_id is kept and the central id only fills an empty one. A
// row whose revision moved after the read stays pending.
void markSynced(SQLite::Database &database, const char *table, const char *entity, const QList<PushedRow> &rows,
                bool keepRemoteId)
{
    SQLite::Transaction transaction(database, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement update(
        database, QStringLiteral("UPDATE \"%1\" SET \"sync_status\" = 'synced', \"remote_id\" = %2 "
                                 "WHERE \"id\" = ?2 AND \"sync_status\" = 'pending' AND COALESCE((SELECT \"revision\" "
                                 "FROM \"sync_revisions\" WHERE \"entity\" = '%3' AND \"local_id\" = ?2), 0) = ?3")
                      .arg(QLatin1String(table),
                           keepRemoteId ? QStringLiteral("COALESCE(\"remote_id\", ?1)") : QStringLiteral("?1"),
                           QLatin1String(entity))
                      .toStdString());
    // remote_id is stored as the decimal text of the central id, as idByRemoteId and the pull's
    // writes also expect.
    for (const PushedRow &row : rows) {
        update.bind(1, QString::number(row.remoteId).toStdString());
        update.bind(2, static_cast<int64_t>(row.localId));
        update.bind(3, static_cast<int64_t>(row.revision));
        update.exec();
        // reset lets the same prepared statement be bound and run for the next row.
        update.reset();
    }
    transaction.commit();
}

// Sets one row aside as refused, under the same guard as markSynced: still pending and the same
// revision. A newer edit therefore leaves it pending.
void markRefused(SQLite::Database &database, const char *table, const char *entity, const RowMark &row)
{
    SQLite::Statement update(
        database, QStringLiteral("UPDATE \"%1\" SET \"sync_status\" = 'refused' WHERE \"id\" = ?1 AND "
                                 "\"sync_status\" = 'pending' AND COALESCE((SELECT \"revision\" FROM "
                                 "\"sync_revisions\" WHERE \"entity\" = '%2' AND \"local_id\" = ?1), 0) = ?2")
                      .arg(QLatin1String(table), QLatin1String(entity))
                      .toStdString());
    update.bind(1, static_cast<int64_t>(row.localId));
    update.bind(2, static_cast<int64_t>(row.revision));
    update.exec();
}

// Counts weighings only, whatever the caller's purpose; the status is bound, not pasted.
int countWhere(SQLite::Database &database, const char *status)
{
    SQLite::Statement count(database, "SELECT COUNT(*) FROM \"weighings\" WHERE \"sync_status\" = ?");
    count.bind(1, status);
    count.executeStep();
    return count.getColumn(0).getInt();
}

// An empty optional is bound as SQL NULL.
void bindOptional(SQLite::Statement &statement, int index, const std::optional<QString> &value)
{
    if (value) {
        statement.bind(index, value->toStdString());
    } else {
        statement.bind(index);
    }
}

// Compares with the decimal text of the id, as remote_id is stored; the first match is taken.
std::optional<qint64> idByRemoteId(SQLite::Database &database, const char *table, qint64 remoteId)
{
    SQLite::Statement find(database, QStringLiteral("SELECT \"id\" FROM \"%1\" WHERE \"remote_id\" = ? LIMIT 1")
                                         .arg(QLatin1String(table))
                                         .toStdString());
    find.bind(1, QString::number(remoteId).toStdString());
    if (find.executeStep()) {
        return find.getColumn(0).getInt64();
    }
    return std::nullopt;
}

// Each product is updated when a local row already carries its central id, otherwise inserted. The
// insert uses ?8 for the remote id so both texts share ?1 to ?5, and only the update sets
// updated_at.
void applyProducts(SQLite::Database &database, const QList<CentralProduct> &products, qint64 now)
{
    for (const CentralProduct &product : products) {
        const std::optional<qint64> local = idByRemoteId(database, "products", product.id);
        SQLite::Statement write(database, local ? "UPDATE \"products\" SET \"name\" = ?1, \"code\" = ?2, "
                                                  "\"unit_price\" = ?3, \"unit\" = ?4, \"is_active\" = ?5, "
                                                  "\"sync_status\" = 'synced', \"updated_at\" = ?6 WHERE \"id\" = ?7"
                                                : "INSERT INTO \"products\" (\"name\", \"code\", \"unit_price\", "
                                                  "\"unit\", \"is_active\", \"sync_status\", \"remote_id\") VALUES "
                                                  "(?1, ?2, ?3, ?4, ?5, 'synced', ?8)");
        write.bind(1, product.name.toStdString());
        bindOptional(write, 2, product.code);
        // A product with no price gets NULL.
        if (product.unitPrice) {
            write.bind(3, *product.unitPrice);
        } else {
            write.bind(3);
        }
        write.bind(4, product.unit.toStdString());
        write.bind(5, product.isActive ? 1 : 0);
        if (local) {
            write.bind(6, static_cast<int64_t>(now));
            write.bind(7, static_cast<int64_t>(*local));
        } else {
            write.bind(8, QString::number(product.id).toStdString());
        }
        write.exec();
    }
}

// Same scheme as applyProducts: update when known by central id, else insert with the central id
// in ?7.
void applyContainers(SQLite::Database &database, const QList<CentralContainer> &containers, qint64 now)
{
    for (const CentralContainer &container : containers) {
        const std::optional<qint64> local = idByRemoteId(database, "weighing_containers", container.id);
        SQLite::Statement write(database, local ? "UPDATE \"weighing_containers\" SET \"name\" = ?1, "
                                                  "\"description\" = ?2, \"tare_weight\" = ?3, \"is_active\" = ?4, "
                                                  "\"sync_status\" = 'synced', \"updated_at\" = ?5 WHERE \"id\" = ?6"
                                                : "INSERT INTO \"weighing_containers\" (\"name\", \"description\", "
                                                  "\"tare_weight\", \"is_active\", \"sync_status\", \"remote_id\") "
                                                  "VALUES (?1, ?2, ?3, ?4, 'synced', ?7)");
        write.bind(1, container.name.toStdString());
        bindOptional(write, 2, container.description);
        write.bind(3, container.tareWeight);
        write.bind(4, container.isActive ? 1 : 0);
        if (local) {
            write.bind(5, static_cast<int64_t>(now));
            write.bind(6, static_cast<int64_t>(*local));
        } else {
            write.bind(7, QString::number(container.id).toStdString());
        }
        write.exec();
    }
}

// The farmers registry. A farmer of the head office or of another station
// is, here:
// 1. the local farmer that already carries its central id: the head office's
//    name, phone and address replace the local ones when the row is the head
//    office's own; another station's edits do not overwrite this station's;
// 2. else, when its phone key (at least eight digits) equals a local
//    farmer's: that same person. The local farmer is linked (its central id
//    set), takes the head office's name and address when the row is the
//    head office's, and no second farmer is created;
// 3. else a new local farmer.
// This station's own farmers coming back are skipped. A farmer written here
// by a pull is not sent back (its mark stays what it was before, "synced"
// for a new one).
void applyFarmers(SQLite::Database &database, const QList<CentralFarmer> &farmers, const QString &stationCode,
                  qint64 now)
{
    // An empty page returns before the whole farmers table is scanned for phones.
    if (farmers.isEmpty()) {
        return;
    }
    // Maps each phone key to the lowest local id that has it, since rows come by id and the first
    // one is kept; ids 3 and 9 sharing a key map to 3.
    QHash<QString, qint64> byPhone;
    {
        SQLite::Statement all(database, "SELECT \"id\", \"phone\" FROM \"farmers\" WHERE \"phone\" IS NOT NULL "
                                        "ORDER BY \"id\"");
        while (all.executeStep()) {
            const auto key = phoneKey(QString::fromUtf8(all.getColumn(1).getText()));
            if (key && !byPhone.contains(*key)) {
                byPhone.insert(*key, all.getColumn(0).getInt64());
            }
        }
    }
    SQLite::Statement statusOf(database, "SELECT \"sync_status\" FROM \"farmers\" WHERE \"id\" = ?");
    SQLite::Statement restore(database, "UPDATE \"farmers\" SET \"sync_status\" = ? WHERE \"id\" = ?");
    for (const CentralFarmer &farmer : farmers) {
        // This station's own farmers coming back are skipped.
        if (farmer.stationCode && *farmer.stationCode == stationCode) {
            continue;
        }
        // A farmer with no station code is the head office's own.
        const bool headOffice = !farmer.stationCode.has_value();
        std::optional<qint64> local = idByRemoteId(database, "farmers", farmer.id);
        const auto key = phoneKey(farmer.phone);
        if (!local && key) {
            // A phone match is used only when the farmer is not already known by its central id;
            // value() gives 0 when the key is absent, which is read as no match.
            local = byPhone.value(*key, 0) ? std::optional<qint64>(byPhone.value(*key)) : std::nullopt;
        }
        if (local) {
            statusOf.bind(1, static_cast<int64_t>(*local));
            // The status before the write, or "pending" when the row cannot be read, so it can be
            // written back afterwards.
            const std::string before = statusOf.executeStep() ? statusOf.getColumn(0).getString() : "pending";
            statusOf.reset();
            // The head office's row replaces name, phone, address and the central id. Another
            // station's row only links a farmer that has no central id yet, and never touches its
            // fields.
            if (headOffice) {
                SQLite::Statement update(database, "UPDATE \"farmers\" SET \"name\" = ?1, \"phone\" = ?2, "
                                                   "\"address\" = ?3, \"updated_at\" = ?4, \"remote_id\" = ?5 "
                                                   "WHERE \"id\" = ?6");
                update.bind(1, farmer.name.toStdString());
                bindOptional(update, 2, farmer.phone);
                bindOptional(update, 3, farmer.address);
                update.bind(4, static_cast<int64_t>(now));
                update.bind(5, QString::number(farmer.id).toStdString());
                update.bind(6, static_cast<int64_t>(*local));
                update.exec();
            } else {
                SQLite::Statement link(database, "UPDATE \"farmers\" SET \"remote_id\" = ?1 WHERE \"id\" = ?2 AND "
                                                 "\"remote_id\" IS NULL");
                link.bind(1, QString::number(farmer.id).toStdString());
                link.bind(2, static_cast<int64_t>(*local));
                link.exec();
            }
            // Writes back the status read before, so a write made by a pull leaves the row as
            // pending or as synced as it was before.
            restore.bind(1, before);
            restore.bind(2, static_cast<int64_t>(*local));
            restore.exec();
            restore.reset();
            continue;
        }
        SQLite::Statement insert(database, "INSERT INTO \"farmers\" (\"name\", \"phone\", \"address\", \"remote_id\") "
                                           "VALUES (?1, ?2, ?3, ?4)");
        insert.bind(1, farmer.name.toStdString());
        bindOptional(insert, 2, farmer.phone);
        bindOptional(insert, 3, farmer.address);
        insert.bind(4, QString::number(farmer.id).toStdString());
        insert.exec();
        // The insert leaves sync_status to its default; the restore below sets it to "synced", so
        // a pulled farmer is not sent back.
        const qint64 id = database.getLastInsertRowid();
        restore.bind(1, "synced");
        restore.bind(2, static_cast<int64_t>(id));
        restore.exec();
        restore.reset();
        // A later farmer of the same page with this phone key then matches this new row instead of
        // creating a second one.
        if (key) {
            byPhone.insert(*key, id);
        }
    }
}

// Writes the cursor's value with INSERT OR REPLACE.
void setCursor(SQLite::Database &database, const char *name, qint64 value)
{
    SQLite::Statement write(database, "INSERT OR REPLACE INTO \"sync_cursors\" (\"name\", \"value\") VALUES (?, ?)");
    write.bind(1, name);
    write.bind(2, static_cast<int64_t>(value));
    write.exec();
}

} // namespace

SyncLocalStore::SyncLocalStore(std::shared_ptr<AppDatabase> database) : m_database(std::move(database))
{
}

PendingBatch SyncLocalStore::pendingFarmers(int limit)
{
    // The typed null pointer only selects the farmers table's description.
    return m_database->runInDatabaseThread([limit](SQLite::Database &db) {
        return readPending(db, db::tableInfo(static_cast<const db::Farmer *>(nullptr)), "farmer", {}, {}, limit);
    });
}

PendingBatch SyncLocalStore::pendingWeighings(int limit)
{
    return m_database->runInDatabaseThread([limit](SQLite::Database &db) {
        // The joins are LEFT JOINs, so a weighing whose farmer, product or user row is missing
        // still comes back, with NULL extras. The remote ids are cast to integers because they are
        // stored as text.
        return readPending(db, db::tableInfo(static_cast<const db::Weighing *>(nullptr)), "weighing",
                           QStringLiteral("LEFT JOIN \"farmers\" f ON f.\"id\" = t.\"farmer_id\" "
                                          "LEFT JOIN \"products\" p ON p.\"id\" = t.\"product_id\" "
                                          "LEFT JOIN \"users\" u ON u.\"id\" = t.\"user_id\""),
                           {{"f.\"name\"", "farmer_name", db::ColumnKind::Text},
                            {"f.\"phone\"", "farmer_phone", db::ColumnKind::Text},
                            {"CAST(f.\"remote_id\" AS INTEGER)", "farmer_remote_id", db::ColumnKind::Integer},
                            {"p.\"name\"", "product_name", db::ColumnKind::Text},
                            {"CAST(p.\"remote_id\" AS INTEGER)", "product_remote_id", db::ColumnKind::Integer},
                            {"u.\"username\"", "user_name", db::ColumnKind::Text}},
                           limit);
    });
}

void SyncLocalStore::markFarmersSynced(const QList<PushedRow> &rows)
{
    m_database->runInDatabaseThread(
        [&rows](SQLite::Database &db) { markSynced(db, "farmers", "farmer", rows, /*keepRemoteId=*/true); });
}

void SyncLocalStore::markWeighingsSynced(const QList<PushedRow> &rows)
{
    m_database->runInDatabaseThread(
        [&rows](SQLite::Database &db) { markSynced(db, "weighings", "weighing", rows, /*keepRemoteId=*/false); });
}

void SyncLocalStore::markFarmerRefused(const RowMark &row)
{
    m_database->runInDatabaseThread([&row](SQLite::Database &db) { markRefused(db, "farmers", "farmer", row); });
}

void SyncLocalStore::markWeighingRefused(const RowMark &row)
{
    m_database->runInDatabaseThread([&row](SQLite::Database &db) { markRefused(db, "weighings", "weighing", row); });
}

int SyncLocalStore::pendingWeighingCount()
{
    return m_database->runInDatabaseThread([](SQLite::Database &db) { return countWhere(db, "pending"); });
}

int SyncLocalStore::refusedWeighingCount()
{
    return m_database->runInDatabaseThread([](SQLite::Database &db) { return countWhere(db, "refused"); });
}

// A cursor never written reads as 0, so the first pull starts from the beginning.
qint64 SyncLocalStore::cursor(const QString &name)
{
    return m_database->runInDatabaseThread([&name](SQLite::Database &db) -> qint64 {
        SQLite::Statement read(db, "SELECT \"value\" FROM \"sync_cursors\" WHERE \"name\" = ?");
        read.bind(1, name.toStdString());
        return read.executeStep() ? read.getColumn(0).getInt64() : 0;
    });
}

// The time is taken once, so every row of the page gets the same updated_at. Catalogues and
// cursors commit in one IMMEDIATE transaction. If a write throws, the uncommitted transaction is
// rolled back when it goes out of scope and the cursors stay put, so the same page is pulled
// again.
void SyncLocalStore::applyPull(const PulledCatalogues &pull, const QString &stationCode)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    m_database->runInDatabaseThread([&](SQLite::Database &db) {
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        applyProducts(db, pull.products, now);
        applyContainers(db, pull.containers, now);
        applyFarmers(db, pull.farmers, stationCode, now);
        setCursor(db, "products", pull.productsCursor);
        setCursor(db, "containers", pull.containersCursor);
        setCursor(db, "farmers", pull.farmersCursor);
        transaction.commit();
    });
}

} // namespace tarvola::sync
