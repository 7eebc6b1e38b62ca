/*
 * Binds the Product row type to the SQL table "products" and returns its CREATE statement.
 * createSyncSchema adds no trigger to products, so sync_status becomes 'pending' only through its
 * DEFAULT at insert.
 */
#include "core/database/tables/products_table.h"

namespace tarvola::db {

TARVOLA_DEFINE_TABLE(Product, ProductsCompanion, TARVOLA_PRODUCTS_COLUMNS, "products")

const char *productCreateSql()
{
    // unit_price may be NULL. is_active starts at 1 and is_archived at 0, both held to 0 or 1 by
    // CHECK, and unit defaults to 'kg'.
    return "CREATE TABLE IF NOT EXISTS \"products\" ("
           "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
           "\"remote_id\" TEXT NULL, "
           "\"name\" TEXT NOT NULL, "
           "\"code\" TEXT NULL, "
           "\"unit_price\" REAL NULL, "
           "\"unit\" TEXT NOT NULL DEFAULT 'kg', "
           "\"is_active\" INTEGER NOT NULL DEFAULT 1 CHECK (\"is_active\" IN (0, 1)), "
           "\"sync_status\" TEXT NOT NULL DEFAULT 'pending', "
           "\"created_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
           "\"updated_at\" INTEGER NULL, "
           "\"is_archived\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_archived\" IN (0, 1)))";
}

} // namespace tarvola::db
