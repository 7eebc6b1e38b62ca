// Each table is described twice: by its column list (the row record, the
// checks before SQL, the reader) and by the SQL that creates or upgrades it.
// These cases hold the two together, on a fresh file and on files upgraded
// from every earlier version: every described column exists with the
// described nullability and default, in a table the reader can read.
#include "core/database/app_database.h"
#include "core/database/schema.h"
#include "core/database/tables/companies_table.h"
#include "core/database/tables/company_settings_table.h"
#include "core/database/tables/farmers_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/serial_port_settings_table.h"
#include "core/database/tables/users_table.h"
#include "core/database/tables/weighing_containers_table.h"
#include "core/database/tables/weighing_form_fields_table.h"
#include "core/database/tables/weighings_table.h"
#include "support/old_database_files.h"
#include "support/test_environment.h"

#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using namespace tarvola;

namespace {

struct StoredColumn {
    QString type;
    bool notNull = false;
    bool hasDefault = false;
    bool primaryKey = false;
};

QList<const db::TableInfo *> describedTables()
{
    return {
        &db::tableInfo(static_cast<const db::CompanyRow *>(nullptr)),
        &db::tableInfo(static_cast<const db::User *>(nullptr)),
        &db::tableInfo(static_cast<const db::Farmer *>(nullptr)),
        &db::tableInfo(static_cast<const db::Product *>(nullptr)),
        &db::tableInfo(static_cast<const db::Weighing *>(nullptr)),
        &db::tableInfo(static_cast<const db::WeighingContainer *>(nullptr)),
        &db::tableInfo(static_cast<const db::CompanySetting *>(nullptr)),
        &db::tableInfo(static_cast<const db::SerialPortSetting *>(nullptr)),
        &db::tableInfo(static_cast<const db::WeighingFormField *>(nullptr)),
    };
}

QHash<QString, StoredColumn> storedColumns(AppDatabase &database, const QString &table)
{
    return database.runInDatabaseThread([&](SQLite::Database &raw) {
        QHash<QString, StoredColumn> columns;
        SQLite::Statement info(raw, "SELECT name, type, \"notnull\", dflt_value IS NOT NULL, pk "
                                    "FROM pragma_table_info(?)");
        info.bind(1, table.toStdString());
        while (info.executeStep()) {
            columns.insert(QString::fromStdString(info.getColumn(0).getString()),
                           StoredColumn{QString::fromStdString(info.getColumn(1).getString()).toUpper(),
                                        info.getColumn(2).getInt() != 0, info.getColumn(3).getInt() != 0,
                                        info.getColumn(4).getInt() != 0});
        }
        return columns;
    });
}

QString affinityOf(db::ColumnKind kind)
{
    switch (kind) {
    case db::ColumnKind::Text:
        return QStringLiteral("TEXT");
    case db::ColumnKind::Real:
        return QStringLiteral("REAL");
    case db::ColumnKind::Integer:
    case db::ColumnKind::Boolean:
    case db::ColumnKind::DateTime:
        return QStringLiteral("INTEGER");
    }
    return {};
}

// Empty when the stored table matches its description; otherwise what differs.
QStringList differences(AppDatabase &database, const db::TableInfo &table, bool exactColumnSet)
{
    QStringList found;
    const auto stored = storedColumns(database, QString::fromLatin1(table.name));
    if (stored.isEmpty()) {
        return {QStringLiteral("%1: table missing").arg(table.name)};
    }
    for (const db::ColumnInfo &column : table.columns) {
        const QString name = QString::fromLatin1(column.name);
        const QString where = QStringLiteral("%1.%2").arg(table.name, name);
        if (!stored.contains(name)) {
            found << where + QStringLiteral(": missing");
            continue;
        }
        const StoredColumn &actual = stored.value(name);
        if (actual.type != affinityOf(column.kind)) {
            found << where + QStringLiteral(": type %1, described %2").arg(actual.type, affinityOf(column.kind));
        }
        // The row id is NOT NULL by being the key; other columns say it.
        if (!column.isId && actual.notNull == column.nullable) {
            found << where + QStringLiteral(": NOT NULL is %1").arg(int(actual.notNull));
        }
        // An upgrade that adds a NOT NULL column must give it a default
        // (farmers.name from version 1): harmless, as inserts supply it.
        const bool defaultDiffers =
            exactColumnSet ? actual.hasDefault != column.hasDefault : column.hasDefault && !actual.hasDefault;
        if (!column.isId && defaultDiffers) {
            found << where + QStringLiteral(": default is %1").arg(int(actual.hasDefault));
        }
        if (column.isId != actual.primaryKey) {
            found << where + QStringLiteral(": primary key is %1").arg(int(actual.primaryKey));
        }
    }
    if (exactColumnSet) {
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            if (!table.column(it.key())) {
                found << QStringLiteral("%1.%2: not described").arg(table.name, it.key());
            }
        }
    }
    return found;
}

} // namespace

class TableDescriptionsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_case = 0;

private slots:
    void storedTablesMatchTheirDescriptions_data()
    {
        QTest::addColumn<int>("fromVersion");
        QTest::newRow("fresh file") << 0;
        for (int version = 1; version < db::kSchemaVersion; ++version) {
            QTest::newRow(qPrintable(QStringLiteral("upgraded from version %1").arg(version))) << version;
        }
    }
    void storedTablesMatchTheirDescriptions()
    {
        QFETCH(int, fromVersion);
        const QString directory = m_dir.path() + QStringLiteral("/case%1").arg(++m_case);
        QDir().mkpath(directory);
        testing::TestDatabase test(directory);
        if (fromVersion > 0) {
            testing::buildOldFile(test.filePath(), fromVersion);
        }
        AppDatabase &database = *test.database;
        // Upgrades leave columns that are no longer read (users.is_admin);
        // a fresh file has exactly the described ones.
        const bool exact = fromVersion == 0;
        QStringList found;
        for (const db::TableInfo *table : describedTables()) {
            found << differences(database, *table, exact);
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TableDescriptionsTest)
#include "tst_table_descriptions.moc"
