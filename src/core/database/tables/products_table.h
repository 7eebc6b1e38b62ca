/*
 * Lists the products columns as an X-macro of member, SQL name, C++ type and four more arguments,
 * and declares the Product table from it. productCreateSql supplies the matching schema.
 */
#pragma once

#include "core/database/table_support.h"

namespace tarvola::db {

// Table `products`.
#define TARVOLA_PRODUCTS_COLUMNS(X)                                                                                    \
    X(id, "id", qint64, false, false, 0, 0)                                                                            \
    X(remoteId, "remote_id", QString, true, false, 0, 0)                                                               \
    X(name, "name", QString, false, false, 0, 0)                                                                       \
    X(code, "code", QString, true, false, 0, 0)                                                                        \
    X(unitPrice, "unit_price", double, true, false, 0, 0)                                                              \
    X(unit, "unit", QString, false, true, 0, 0)                                                                        \
    X(isActive, "is_active", bool, false, true, 0, 0)                                                                  \
    X(syncStatus, "sync_status", QString, false, true, 0, 0)                                                           \
    X(createdAt, "created_at", QDateTime, false, true, 0, 0)                                                           \
    X(updatedAt, "updated_at", QDateTime, true, false, 0, 0)                                                           \
    X(isArchived, "is_archived", bool, false, true, 0, 0)

// Each entry follows productCreateSql: REAL maps to double, the 0/1 INTEGER columns to bool, and
// the Unix-second columns to QDateTime. unitPrice is the only nullable number. unit, isActive,
// syncStatus, createdAt and isArchived have SQL defaults, which is where the fifth argument is
// true.
TARVOLA_DECLARE_TABLE(Product, ProductsCompanion, TARVOLA_PRODUCTS_COLUMNS)

// CREATE TABLE IF NOT EXISTS statement of the current schema.
const char *productCreateSql();

} // namespace tarvola::db
