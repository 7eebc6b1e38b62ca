#pragma once

#include "features/sync/data/pg_connection.h"

#include <QString>

#include <vector>

namespace tarvola::central {

// One step of the head office's schema: the SQL file server/migrations/
// <number>_<name>.sql.
struct Migration {
    int version;
    const char *fileName;
    const char *sql;
};

// Every step, in ascending version.
const std::vector<Migration> &migrations();

// Brings the database to the last version: each missing step runs in a
// transaction of its own with its number recorded in `schema_migrations`,
// under an advisory lock so that two runs never apply a step twice. A
// database of a later version than this program knows is refused, untouched.
// Returns the versions applied (empty when it was up to date).
// `upTo`, when given, stops after that version (a staged upgrade).
std::vector<int> initSchema(sync::PgConnection &connection, std::optional<int> upTo = std::nullopt);

// Creates the station and its login role when missing; returns the role's
// name. With `password`, the role's password is set (sent as a SCRAM hash).
QString addStation(sync::PgConnection &connection, const QString &code, const std::optional<QString> &password);

// Makes `role` (created when missing, as a login role) a member of the head
// office's group role, which reads every station's rows.
void addHeadOffice(sync::PgConnection &connection, const QString &role, const std::optional<QString> &password);

} // namespace tarvola::central
