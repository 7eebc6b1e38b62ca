/*
 * Lists the farmers columns once as an X-macro and passes the list, with the Farmer and
 * FarmersCompanion names, to TARVOLA_DECLARE_TABLE. Each entry gives the member name, the SQL
 * column name, the C++ type and four more arguments.
 */
#pragma once

#include "core/database/table_support.h"

namespace tarvola::db {

// Table `farmers`.
#define TARVOLA_FARMERS_COLUMNS(X)                                                                                     \
    X(id, "id", qint64, false, false, 0, 0)                                                                            \
    X(remoteId, "remote_id", QString, true, false, 0, 0)                                                               \
    X(name, "name", QString, false, false, 0, 0)                                                                       \
    X(phone, "phone", QString, true, false, 0, 0)                                                                      \
    X(address, "address", QString, true, false, 0, 0)                                                                  \
    X(syncStatus, "sync_status", QString, false, true, 0, 0)                                                           \
    X(createdAt, "created_at", QDateTime, false, true, 0, 0)                                                           \
    X(updatedAt, "updated_at", QDateTime, true, false, 0, 0)                                                           \
    X(isArchived, "is_archived", bool, false, true, 0, 0)

// Against farmerCreateSql, the fourth argument is true exactly for NULL columns and the fifth for
// NOT NULL columns with a DEFAULT, such as sync_status 'pending'; keep the two in agreement.
// createSyncSchema builds the farmers update trigger from this type's tableInfo, so a new column
// here also marks a farmer pending when it changes.
TARVOLA_DECLARE_TABLE(Farmer, FarmersCompanion, TARVOLA_FARMERS_COLUMNS)

// CREATE TABLE IF NOT EXISTS statement of the current schema.
const char *farmerCreateSql();

} // namespace tarvola::db
