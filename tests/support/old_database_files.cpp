#include "support/old_database_files.h"

#include "core/database/schema.h"
#include "core/database/tables/sync_tables.h"
#include "core/database/tables/weighing_form_fields_table.h"
#include "core/database/tables/weighing_totals.h"

#include <SQLiteCpp/Database.h>

#include <string>

namespace tarvola::testing {

void buildOldFile(const QString &path, int version, bool withWeighings)
{
    // OPEN_CREATE makes the file when missing. The statements carry no IF NOT EXISTS, and
    // SQLiteCpp's exec throws on error, so the path should not already hold these tables.
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Version 7: farmers and products are archived rather than deleted.
    const std::string kArchived = ", is_archived INTEGER NOT NULL DEFAULT 0 CHECK (\"is_archived\" IN (0, 1))";
    // Every table's created_at defaults to the current Unix time in seconds.
    const std::string created =
        "\"created_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))";
    raw.exec("CREATE TABLE companies (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, remote_id TEXT, company_name TEXT "
             "NOT NULL, "
             "manager_last_name TEXT, manager_first_name TEXT, phone TEXT NOT NULL UNIQUE, email TEXT, address TEXT, "
             "subscription_active INTEGER NOT NULL DEFAULT 1, sync_status TEXT NOT NULL DEFAULT 'pending', " +
             created + ", updated_at INTEGER)");
    // role exists from version 5. Before that, only is_admin sets an administrator apart.
    raw.exec(std::string(
                 "CREATE TABLE users (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, remote_id TEXT, first_name TEXT, "
                 "last_name TEXT, username TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL, ") +
             (version >= 5 ? "role TEXT NOT NULL DEFAULT 'operator', " : "") +
             "is_admin INTEGER NOT NULL DEFAULT 0, is_active INTEGER NOT NULL DEFAULT 1, company_id INTEGER, "
             "sync_status TEXT NOT NULL DEFAULT 'pending', " +
             created + ", updated_at INTEGER, last_login INTEGER)");
    // Before version 2, a farmer has a nullable first and last name. From version 2, there is one
    // required name column. is_archived comes with version 7.
    raw.exec(std::string("CREATE TABLE farmers (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, remote_id TEXT, ") +
             (version < 2 ? "first_name TEXT, last_name TEXT, " : "name TEXT NOT NULL, ") +
             "phone TEXT, address TEXT, sync_status TEXT NOT NULL DEFAULT 'pending', " + created +
             ", updated_at INTEGER" + (version >= 7 ? kArchived : "") + ")");
    raw.exec("CREATE TABLE products (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, remote_id TEXT, name TEXT NOT "
             "NULL, code TEXT, "
             "unit_price REAL, unit TEXT NOT NULL DEFAULT 'kg', is_active INTEGER NOT NULL DEFAULT 1, "
             "sync_status TEXT NOT NULL DEFAULT 'pending', " +
             created + ", updated_at INTEGER" + (version >= 7 ? kArchived : "") + ")");
    if (withWeighings) {
        // Columns gated by version: custom_fields from 6, cancelled_by and cancelled_at from 7,
        // ticket_issued_at from 11. For example, version 6 has custom_fields but neither
        // cancellation column.
        raw.exec(
            "CREATE TABLE weighings (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, remote_id TEXT, weighing_code TEXT "
            "NOT NULL UNIQUE, "
            "weighing_date1 INTEGER, weight1 REAL, weighing_date2 INTEGER, weight2 REAL, net_weight REAL, refraction "
            "REAL, "
            "refracted_weight REAL, movement TEXT, origin TEXT, representative TEXT, transporter TEXT, container TEXT, "
            "license_plate TEXT, document_reference TEXT, farmer_id INTEGER, user_id INTEGER, product_id INTEGER, "
            "product_price REAL, status TEXT NOT NULL DEFAULT 'in_progress', cancellation_reason TEXT, " +
            std::string(version >= 6 ? "custom_fields TEXT, " : "") + "sync_status TEXT NOT NULL DEFAULT 'pending', " +
            created + ", updated_at INTEGER" +
            (version >= 7 ? ", cancelled_by INTEGER NULL REFERENCES users (id), cancelled_at INTEGER NULL" : "") +
            (version >= 11 ? ", ticket_issued_at INTEGER NULL" : "") + ")");
    }
    if (version >= 6) {
        // Its definition has not changed since.
        raw.exec(db::weighingFormFieldCreateSql());
    }
    // weighing_containers exists only from version 3.
    if (version >= 3) {
        raw.exec("CREATE TABLE weighing_containers (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, remote_id TEXT, "
                 "name TEXT NOT NULL, "
                 "description TEXT, tare_weight REAL NOT NULL DEFAULT 0.0, is_active INTEGER NOT NULL DEFAULT 1, "
                 "sync_status TEXT NOT NULL DEFAULT 'pending', " +
                 created + ", updated_at INTEGER)");
    }
    raw.exec(
        "CREATE TABLE company_settings (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL DEFAULT '', "
        "phone TEXT NOT NULL DEFAULT '', po_box TEXT NOT NULL DEFAULT '', address TEXT NOT NULL DEFAULT '', "
        "city TEXT NOT NULL DEFAULT '', country TEXT NOT NULL DEFAULT '', email TEXT NOT NULL DEFAULT '', "
        "logo_path TEXT, updated_at INTEGER)");
    // The output_* columns exist from version 4 and frame_format from version 8. For version 5,
    // the row has the output columns but no frame_format.
    raw.exec(std::string("CREATE TABLE serial_port_settings (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, port_name "
                         "TEXT NOT NULL DEFAULT '', "
                         "baud_rate INTEGER NOT NULL DEFAULT 9600, data_bits INTEGER NOT NULL DEFAULT 8, "
                         "parity TEXT NOT NULL DEFAULT 'none', stop_bits INTEGER NOT NULL DEFAULT 1, "
                         "is_active INTEGER NOT NULL DEFAULT 0") +
             (version >= 4
                  ? ", output_type TEXT NOT NULL DEFAULT 'screen', output_port_name TEXT NOT NULL DEFAULT '', "
                    "output_baud_rate INTEGER NOT NULL DEFAULT 9600, output_data_bits INTEGER NOT NULL DEFAULT 8, "
                    "output_parity TEXT NOT NULL DEFAULT 'none', output_stop_bits INTEGER NOT NULL DEFAULT 1"
                  : "") +
             ", updated_at INTEGER" + (version >= 8 ? ", frame_format TEXT NOT NULL DEFAULT 'auto'" : "") + ")");
    // Non-default port and baud values, so a migration that rebuilds this table can be checked for
    // keeping them.
    raw.exec("INSERT INTO serial_port_settings (port_name, baud_rate) VALUES ('COM3', 4800)");
    if (version < 2) {
        // The three rows cover both names set, only a first name, and neither name.
        raw.exec("INSERT INTO farmers (first_name, last_name) VALUES ('Jean', 'Dupont'), ('Awa', NULL), (NULL, NULL)");
    } else {
        raw.exec("INSERT INTO farmers (name) VALUES ('Jean Dupont')");
    }
    if (version >= 5) {
        // From version 5 the role column is filled too. Before that, only is_admin marks 'boss' as
        // the administrator.
        raw.exec("INSERT INTO users (username, password_hash, is_admin, role) VALUES ('boss', 'h', 1, 'superAdmin'), "
                 "('op', 'h', 0, 'operator')");
    } else {
        raw.exec("INSERT INTO users (username, password_hash, is_admin) VALUES ('boss', 'h', 1), ('op', 'h', 0)");
    }
    if (withWeighings) {
        // A single weighing with only its code and first weight; every other column takes its
        // default or NULL.
        raw.exec("INSERT INTO weighings (weighing_code, weight1) VALUES ('20230101-0001', 1200.5)");
    }
    if (version >= 9) {
        // The sync tables appear from version 9.
        db::createSyncSchema(raw);
    }
    // The reporting indexes are built on the weighings table, so they are skipped when it is
    // missing.
    if (version >= 10 && withWeighings) {
        for (const char *sql : db::reportingIndexesSql()) {
            raw.exec(sql);
        }
        // Until version 13 a product's weighings were indexed by user only.
        raw.exec("DROP INDEX \"weighings_product\"");
        // The index keeps its name but gets the older column list, so the file matches what
        // versions 10 to 12 left.
        raw.exec("CREATE INDEX \"weighings_product\" ON \"weighings\" (\"product_id\", \"user_id\")");
    }
    // Running totals come from version 12 and need the weighings table.
    if (version >= 12 && withWeighings) {
        db::createWeighingTotals(raw);
    }
    raw.exec("PRAGMA user_version = " + std::to_string(version));
}

} // namespace tarvola::testing
