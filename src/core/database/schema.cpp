#include "core/database/schema.h"

#include "core/database/tables/companies_table.h"
#include "core/database/tables/company_settings_table.h"
#include "core/database/tables/farmers_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/serial_port_settings_table.h"
#include "core/database/tables/sync_tables.h"
#include "core/database/tables/users_table.h"
#include "core/database/tables/weighing_containers_table.h"
#include "core/database/tables/weighing_form_fields_table.h"
#include "core/database/tables/weighing_totals.h"
#include "core/database/tables/weighings_table.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QHash>

#include <QString>

#include <string>

namespace tarvola::db {

void createSchema(SQLite::Database &database)
{
    database.exec(companyRowCreateSql());
    database.exec(userCreateSql());
    database.exec(farmerCreateSql());
    database.exec(productCreateSql());
    database.exec(weighingCreateSql());
    database.exec(weighingContainerCreateSql());
    database.exec(companySettingCreateSql());
    database.exec(serialPortSettingCreateSql());
    database.exec(weighingFormFieldCreateSql());
    createSyncSchema(database);
    for (const char *sql : reportingIndexesSql()) {
        database.exec(sql);
    }
    createWeighingTotals(database);
    createWeighingDayTotals(database);
}

const std::initializer_list<const char *> &reportingIndexesSql()
{
    // The list reads newest first with equal dates in id order: an index
    // scanned backwards gives "date DESC, id ASC" when it stores "date, id
    // DESC". Status comes first where the query fixes it, the user last, so
    // an operator's figures read the same entries and skip the others'.
    static const std::initializer_list<const char *> indexes{
        // periods, totals, the chart, the refraction average, the last
        // completed weighings
        "CREATE INDEX IF NOT EXISTS \"weighings_status_date2\" ON \"weighings\" "
        "(\"status\", \"weighing_date2\", \"net_weight\", \"refraction\", \"user_id\")",
        // the weighings in progress (few, whatever the size of the table),
        // newest first weighing first; the condition is the one the queries
        // write, which the engine needs to see to use the index
        "CREATE INDEX IF NOT EXISTS \"weighings_pending\" ON \"weighings\" (\"weighing_date1\", \"user_id\", "
        "\"status\") "
        "WHERE \"status\" NOT IN ('completed', 'cancelled')",
        // the product and farmer rankings, read in id order with no sort
        "CREATE INDEX IF NOT EXISTS \"weighings_status_product\" ON \"weighings\" "
        "(\"status\", \"product_id\", \"net_weight\", \"user_id\")",
        "CREATE INDEX IF NOT EXISTS \"weighings_status_farmer\" ON \"weighings\" "
        "(\"status\", \"farmer_id\", \"net_weight\", \"user_id\")",
        // the weighings of one product or farmer: the drop-downs' names and
        // the filters on them; a product's by reference date, with what the
        // list's result line reads (a product holds many weighings: one
        // product over a month reads that month's entries, not the
        // product's whole history)
        "CREATE INDEX IF NOT EXISTS \"weighings_product\" ON \"weighings\" (\"product_id\", "
        "COALESCE(\"weighing_date2\", \"weighing_date1\"), \"status\", \"net_weight\", \"user_id\")",
        "CREATE INDEX IF NOT EXISTS \"weighings_farmer\" ON \"weighings\" (\"farmer_id\", \"user_id\")",
        // the weighings list: its order (the reference date, newest first,
        // undated last) and every column its filters and its result line
        // read, the dates too, without which the engine does not answer
        // from the index alone
        "CREATE INDEX IF NOT EXISTS \"weighings_reference_date\" ON \"weighings\" "
        "(COALESCE(\"weighing_date2\", \"weighing_date1\"), \"id\" DESC, \"status\", \"net_weight\", "
        "\"user_id\", \"farmer_id\", \"product_id\", \"weighing_date2\", \"weighing_date1\")",
    };
    return indexes;
}

void upgradeSchema(SQLite::Database &database, int fromVersion)
{
    if (fromVersion < 2) {
        database.exec("ALTER TABLE farmers ADD COLUMN name TEXT NOT NULL DEFAULT ''");
        database.exec("UPDATE farmers SET name = COALESCE(first_name, '') || ' ' || COALESCE(last_name, '')");
        database.exec("ALTER TABLE farmers DROP COLUMN first_name");
        database.exec("ALTER TABLE farmers DROP COLUMN last_name");
    }
    if (fromVersion < 3) {
        database.exec(weighingContainerCreateSql());
    }
    if (fromVersion < 4) {
        database.exec("ALTER TABLE serial_port_settings ADD COLUMN output_type TEXT NOT NULL DEFAULT 'screen'");
        database.exec("ALTER TABLE serial_port_settings ADD COLUMN output_port_name TEXT NOT NULL DEFAULT ''");
        database.exec("ALTER TABLE serial_port_settings ADD COLUMN output_baud_rate INTEGER NOT NULL DEFAULT 9600");
        database.exec("ALTER TABLE serial_port_settings ADD COLUMN output_data_bits INTEGER NOT NULL DEFAULT 8");
        database.exec("ALTER TABLE serial_port_settings ADD COLUMN output_parity TEXT NOT NULL DEFAULT 'none'");
        database.exec("ALTER TABLE serial_port_settings ADD COLUMN output_stop_bits INTEGER NOT NULL DEFAULT 1");
    }
    if (fromVersion < 5) {
        database.exec("ALTER TABLE users ADD COLUMN role TEXT NOT NULL DEFAULT 'operator'");
        database.exec("UPDATE users SET role = 'admin' WHERE is_admin = 1");
    }
    if (fromVersion < 6) {
        database.exec(weighingFormFieldCreateSql());
        database.exec("ALTER TABLE weighings ADD COLUMN custom_fields TEXT");
    }
    if (fromVersion < 7) {
        // Farmers and products used by weighings are archived, not deleted;
        // a voided weighing records who voided it and when.
        database.exec("ALTER TABLE farmers ADD COLUMN is_archived INTEGER NOT NULL DEFAULT 0 "
                      "CHECK (\"is_archived\" IN (0, 1))");
        database.exec("ALTER TABLE products ADD COLUMN is_archived INTEGER NOT NULL DEFAULT 0 "
                      "CHECK (\"is_archived\" IN (0, 1))");
        database.exec("ALTER TABLE weighings ADD COLUMN cancelled_by INTEGER NULL REFERENCES users (id)");
        database.exec("ALTER TABLE weighings ADD COLUMN cancelled_at INTEGER NULL");
        // A weighing voided before: its update time is when it was voided.
        database.exec("UPDATE weighings SET cancelled_at = updated_at WHERE status = 'cancelled'");
    }
    if (fromVersion < 8) {
        // The scale's frame format: "auto" recognises every frame.
        database.exec("ALTER TABLE serial_port_settings ADD COLUMN frame_format TEXT NOT NULL DEFAULT 'auto'");
    }
    if (fromVersion < 9) {
        // Every row already stored stays "pending" (the column's default):
        // the first connection to the head office sends the whole history.
        createSyncSchema(database);
    }
    if (fromVersion < 10) {
        for (const char *sql : reportingIndexesSql()) {
            database.exec(sql);
        }
    }
    if (fromVersion < 11) {
        // When a weighing's ticket was first printed or saved: any later one
        // is a duplicate. Tickets issued before are not known.
        database.exec("ALTER TABLE weighings ADD COLUMN ticket_issued_at INTEGER NULL");
    }
    if (fromVersion < 12) {
        // The running totals of the weighings, made from the stored rows.
        createWeighingTotals(database);
    }
    if (fromVersion < 13) {
        // The same by day of the reference date, made from the stored rows;
        // a product's weighings indexed by reference date.
        createWeighingDayTotals(database);
        database.exec("DROP INDEX IF EXISTS \"weighings_product\"");
        for (const char *sql : reportingIndexesSql()) {
            database.exec(sql);
        }
    }
}

namespace {

QString declaredTypeOf(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Text:
        return QStringLiteral("TEXT");
    case ColumnKind::Real:
        return QStringLiteral("REAL");
    case ColumnKind::Integer:
    case ColumnKind::Boolean:
    case ColumnKind::DateTime:
        return QStringLiteral("INTEGER");
    }
    return {};
}

} // namespace

