/*
 * Defines the `weighings` table binding and the SQL that creates the table; the binding reads the
 * column list in weighings_table.h, and that list must name the same columns as this statement.
 */
#include "core/database/tables/weighings_table.h"

namespace tarvola::db {

// Receives the same type, companion and column list as the TARVOLA_DECLARE_TABLE call in the
// header, plus the table's name in SQL.
TARVOLA_DEFINE_TABLE(Weighing, WeighingsCompanion, TARVOLA_WEIGHINGS_COLUMNS, "weighings")

const char *weighingCreateSql()
{
    // IF NOT EXISTS leaves an existing table untouched, so a changed column here does not alter a
    // database that already has the table. weighing_code is UNIQUE, so an insert with a repeated
    // code fails. created_at defaults to whole seconds since 1970. status defaults to
    // 'in_progress', which the reports count as in progress, as they do any text other than
    // 'completed' or 'cancelled'.
    return "CREATE TABLE IF NOT EXISTS \"weighings\" ("
           "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
           "\"remote_id\" TEXT NULL, "
           "\"weighing_code\" TEXT NOT NULL UNIQUE, "
           "\"weighing_date1\" INTEGER NULL, "
           "\"weight1\" REAL NULL, "
           "\"weighing_date2\" INTEGER NULL, "
           "\"weight2\" REAL NULL, "
           "\"net_weight\" REAL NULL, "
           "\"refraction\" REAL NULL, "
           "\"refracted_weight\" REAL NULL, "
           "\"movement\" TEXT NULL, "
           "\"origin\" TEXT NULL, "
           "\"representative\" TEXT NULL, "
           "\"transporter\" TEXT NULL, "
           "\"container\" TEXT NULL, "
           "\"license_plate\" TEXT NULL, "
           "\"document_reference\" TEXT NULL, "
           "\"farmer_id\" INTEGER NULL REFERENCES farmers (id), "
           "\"user_id\" INTEGER NULL REFERENCES users (id), "
           "\"product_id\" INTEGER NULL REFERENCES products (id), "
           "\"product_price\" REAL NULL, "
           "\"status\" TEXT NOT NULL DEFAULT 'in_progress', "
           "\"cancellation_reason\" TEXT NULL, "
           "\"custom_fields\" TEXT NULL, "
           "\"sync_status\" TEXT NOT NULL DEFAULT 'pending', "
           "\"created_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
           "\"updated_at\" INTEGER NULL, "
           "\"cancelled_by\" INTEGER NULL REFERENCES users (id), "
           "\"cancelled_at\" INTEGER NULL, "
           "\"ticket_issued_at\" INTEGER NULL)";
}

} // namespace tarvola::db
