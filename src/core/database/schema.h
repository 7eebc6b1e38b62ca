#pragma once

#include <QStringList>

#include <initializer_list>
#include <stdexcept>

namespace SQLite {
class Database;
}

namespace tarvola::db {

inline constexpr int kSchemaVersion = 13;

// A database file written by a later version of the program (its
// `user_version` is above kSchemaVersion). Nothing of the file is read beyond
// its version and nothing is written to it: its own upgrades would otherwise
// run against a schema they did not make. The message is for the user.
class NewerSchemaError : public std::runtime_error {
public:
    explicit NewerSchemaError(int fileVersion);
    int fileVersion() const { return m_fileVersion; }

private:
    int m_fileVersion;
};

// The file's `user_version`.
int schemaVersionOf(SQLite::Database &database);

// Throws NewerSchemaError when the file's version is above the one this
// program knows; returns the version otherwise. Reads only.
int refuseNewerSchema(SQLite::Database &database);

// Creates the nine tables of the current schema, in schema order, the
// indexes of the reporting queries and the running totals of the weighings
// (see tables/weighing_totals.h).
void createSchema(SQLite::Database &database);

// The indexes that the reporting queries (figures, the weighings list, the
// exports) read instead of the whole table; each "CREATE INDEX IF NOT
// EXISTS". Every index ends with columns the queries read, so they are
// answered from the index alone where they can be.
const std::initializer_list<const char *> &reportingIndexesSql();

// Brings a file written at `fromVersion` (1 to kSchemaVersion - 1) to the current schema, one
// step per version, each statement in turn.
void upgradeSchema(SQLite::Database &database, int fromVersion);

// What differs between the tables of `database` and the tables this program
// describes (its row records): a table missing, a column missing, a column
// of another type. Columns the program no longer reads (users.is_admin,
// left by an upgrade) are allowed. Empty when the file holds every table and
// column the program reads and writes. Each difference is a French phrase:
// "table « users » absente", "colonne « users.password_hash » absente".
QStringList describedSchemaDifferences(SQLite::Database &database);

// Opens the schema for use. A file at the current version is only read (no
// lock beyond reading is taken, so opening never waits for a writer that
// holds the file). A file of a later version is refused (NewerSchemaError)
// and left as it is. Otherwise the creation or the upgrade and the writing of
// the current version run in one IMMEDIATE transaction, so a failure at any
// step rolls the file back to exactly what it was (SQLite DDL is
// transactional) and the next start can try again; the version is read
// again inside that transaction, since another program may have brought the
// file up to date meanwhile.
void prepareSchema(SQLite::Database &database);

} // namespace tarvola::db