QStringList describedSchemaDifferences(SQLite::Database &database)
{
    const std::initializer_list<const TableInfo *> tables{
        &tableInfo(static_cast<const CompanyRow *>(nullptr)),
        &tableInfo(static_cast<const User *>(nullptr)),
        &tableInfo(static_cast<const Farmer *>(nullptr)),
        &tableInfo(static_cast<const Product *>(nullptr)),
        &tableInfo(static_cast<const Weighing *>(nullptr)),
        &tableInfo(static_cast<const WeighingContainer *>(nullptr)),
        &tableInfo(static_cast<const CompanySetting *>(nullptr)),
        &tableInfo(static_cast<const SerialPortSetting *>(nullptr)),
        &tableInfo(static_cast<const WeighingFormField *>(nullptr)),
    };
    QStringList differences;
    SQLite::Statement columns(database, "SELECT name, upper(type) FROM pragma_table_info(?)");
    for (const TableInfo *table : tables) {
        QHash<QString, QString> stored;
        columns.bind(1, table->name);
        while (columns.executeStep()) {
            stored.insert(QString::fromStdString(columns.getColumn(0).getString()),
                          QString::fromStdString(columns.getColumn(1).getString()));
        }
        columns.reset();
        if (stored.isEmpty()) {
            differences << QStringLiteral("table « %1 » absente").arg(QLatin1String(table->name));
            continue;
        }
        for (const ColumnInfo &column : table->columns) {
            const QString name = QStringLiteral("%1.%2").arg(QLatin1String(table->name), QLatin1String(column.name));
            const auto found = stored.constFind(QLatin1String(column.name));
            if (found == stored.constEnd()) {
                differences << QStringLiteral("colonne « %1 » absente").arg(name);
            } else if (*found != declaredTypeOf(column.kind)) {
                differences << QStringLiteral("colonne « %1 » de type %2 au lieu de %3")
                                   .arg(name, found->isEmpty() ? QStringLiteral("indéfini") : *found,
                                        declaredTypeOf(column.kind));
            }
        }
    }
    return differences;
}

