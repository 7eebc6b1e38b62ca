/*
 * Builds the sync tables, triggers and indexes as SQL text and runs them on an open database. It
 * also moves a file's id and revision high-water marks onto a restored copy. The trigger SQL is
 * assembled per table from its column list, so the update trigger follows the row type's columns.
 * readSyncIdentity must run on the live file before carrySyncIdentity runs on the restored one.
 * Both work through sqlite_sequence, which holds the highest AUTOINCREMENT id each table has used.
 */
#include "core/database/tables/sync_tables.h"

#include "core/database/tables/farmers_table.h"
#include "core/database/tables/weighings_table.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QStringList>

#include <cstdint>
#include <utility>

namespace tarvola::db {

namespace {

// The columns whose change is a change of the record: all but the id and the
// two columns the sender writes itself.
QString changedColumnsOf(const TableInfo &table)
{
    // For farmers, with id as the id column, the result is "name", "phone", "address",
    // "created_at", "updated_at", "is_archived".
    QStringList names;
    for (const ColumnInfo &column : table.columns) {
        const QLatin1String name(column.name);
        if (column.isId || name == QLatin1String("remote_id") || name == QLatin1String("sync_status")) {
            continue;
        }
        // Each name is double-quoted so the joined list drops straight into AFTER UPDATE OF.
        names << QStringLiteral("\"%1\"").arg(name);
    }
    return names.join(QStringLiteral(", "));
}

// The revision becomes the stored one plus 1, or 1 when the row has no entry yet; INSERT OR
// REPLACE overwrites on the (entity, local_id) key. sync_status is left out of the update
// trigger's column list, so the UPDATE here cannot fire that trigger again. A row already pending
// is not rewritten.
QString markPendingBody(const char *table, const char *entity)
{
    return QStringLiteral(" BEGIN "
                          "INSERT OR REPLACE INTO \"sync_revisions\" (\"entity\", \"local_id\", \"revision\") "
                          "VALUES ('%2', NEW.\"id\", COALESCE((SELECT \"revision\" FROM \"sync_revisions\" "
                          "WHERE \"entity\" = '%2' AND \"local_id\" = NEW.\"id\"), 0) + 1); "
                          "UPDATE \"%1\" SET \"sync_status\" = 'pending' WHERE \"id\" = NEW.\"id\" "
                          "AND \"sync_status\" <> 'pending'; "
                          "END")
        .arg(QLatin1String(table), QLatin1String(entity));
}

void createTriggers(SQLite::Database &database, const TableInfo &table, const char *entity)
{
    const QString name = QLatin1String(table.name);
    // IF NOT EXISTS keeps a trigger that is already there with its old body. A changed column list
    // reaches an existing file only if the trigger is dropped first.
    database.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_sync_insert\" AFTER INSERT ON \"%1\"%2")
                      .arg(name, markPendingBody(table.name, entity))
                      .toStdString());
    database.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_sync_update\" AFTER UPDATE OF %2 ON \"%1\"%3")
                      .arg(name, changedColumnsOf(table), markPendingBody(table.name, entity))
                      .toStdString());
    database.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1_sync_pending\" ON \"%1\" (\"id\") "
                                 "WHERE \"sync_status\" = 'pending'")
                      .arg(name)
                      .toStdString());
}

} // namespace

// The weighings and farmers tables must exist first, since CREATE TRIGGER fails on a missing
// table.
void createSyncSchema(SQLite::Database &database)
{
    database.exec("CREATE TABLE IF NOT EXISTS \"sync_revisions\" ("
                  "\"entity\" TEXT NOT NULL, \"local_id\" INTEGER NOT NULL, \"revision\" INTEGER NOT NULL, "
                  "PRIMARY KEY (\"entity\", \"local_id\")) WITHOUT ROWID");
    database.exec("CREATE TABLE IF NOT EXISTS \"sync_cursors\" ("
                  "\"name\" TEXT NOT NULL PRIMARY KEY, \"value\" INTEGER NOT NULL) WITHOUT ROWID");
    // The null pointer only selects the tableInfo overload by row type.
    createTriggers(database, tableInfo(static_cast<const Weighing *>(nullptr)), "weighing");
    createTriggers(database, tableInfo(static_cast<const Farmer *>(nullptr)), "farmer");
}

