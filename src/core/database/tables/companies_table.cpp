/*
 * Defines the companies table: its metadata, row reader and partial-row writer come from the
 * column list, and its creation SQL matches that list's nullability and defaults.
 */
#include "core/database/tables/companies_table.h"

namespace tarvola::db {

TARVOLA_DEFINE_TABLE(CompanyRow, CompaniesCompanion, TARVOLA_COMPANIES_COLUMNS, "companies")

const char *companyRowCreateSql()
{
    // The UNIQUE on phone is the constraint duplicateText words as a phone number already taken.
    // created_at defaults to whole epoch seconds, the form fromEpochSeconds reads back.
    return "CREATE TABLE IF NOT EXISTS \"companies\" ("
           "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
           "\"remote_id\" TEXT NULL, "
           "\"company_name\" TEXT NOT NULL, "
           "\"manager_last_name\" TEXT NULL, "
           "\"manager_first_name\" TEXT NULL, "
           "\"phone\" TEXT NOT NULL UNIQUE, "
           "\"email\" TEXT NULL, "
           "\"address\" TEXT NULL, "
           "\"subscription_active\" INTEGER NOT NULL DEFAULT 1 CHECK (\"subscription_active\" IN (0, 1)), "
           "\"sync_status\" TEXT NOT NULL DEFAULT 'pending', "
           "\"created_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
           "\"updated_at\" INTEGER NULL)";
}

} // namespace tarvola::db