NewerSchemaError::NewerSchemaError(int fileVersion)
    : std::runtime_error(QStringLiteral("Cette base de données a été créée par une version plus récente de Tarvola "
                                        "(version %1 ; cette version de Tarvola lit jusqu'à la version %2). "
                                        "Installez la version la plus récente de Tarvola pour l'ouvrir.")
                             .arg(fileVersion)
                             .arg(kSchemaVersion)
                             .toStdString()),
      m_fileVersion(fileVersion)
{
}

int schemaVersionOf(SQLite::Database &database)
{
    return database.execAndGet("PRAGMA user_version;").getInt();
}

int refuseNewerSchema(SQLite::Database &database)
{
    const int version = schemaVersionOf(database);
    if (version > kSchemaVersion) {
        throw NewerSchemaError(version);
    }
    return version;
}

void prepareSchema(SQLite::Database &database)
{
    if (refuseNewerSchema(database) == kSchemaVersion) {
        return;
    }
    SQLite::Transaction transaction(database, SQLite::TransactionBehavior::IMMEDIATE);
    const int version = refuseNewerSchema(database);
    if (version == kSchemaVersion) {
        return; // brought up to date by another program meanwhile; nothing written
    }
    if (version == 0) {
        createSchema(database);
    } else {
        upgradeSchema(database, version);
    }
    database.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    transaction.commit();
}

} // namespace tarvola::db
