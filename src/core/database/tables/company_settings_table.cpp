/*
 * Defines the company_settings table from its column list and gives its creation SQL.
 */
#include "core/database/tables/company_settings_table.h"

namespace tarvola::db {

TARVOLA_DEFINE_TABLE(CompanySetting, CompanySettingsCompanion, TARVOLA_COMPANY_SETTINGS_COLUMNS, "company_settings")

const char *companySettingCreateSql()
{
    // Every text column except logo_path is NOT NULL with an empty-string default, so an insert
    // that names none of them still yields a complete row.
    return "CREATE TABLE IF NOT EXISTS \"company_settings\" ("
           "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
           "\"name\" TEXT NOT NULL DEFAULT '', "
           "\"phone\" TEXT NOT NULL DEFAULT '', "
           "\"po_box\" TEXT NOT NULL DEFAULT '', "
           "\"address\" TEXT NOT NULL DEFAULT '', "
           "\"city\" TEXT NOT NULL DEFAULT '', "
           "\"country\" TEXT NOT NULL DEFAULT '', "
           "\"email\" TEXT NOT NULL DEFAULT '', "
           "\"logo_path\" TEXT NULL, "
           "\"updated_at\" INTEGER NULL)";
}

} // namespace tarvola::db
