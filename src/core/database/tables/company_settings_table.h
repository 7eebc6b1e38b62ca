/*
 * Declares the columns of the company settings table as an X-macro and hands them, with the
 * CompanySetting and CompanySettingsCompanion names, to TARVOLA_DECLARE_TABLE.
 * companySettingCreateSql gives the matching CREATE statement. Unlike farmers, products or users,
 * this table has no remote_id, sync_status or created_at entry.
 */
#pragma once

#include "core/database/table_support.h"

namespace tarvola::db {

// Table `company_settings`.
#define TARVOLA_COMPANY_SETTINGS_COLUMNS(X)                                                                            \
    X(id, "id", qint64, false, false, 0, 0)                                                                            \
    X(name, "name", QString, false, true, 0, 0)                                                                        \
    X(phone, "phone", QString, false, true, 0, 0)                                                                      \
    X(poBox, "po_box", QString, false, true, 0, 0)                                                                     \
    X(address, "address", QString, false, true, 0, 0)                                                                  \
    X(city, "city", QString, false, true, 0, 0)                                                                        \
    X(country, "country", QString, false, true, 0, 0)                                                                  \
    X(email, "email", QString, false, true, 0, 0)                                                                      \
    X(logoPath, "logo_path", QString, true, false, 0, 0)                                                               \
    X(updatedAt, "updated_at", QDateTime, true, false, 0, 0)

// In the tables whose CREATE statement appears here, the fourth argument is true exactly for NULL
// columns, and the fifth for NOT NULL columns with a DEFAULT. Here only logo_path and updated_at
// have the fourth argument true.
TARVOLA_DECLARE_TABLE(CompanySetting, CompanySettingsCompanion, TARVOLA_COMPANY_SETTINGS_COLUMNS)

// CREATE TABLE IF NOT EXISTS statement of the current schema.
const char *companySettingCreateSql();

} // namespace tarvola::db
