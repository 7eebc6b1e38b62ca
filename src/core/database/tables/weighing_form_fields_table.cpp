/*
 * Binds WeighingFormField to "weighing_form_fields" and returns its CREATE statement.
 */
#include "core/database/tables/weighing_form_fields_table.h"

namespace tarvola::db {

TARVOLA_DEFINE_TABLE(WeighingFormField, WeighingFormFieldsCompanion, TARVOLA_WEIGHING_FORM_FIELDS_COLUMNS,
                     "weighing_form_fields")

const char *weighingFormFieldCreateSql()
{
    // is_visible starts at 1 and is_required at 0, both held to 0 or 1. field_type defaults to
    // 'text' and options may be NULL. display_order defaults to 0, so fields inserted without an
    // order all share that value.
    return "CREATE TABLE IF NOT EXISTS \"weighing_form_fields\" ("
           "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
           "\"field_name\" TEXT NOT NULL, "
           "\"label\" TEXT NOT NULL, "
           "\"is_visible\" INTEGER NOT NULL DEFAULT 1 CHECK (\"is_visible\" IN (0, 1)), "
           "\"is_required\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_required\" IN (0, 1)), "
           "\"field_type\" TEXT NOT NULL DEFAULT 'text', "
           "\"options\" TEXT NULL, "
           "\"display_order\" INTEGER NOT NULL DEFAULT 0, "
           "\"remote_id\" TEXT NULL, "
           "\"sync_status\" TEXT NOT NULL DEFAULT 'pending', "
           "\"created_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
           "\"updated_at\" INTEGER NULL)";
}

} // namespace tarvola::db
