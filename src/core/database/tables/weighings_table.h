/*
 * Declares the binding of the `weighings` table through one X-macro column list and declares the
 * statement that creates the table. Each entry gives the member name, the SQL column name, the C++
 * type and four more arguments. The first flag is true exactly for the columns weighings_table.cpp
 * declares NULL. The second is true exactly for status, sync_status and created_at, the three
 * columns with a DEFAULT. The last two numbers are 0 in every entry. Date columns are INTEGER
 * seconds since 1970 in SQL and QDateTime here. Adding or renaming a column means changing both
 * this list and weighingCreateSql.
 */
#pragma once

#include "core/database/table_support.h"

namespace tarvola::db {

// Table `weighings`.
#define TARVOLA_WEIGHINGS_COLUMNS(X)                                                                                   \
    X(id, "id", qint64, false, false, 0, 0)                                                                            \
    X(remoteId, "remote_id", QString, true, false, 0, 0)                                                               \
    X(weighingCode, "weighing_code", QString, false, false, 0, 0)                                                      \
    X(weighingDate1, "weighing_date1", QDateTime, true, false, 0, 0)                                                   \
    X(weight1, "weight1", double, true, false, 0, 0)                                                                   \
    X(weighingDate2, "weighing_date2", QDateTime, true, false, 0, 0)                                                   \
    X(weight2, "weight2", double, true, false, 0, 0)                                                                   \
    X(netWeight, "net_weight", double, true, false, 0, 0)                                                              \
    X(refraction, "refraction", double, true, false, 0, 0)                                                             \
    X(refractedWeight, "refracted_weight", double, true, false, 0, 0)                                                  \
    X(movement, "movement", QString, true, false, 0, 0)                                                                \
    X(origin, "origin", QString, true, false, 0, 0)                                                                    \
    X(representative, "representative", QString, true, false, 0, 0)                                                    \
    X(transporter, "transporter", QString, true, false, 0, 0)                                                          \
    X(container, "container", QString, true, false, 0, 0)                                                              \
    X(licensePlate, "license_plate", QString, true, false, 0, 0)                                                       \
    X(documentReference, "document_reference", QString, true, false, 0, 0)                                             \
    X(farmerId, "farmer_id", qint64, true, false, 0, 0)                                                                \
    X(userId, "user_id", qint64, true, false, 0, 0)                                                                    \
    X(productId, "product_id", qint64, true, false, 0, 0)                                                              \
    X(productPrice, "product_price", double, true, false, 0, 0)                                                        \
    X(status, "status", QString, false, true, 0, 0)                                                                    \
    X(cancellationReason, "cancellation_reason", QString, true, false, 0, 0)                                           \
    X(customFields, "custom_fields", QString, true, false, 0, 0)                                                       \
    X(syncStatus, "sync_status", QString, false, true, 0, 0)                                                           \
    X(createdAt, "created_at", QDateTime, false, true, 0, 0)                                                           \
    X(updatedAt, "updated_at", QDateTime, true, false, 0, 0)                                                           \
    X(cancelledBy, "cancelled_by", qint64, true, false, 0, 0)                                                          \
    X(cancelledAt, "cancelled_at", QDateTime, true, false, 0, 0)                                                       \
    X(ticketIssuedAt, "ticket_issued_at", QDateTime, true, false, 0, 0)

// The same type name, companion name and column list are passed to TARVOLA_DEFINE_TABLE in
// weighings_table.cpp, so the three must stay in step.
TARVOLA_DECLARE_TABLE(Weighing, WeighingsCompanion, TARVOLA_WEIGHINGS_COLUMNS)

// CREATE TABLE IF NOT EXISTS statement of the current schema.
const char *weighingCreateSql();

} // namespace tarvola::db
