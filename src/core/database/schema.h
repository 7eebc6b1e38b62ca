#pragma once

namespace SQLite {
class Database;
}

namespace tarvola::db {

inline constexpr int kSchemaVersion = 6;

// Creates the nine tables of the current schema, in schema order.
void createSchema(SQLite::Database &database);

// Brings a file written at `fromVersion` (1..5) to the current schema, one
// step per version, each statement in turn. A version above the current one
// runs no step.
void upgradeSchema(SQLite::Database &database, int fromVersion);

// Opens the schema for use: reads `user_version`, creates or upgrades, and
// writes the current version. All of it runs in one IMMEDIATE transaction,
// so a failure at any step rolls the file back to exactly what it was (SQLite
// DDL is transactional) and the next start can try again. A file already at
// the current version is not written. A read-only file fails here with the
// engine's own text, since the transaction asks for the write lock.
void prepareSchema(SQLite::Database &database);

} // namespace tarvola::db