SyncIdentity readSyncIdentity(SQLite::Database &live)
{
    // Takes the larger of the sequence entry and MAX(id). Example: farmers 1 to 10 with 9 and 10
    // deleted give seq 10 and MAX(id) 8, so 10. A table never inserted into gives 0.
    const auto highestIdOf = [&live](const char *table) {
        SQLite::Statement given(live,
                                "SELECT MAX(COALESCE((SELECT \"seq\" FROM \"sqlite_sequence\" WHERE \"name\" = ?1), "
                                "0), COALESCE((SELECT MAX(\"id\") FROM \"" +
                                    std::string(table) + "\"), 0))");
        // The name is bound for the sqlite_sequence lookup but pasted into the MAX(id) subquery,
        // so only the fixed table names below are passed.
        given.bind(1, table);
        given.executeStep();
        return given.getColumn(0).getInt64();
    };
    SyncIdentity identity;
    identity.highestWeighingId = highestIdOf("weighings");
    identity.highestFarmerId = highestIdOf("farmers");
    // 0 when no revision has been kept yet.
    identity.highestRevision =
        live.execAndGet("SELECT COALESCE(MAX(\"revision\"), 0) FROM \"sync_revisions\"").getInt64();
    return identity;
}

void carrySyncIdentity(SQLite::Database &restored, const SyncIdentity &given)
{
    // The SQLiteCpp Transaction rolls back in its destructor unless commit is reached, so a throw
    // leaves restored as it was.
    SQLite::Transaction transaction(restored);
    const std::pair<const char *, std::int64_t> highestIds[] = {{"weighings", given.highestWeighingId},
                                                                {"farmers", given.highestFarmerId}};
    for (const auto &[table, highestId] : highestIds) {
        SQLite::Statement raise(restored,
                                "UPDATE \"sqlite_sequence\" SET \"seq\" = MAX(\"seq\", ?2) WHERE \"name\" = ?1");
        raise.bind(1, table);
        raise.bind(2, highestId);
        // exec counts the matched rows even when MAX leaves seq unchanged, so 0 means the restored
        // file has no sequence entry for that table. One is then added, except for a zero id,
        // which needs none. Example: restored seq 40 and given 55 give 55, so the next farmer gets
        // 56.
        if (raise.exec() == 0 && highestId > 0) {
            SQLite::Statement add(restored, "INSERT INTO \"sqlite_sequence\" (\"name\", \"seq\") VALUES (?1, ?2)");
            add.bind(1, table);
            add.bind(2, highestId);
            add.exec();
        }
    }
    // Rows written before revisions were kept count as revision 0: they get
    // an entry, so that they too go above.
    restored.exec("INSERT OR IGNORE INTO \"sync_revisions\" (\"entity\", \"local_id\", \"revision\") "
                  "SELECT 'weighing', \"id\", 0 FROM \"weighings\"");
    restored.exec("INSERT OR IGNORE INTO \"sync_revisions\" (\"entity\", \"local_id\", \"revision\") "
                  "SELECT 'farmer', \"id\", 0 FROM \"farmers\"");
    SQLite::Statement above(restored, "UPDATE \"sync_revisions\" SET \"revision\" = \"revision\" + ?1");
    // Example: highestRevision 7 adds 8. A restored revision 3 becomes 11, and a newly entered
    // row's 0 becomes 8; both are above 7.
    above.bind(1, static_cast<std::int64_t>(given.highestRevision + 1));
    above.exec();
    transaction.commit();
}

} // namespace tarvola::db
