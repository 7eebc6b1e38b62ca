/*
 * Lists the weighing container columns as an X-macro and declares the WeighingContainer table from
 * it, with weighingContainerCreateSql as the schema the entries follow.
 */
#pragma once

#include "core/database/table_support.h"

namespace tarvola::db {

// Table `weighing_containers`.
#define TARVOLA_WEIGHING_CONTAINERS_COLUMNS(X)                                                                         \
    X(id, "id", qint64, false, false, 0, 0)                                                                            \
    X(remoteId, "remote_id", QString, true, false, 0, 0)                                                               \
    X(name, "name", QString, false, false, 0, 0)                                                                       \
    X(description, "description", QString, true, false, 0, 0)                                                          \
    X(tareWeight, "tare_weight", double, false, true, 0, 0)                                                            \
    X(isActive, "is_active", bool, false, true, 0, 0)                                                                  \
    X(syncStatus, "sync_status", QString, false, true, 0, 0)                                                           \
    X(createdAt, "created_at", QDateTime, false, true, 0, 0)                                                           \
    X(updatedAt, "updated_at", QDateTime, true, false, 0, 0)

// tareWeight is a non-null double with a default. description and remoteId are the nullable text
// entries. createdAt is a QDateTime stored as Unix seconds, with the fifth argument true for its
// SQL default.
TARVOLA_DECLARE_TABLE(WeighingContainer, WeighingContainersCompanion, TARVOLA_WEIGHING_CONTAINERS_COLUMNS)

// CREATE TABLE IF NOT EXISTS statement of the current schema.
const char *weighingContainerCreateSql();

} // namespace tarvola::db
