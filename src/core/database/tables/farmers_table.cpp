/*
 * Binds the Farmer row type to the SQL table "farmers" and returns its CREATE statement. Because
 * of IF NOT EXISTS, running it on a file that already has the table changes nothing, so a column
 * added here reaches only new files.
 */
#include "core/database/tables/farmers_table.h"

namespace tarvola::db {

TARVOLA_DEFINE_TABLE(Farmer, FarmersCompanion, TARVOLA_FARMERS_COLUMNS, "farmers")

const char *farmerCreateSql()
{
    // created_at defaults to Unix seconds of the insert time, and the CHECK keeps is_archived to 0
    // or 1, matching the QDateTime and bool entries.
    return "CREATE TABLE IF NOT EXISTS \"farmers\" ("
           "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
           "\"remote_id\" TEXT NULL, "
           "\"name\" TEXT NOT NULL, "
           "\"phone\" TEXT NULL, "
           "\"address\" TEXT NULL, "
           "\"sync_status\" TEXT NOT NULL DEFAULT 'pending', "
           "\"created_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
           "\"updated_at\" INTEGER NULL, "
           "\"is_archived\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_archived\" IN (0, 1)))";
}

} // namespace tarvola::db
