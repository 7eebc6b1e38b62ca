/*
 * Lists the users columns as an X-macro and declares the User table from it. userCreateSql gives
 * the schema the entries must match, name for name and nullability for nullability.
 */
#pragma once

#include "core/database/table_support.h"

namespace tarvola::db {

// Table `users`.
#define TARVOLA_USERS_COLUMNS(X)                                                                                       \
    X(id, "id", qint64, false, false, 0, 0)                                                                            \
    X(remoteId, "remote_id", QString, true, false, 0, 0)                                                               \
    X(firstName, "first_name", QString, true, false, 0, 0)                                                             \
    X(lastName, "last_name", QString, true, false, 0, 0)                                                               \
    X(username, "username", QString, false, false, 0, 0)                                                               \
    X(passwordHash, "password_hash", QString, false, false, 0, 0)                                                      \
    X(role, "role", QString, false, true, 0, 0)                                                                        \
    X(isActive, "is_active", bool, false, true, 0, 0)                                                                  \
    X(companyId, "company_id", qint64, true, false, 0, 0)                                                              \
    X(syncStatus, "sync_status", QString, false, true, 0, 0)                                                           \
    X(createdAt, "created_at", QDateTime, false, true, 0, 0)                                                           \
    X(updatedAt, "updated_at", QDateTime, true, false, 0, 0)                                                           \
    X(lastLogin, "last_login", QDateTime, true, false, 0, 0)

// firstName, lastName, companyId, updatedAt and lastLogin are the nullable entries. username and
// passwordHash have neither NULL nor a default, so a row needs both set before insert. role,
// isActive, syncStatus and createdAt have SQL defaults. createSyncSchema adds no trigger to users.
TARVOLA_DECLARE_TABLE(User, UsersCompanion, TARVOLA_USERS_COLUMNS)

// CREATE TABLE IF NOT EXISTS statement of the current schema.
const char *userCreateSql();

} // namespace tarvola::db
