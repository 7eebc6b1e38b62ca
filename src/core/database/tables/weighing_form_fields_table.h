/*
 * Lists the weighing form field columns as an X-macro and declares the WeighingFormField table
 * from it; weighingFormFieldCreateSql gives the matching schema.
 */
#pragma once

#include "core/database/table_support.h"

namespace tarvola::db {

// Table `weighing_form_fields`.
#define TARVOLA_WEIGHING_FORM_FIELDS_COLUMNS(X)                                                                        \
    X(id, "id", qint64, false, false, 0, 0)                                                                            \
    X(fieldName, "field_name", QString, false, false, 1, 100)                                                          \
    X(label, "label", QString, false, false, 1, 100)                                                                   \
    X(isVisible, "is_visible", bool, false, true, 0, 0)                                                                \
    X(isRequired, "is_required", bool, false, true, 0, 0)                                                              \
    X(fieldType, "field_type", QString, false, true, 1, 20)                                                            \
    X(options, "options", QString, true, false, 0, 0)                                                                  \
    X(displayOrder, "display_order", qint64, false, true, 0, 0)                                                        \
    X(remoteId, "remote_id", QString, true, false, 0, 0)                                                               \
    X(syncStatus, "sync_status", QString, false, true, 0, 0)                                                           \
    X(createdAt, "created_at", QDateTime, false, true, 0, 0)                                                           \
    X(updatedAt, "updated_at", QDateTime, true, false, 0, 0)

// fieldName, label and fieldType are the only entries in these tables whose last two arguments are
// not 0, 0: they carry 1, 100 and 1, 20. As elsewhere, the fourth argument is true for the NULL
// columns options, remoteId and updatedAt, and the fifth for columns with SQL defaults.
TARVOLA_DECLARE_TABLE(WeighingFormField, WeighingFormFieldsCompanion, TARVOLA_WEIGHING_FORM_FIELDS_COLUMNS)

// CREATE TABLE IF NOT EXISTS statement of the current schema.
const char *weighingFormFieldCreateSql();

} // namespace tarvola::db
