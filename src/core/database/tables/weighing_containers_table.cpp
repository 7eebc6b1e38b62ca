/*
 * Binds WeighingContainer to "weighing_containers" and returns its CREATE statement.
 */
#include "core/database/tables/weighing_containers_table.h"

namespace tarvola::db {

TARVOLA_DEFINE_TABLE(WeighingContainer, WeighingContainersCompanion, TARVOLA_WEIGHING_CONTAINERS_COLUMNS,
                     "weighing_containers")

const char *weighingContainerCreateSql()
{
    // tare_weight is REAL NOT NULL DEFAULT 0.0, so a container stored without one gets 0.0. Unlike
    // products and farmers, this table has no is_archived column, only is_active, which the CHECK
    // keeps to 0 or 1.
    return "CREATE TABLE IF NOT EXISTS \"weighing_containers\" ("
           "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
           "\"remote_id\" TEXT NULL, "
           "\"name\" TEXT NOT NULL, "
           "\"description\" TEXT NULL, "
           "\"tare_weight\" REAL NOT NULL DEFAULT 0.0, "
           "\"is_active\" INTEGER NOT NULL DEFAULT 1 CHECK (\"is_active\" IN (0, 1)), "
           "\"sync_status\" TEXT NOT NULL DEFAULT 'pending', "
           "\"created_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
           "\"updated_at\" INTEGER NULL)";
}

} // namespace tarvola::db
