/*
 * Describes the companies table once, as an X-macro column list. Each entry gives the field, SQL
 * name, C++ type, nullable flag, SQL-default flag and length bounds, where 0 means no rule. The
 * row record, companion and metadata are all generated from this list.
 */
#pragma once

#include "core/database/table_support.h"

namespace tarvola::db {

// Table `companies`.
#define TARVOLA_COMPANIES_COLUMNS(X)                                                                                   \
    X(id, "id", qint64, false, false, 0, 0)                                                                            \
    X(remoteId, "remote_id", QString, true, false, 0, 0)                                                               \
    X(companyName, "company_name", QString, false, false, 0, 0)                                                        \
    X(managerLastName, "manager_last_name", QString, true, false, 0, 0)                                                \
    X(managerFirstName, "manager_first_name", QString, true, false, 0, 0)                                              \
    X(phone, "phone", QString, false, false, 0, 0)                                                                     \
    X(email, "email", QString, true, false, 0, 0)                                                                      \
    X(address, "address", QString, true, false, 0, 0)                                                                  \
    X(subscriptionActive, "subscription_active", bool, false, true, 0, 0)                                              \
    X(syncStatus, "sync_status", QString, false, true, 0, 0)                                                           \
    X(createdAt, "created_at", QDateTime, false, true, 0, 0)                                                           \
    X(updatedAt, "updated_at", QDateTime, true, false, 0, 0)

// Expands to CompanyRow (optional fields for nullable columns), CompaniesCompanion (one Value per
// column) and the three conversion declarations. By isRequired, an insert must supply company_name
// and phone. id, columns with defaults such as subscription_active, and nullable columns may stay
// absent.
TARVOLA_DECLARE_TABLE(CompanyRow, CompaniesCompanion, TARVOLA_COMPANIES_COLUMNS)

// CREATE TABLE IF NOT EXISTS statement of the current schema.
const char *companyRowCreateSql();

} // namespace tarvola::db
