/*
 * Checks that opening a database file written by an earlier version upgrades it to
 * db::kSchemaVersion, using buildOldFile and digestOf from the shared test support. Each test
 * builds an old file in its own directory, then reads through AppDatabase, which runs the upgrade
 * on its first statement, and also runs raw SQL on its database thread. The steps covered are
 * merged names, roles, custom fields, archive and voiding columns, frame format, sender tables and
 * revisions, ticket time, reporting indexes and running totals. A current file must stay
 * untouched, a newer one must be refused with NewerSchemaError and left byte-identical, and a
 * failed upgrade must leave the file as it was so the next call can retry.
 */
#include "core/database/app_database.h"
#include "core/database/schema.h"
#include "core/database/weighing_reports.h"
#include "support/old_database_files.h"
#include "support/test_environment.h"

#include <QCryptographicHash>
#include <QTest>

#include <SQLiteCpp/Database.h>

using namespace tarvola;
using tarvola::testing::buildOldFile;
using tarvola::testing::digestOf;
using tarvola::testing::TestDatabase;

namespace {

QStringList columnsOf(AppDatabase &db, const std::string &table)
{
    return db.runInDatabaseThread([&](SQLite::Database &raw) {
        QStringList names;
        SQLite::Statement info(raw, "SELECT name FROM pragma_table_info('" + table + "')");
        while (info.executeStep()) {
            names << QString::fromStdString(info.getColumn(0).getString());
        }
        return names;
    });
}

// First column of the first row as a 64-bit integer, computed on the database thread.
qint64 scalar(AppDatabase &db, const std::string &sql)
{
    return db.runInDatabaseThread([&](SQLite::Database &raw) { return raw.execAndGet(sql).getInt64(); });
}

} // namespace

class DatabaseMigrationsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the m1, m2, … subdirectories, so each test opens a directory with no database in it.
    int m_case = 0;
    QString freshDirectory()
    {
        const QString path = m_dir.path() + QStringLiteral("/m%1").arg(++m_case);
        QDir().mkpath(path);
        return path;
    }

private slots:
    void upgradesVersionOneFile()
    {
        TestDatabase test(freshDirectory());
        buildOldFile(test.filePath(), 1);
        auto &db = *test.database;

        QStringList names;
        for (const auto &farmer : db.getAllFarmers()) {
            names << farmer.name;
        }
        QCOMPARE(names, QStringList({"Jean Dupont", "Awa ", " "}));
        const QStringList farmerColumns = columnsOf(db, "farmers");
        QVERIFY(!farmerColumns.contains("first_name"));
        QVERIFY(!farmerColumns.contains("last_name"));
        // Checked against the constant rather than a fixed number, so adding a schema version does
        // not break this test.
        QCOMPARE(scalar(db, "PRAGMA user_version"), db::kSchemaVersion);
        QVERIFY(db.getAllWeighingContainers().isEmpty());
        const auto port = db.getSerialPortSettings().value();
        QCOMPARE(port.portName, QStringLiteral("COM3"));
        QCOMPARE(port.baudRate, 4800);
        QCOMPARE(port.outputType, QStringLiteral("screen"));
        QCOMPARE(port.outputBaudRate, 9600);
        QCOMPARE(db.getUserByUsername("boss")->role, QStringLiteral("admin"));
        QCOMPARE(db.getUserByUsername("op")->role, QStringLiteral("operator"));
        QVERIFY(db.getAllWeighingFormFields().isEmpty());
        QVERIFY(!db.getAllWeighings().front().customFields.has_value());
        // The first weighing's first weight, 1200.5, survives every step unchanged.
        QCOMPARE(db.getAllWeighings().front().weight1.value(), 1200.5);
    }

    void upgradesVersionFourFile()
    {
        TestDatabase test(freshDirectory());
        buildOldFile(test.filePath(), 4);
        auto &db = *test.database;
        QCOMPARE(db.getUserByUsername("boss")->role, QStringLiteral("admin"));
        QCOMPARE(db.getUserByUsername("op")->role, QStringLiteral("operator"));
        QVERIFY(columnsOf(db, "weighings").contains("custom_fields"));
        QVERIFY(db.getAllWeighingFormFields().isEmpty());
        // is_admin stays in the table after roles are derived from it.
        QVERIFY(columnsOf(db, "users").contains("is_admin")); // left in place, never read
        QCOMPARE(scalar(db, "PRAGMA user_version"), db::kSchemaVersion);
    }

    // The step to the network version: the tables and triggers of the
    // sender, every stored weighing and farmer left pending for it, and a
    // change after the upgrade raises the row's revision.
    void versionEightFileGetsTheSenderTables()
    {
        // Version 8 comes just before the sender's tables and triggers.
        TestDatabase test(freshDirectory());
        buildOldFile(test.filePath(), 8);
        auto &db = *test.database;
        QCOMPARE(scalar(db, "PRAGMA user_version"), db::kSchemaVersion);
        // The upgrade creates no revision rows; the existing rows are only marked pending.
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM sync_revisions"), 0);
        // buildOldFile writes one weighing and one farmer, and both must be left pending for the
        // sender.
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM weighings WHERE sync_status = 'pending'"), 1);
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM farmers WHERE sync_status = 'pending'"), 1);
        auto weighing = db.getAllWeighings().front();
        db::WeighingsCompanion change;
        change.id = weighing.id;
        change.weighingCode = weighing.weighingCode;
        change.weight2 = 300.0;
        // Only the fields set in the companion are changed; the update goes through the new
        // trigger, which raises the weighing revision to 1.
        db.updateWeighing(change);
        QCOMPARE(scalar(db, "SELECT revision FROM sync_revisions WHERE entity = 'weighing'"), 1);
    }

    void versionFiveFileGetsOnlyTheLastStep()
    {
        TestDatabase test(freshDirectory());
        buildOldFile(test.filePath(), 5);
        auto &db = *test.database;
        // The role step did not run again: the super administrator keeps its role.
        QCOMPARE(db.getUserByUsername("boss")->role, QStringLiteral("superAdmin"));
        QVERIFY(columnsOf(db, "weighings").contains("custom_fields"));
        QCOMPARE(db.getAllWeighingFormFields().size(), 0);
        QCOMPARE(scalar(db, "PRAGMA user_version"), db::kSchemaVersion);
    }

    // The reporting indexes come with a new file and with the upgrade of
    // the version before them, which changes no row.
    void reportingIndexesExistOnNewAndUpgradedFiles_data()
    {
        QTest::addColumn<int>("fromVersion");
        // 0 means no old file: TestDatabase creates a new one, which must carry the same indexes
        // as an upgraded file.
        QTest::newRow("new file") << 0;
        QTest::newRow("version 12") << 12;
        QTest::newRow("version 9") << 9;
        QTest::newRow("version 1") << 1;
    }
    void reportingIndexesExistOnNewAndUpgradedFiles()
    {
        QFETCH(int, fromVersion);
        TestDatabase test(freshDirectory());
        if (fromVersion > 0) {
            buildOldFile(test.filePath(), fromVersion);
        }
        auto &db = *test.database;
        QCOMPARE(scalar(db, "PRAGMA user_version"), db::kSchemaVersion);
        QStringList indexes;
        db.runInDatabaseThread([&](SQLite::Database &raw) {
            SQLite::Statement names(raw, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                                         "'weighings' AND name NOT LIKE 'sqlite_%' ORDER BY name");
            while (names.executeStep()) {
                indexes << QString::fromStdString(names.getColumn(0).getString());
            }
        });
        // The seven reporting indexes on weighings that every file at the current version must
        // have.
        for (const QString &name :
             {"weighings_farmer", "weighings_pending", "weighings_product", "weighings_reference_date",
              "weighings_status_date2", "weighings_status_farmer", "weighings_status_product"}) {
            QVERIFY2(indexes.contains(name), qPrintable(name));
        }
        // A product's weighings by reference date (from version 13).
        const QString productIndex = db.runInDatabaseThread([](SQLite::Database &raw) {
            return QString::fromStdString(
                raw.execAndGet("SELECT sql FROM sqlite_master WHERE name = 'weighings_product'").getString());
        });
        // The product index expression contains COALESCE.
        QVERIFY2(productIndex.contains(QStringLiteral("COALESCE")), qPrintable(productIndex));
        if (fromVersion > 0) {
            const auto weighings = db.getAllWeighings();
            QCOMPARE(weighings.size(), 1);
            QCOMPARE(weighings.front().weighingCode, QStringLiteral("20230101-0001"));
            // Files from version 5 on keep superAdmin, while earlier ones derive admin from
            // is_admin, so no row is changed by adding the indexes.
            QCOMPARE(db.getUserByUsername("boss")->role,
                     QString::fromLatin1(fromVersion >= 5 ? "superAdmin" : "admin"));
        }
        // The upgraded or new file must pass SQLite's integrity check.
        QCOMPARE(db.runInDatabaseThread(
                     [](SQLite::Database &raw) { return raw.execAndGet("PRAGMA integrity_check").getString(); }),
                 std::string("ok"));
    }

    // The running totals of the weighings are made from the rows a file
    // already holds when it is upgraded (a restored backup of an earlier
    // version too), then kept by every later change.
    void upgradeBuildsTheRunningTotals_data()
    {
        QTest::addColumn<int>("fromVersion");
        QTest::newRow("version 12") << 12;
        QTest::newRow("version 11") << 11;
        QTest::newRow("version 1") << 1;
    }
    // Adds weighings A to D to the file's in-progress one before the upgrade, then reads the
    // figures, changes two rows and reads them again.
    void upgradeBuildsTheRunningTotals()
    {
        namespace reports = db::reports;
        QFETCH(int, fromVersion);
        TestDatabase test(freshDirectory());
        buildOldFile(test.filePath(), fromVersion);
        {
            SQLite::Database raw(test.filePath().toStdString(), SQLite::OPEN_READWRITE);
            // Cacao and Café become products 1 and 2 in a file with no products yet, which is the
            // ids the weighings below refer to.
            raw.exec("INSERT INTO products (name) VALUES ('Cacao'), ('Café')");
            // Besides the file's weighing in progress (user and product unknown):
            raw.exec("INSERT INTO weighings (weighing_code, net_weight, refraction, user_id, product_id, farmer_id, "
                     "status, weighing_date1, weighing_date2) VALUES "
                     "('A', 1000, 5, 2, 2, 1, 'completed', 1699999000, 1700000000), "
                     "('B', 500.5, -2, 2, 1, NULL, 'completed', NULL, 1700100000), "
                     "('C', 1500.5, 2.5, 1, 1, 1, 'completed', 1700199000, 1700200000), "
                     "('D', 300, 0, NULL, NULL, 1, 'cancelled', 1700300000, NULL)");
        }
        auto &db = *test.database;
        QCOMPARE(scalar(db, "PRAGMA user_version"), db::kSchemaVersion);
        auto figures = [&db] {
            return db.runInDatabaseThread([](SQLite::Database &raw) {
                const auto completed = reports::completedFigures(raw, std::nullopt, {});
                const auto operatorTwo = reports::completedFigures(raw, 2, {});
                QStringList found{
                    QStringLiteral("pending %1 cancelled %2")
                        .arg(reports::countWithStatus(raw, reports::StatusClass::inProgress, std::nullopt))
                        .arg(reports::countWithStatus(raw, reports::StatusClass::cancelled, std::nullopt)),
                    QStringLiteral("completed %1 %2 refractions %3 %4 user 2: %5 %6")
                        .arg(completed.all.count)
                        .arg(completed.all.netWeight)
                        .arg(completed.refractionCount)
                        .arg(completed.refractionSum)
                        .arg(operatorTwo.all.count)
                        .arg(operatorTwo.all.netWeight)};
                // Whole days in the middle, the ends within a day: A, B, C.
                const auto range = reports::listTotals(
                    raw, reports::ListQuery{.referenceFrom = 1699990000, .referenceTo = 1700250000});
                found << QStringLiteral("range %1 %2 %3 %4")
                             .arg(range.count)
                             .arg(range.completed)
                             .arg(range.cancelled)
                             .arg(range.completedNetWeight);
                for (const auto &named :
                     reports::heaviestByName(raw, reports::NameSource::product, std::nullopt, 5, QStringLiteral("?"))) {
                    found
                        << QStringLiteral("%1 %2 %3").arg(named.name).arg(named.total.count).arg(named.total.netWeight);
                }
                return found;
            });
        };
        // Completed A, B and C weigh 1000 + 500.5 + 1500.5 = 3001. Only the refractions 5 and 2.5
        // are counted (2, summing to 7.5); B's -2 is not. User 2 has A and B, 1500.5. Cacao has B
        // and C (2001) and Café has A (1000).
        QCOMPARE(figures(), (QStringList{"pending 1 cancelled 1", "completed 3 3001 refractions 2 7.5 user 2: 2 1500.5",
                                         "range 3 3 0 3001", "Cacao 2 2001", "Café 1 1000"}));
        // These changes go through raw SQL, so the totals can only follow them through the
        // database itself.
        db.runInDatabaseThread([](SQLite::Database &raw) {
            raw.exec("UPDATE weighings SET status = 'cancelled' WHERE weighing_code = 'C'");
            raw.exec("UPDATE weighings SET status = 'completed', net_weight = 2000, product_id = 2, user_id = 2 WHERE "
                     "weighing_code = '20230101-0001'");
        });
        // C is now cancelled, and the original weighing is completed at 2000 for Café and user 2,
        // giving 1000 + 500.5 + 2000 = 3500.5. Only A's refraction is left. The original weighing
        // has no dates, so the range keeps A and B as completed (1500.5) and C as cancelled.
        QCOMPARE(figures(), (QStringList{"pending 0 cancelled 2", "completed 3 3500.5 refractions 1 5 user 2: 3 3500.5",
                                         "range 3 2 1 1500.5", "Café 2 3000", "Cacao 1 500.5"}));
    }

    // Version 7 archives farmers and products instead of deleting them and
    // records who voided a weighing; one voided before keeps its update time
    // as the voiding time.
    void versionSixFileGetsArchiveAndVoidingColumns()
    {
        // Starts from version 6 and adds a weighing cancelled before voiding was recorded, with an
        // update time of 1672570800.
        TestDatabase test(freshDirectory());
        buildOldFile(test.filePath(), 6);
        {
            SQLite::Database raw(test.filePath().toStdString(), SQLite::OPEN_READWRITE);
            raw.exec("INSERT INTO weighings (weighing_code, weight1, status, cancellation_reason, updated_at) "
                     "VALUES ('20230101-0002', 900, 'cancelled', 'camion reparti', 1672570800)");
            // A product row, so the UPDATE at the end has a row to reject.
            raw.exec("INSERT INTO products (name) VALUES ('Cacao')");
        }
        auto &db = *test.database;
        QCOMPARE(scalar(db, "PRAGMA user_version"), db::kSchemaVersion);
        QCOMPARE(db.getAllFarmers().value(0).isArchived, false);
        const auto weighings = db.getAllWeighings();
        QCOMPARE(weighings.size(), 2);
        // The original weighing was never cancelled, so it has no voiding time.
        QCOMPARE(weighings.at(0).cancelledAt, std::optional<QDateTime>());
        // The update time of the weighing cancelled earlier becomes its voiding time, and who
        // voided it stays unknown.
        QCOMPARE(weighings.at(1).cancelledAt, std::optional<QDateTime>(QDateTime::fromSecsSinceEpoch(1672570800)));
        QCOMPARE(weighings.at(1).cancelledBy, std::optional<qint64>());
        // and, from version 11, when a ticket was first issued: not known before.
        QCOMPARE(weighings.at(1).ticketIssuedAt, std::optional<QDateTime>());
        QVERIFY(columnsOf(db, "weighings").contains("ticket_issued_at"));
        // The new flag takes only 0 and 1.
        QVERIFY_THROWS_EXCEPTION(std::exception, db.runInDatabaseThread([](SQLite::Database &raw) {
            return raw.exec("UPDATE products SET is_archived = 2");
        }));
    }

    // The frame format of the scale is new in version 8: a station's stored
    // port keeps its settings and reads every frame format ("auto").
    void versionSevenFileGetsTheFrameFormat()
    {
        // Version 7 comes just before the frame-format column.
        TestDatabase test(freshDirectory());
        buildOldFile(test.filePath(), 7);
        auto &db = *test.database;
        const auto port = db.getSerialPortSettings().value();
        QCOMPARE(port.portName, QStringLiteral("COM3"));
        QCOMPARE(port.baudRate, 4800);
        QCOMPARE(port.frameFormat, QStringLiteral("auto"));
        QCOMPARE(db.getAllFarmers().size(), 1);
        QCOMPARE(scalar(db, "PRAGMA user_version"), db::kSchemaVersion);

        // A companion with only frameFormat set. The port name read back afterwards shows that the
        // other stored settings are left alone.
        db::SerialPortSettingsCompanion forced;
        forced.frameFormat = QStringLiteral("mt-sics");
        db.updateSerialPortSettings(forced);
        QCOMPARE(db.getSerialPortSettings()->frameFormat, QStringLiteral("mt-sics"));
        QCOMPARE(db.getSerialPortSettings()->portName, QStringLiteral("COM3"));
    }

    void currentFileIsLeftUntouched()
    {
        const QString directory = freshDirectory();
        {
            TestDatabase first(directory);
            db::FarmersCompanion farmer;
            farmer.name = QStringLiteral("Kofi");
            first.database->insertFarmer(farmer);
        }
        // The database file name inside the directory TestDatabase was given.
        const QString path = QDir(directory).filePath("tarvola.db");
        const QByteArray before = digestOf(path);
        const QDateTime modified = QFileInfo(path).lastModified();
        // Waiting past a second boundary ensures that a rewrite would show up as a later
        // modification time.
        QTest::qWait(1100); // a write would change the modification second
        {
            TestDatabase second(directory);
            QCOMPARE(second.database->getAllFarmers().size(), 1);
        }
        QCOMPARE(digestOf(path), before);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
    }

    // A file written by a later version is refused, never stamped down to
    // this version's number: its own upgrades must still find their marker.
    void newerVersionIsRefusedAndLeftByteIdentical_data()
    {
        QTest::addColumn<int>("version");
        // One version above the current number and one far beyond it must both be refused.
        QTest::newRow("next version") << db::kSchemaVersion + 1;
        QTest::newRow("far ahead") << 99;
    }

    void newerVersionIsRefusedAndLeftByteIdentical()
    {
        QFETCH(int, version);
        const QString directory = freshDirectory();
        {
            // Creates a current file with one farmer, which is then stamped with the newer number
            // below.
            TestDatabase setup(directory);
            db::FarmersCompanion farmer;
            farmer.name = QStringLiteral("Kofi");
            setup.database->insertFarmer(farmer);
        }
        const QString path = QDir(directory).filePath("tarvola.db");
        {
            SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
            raw.exec("PRAGMA user_version = " + std::to_string(version));
        }
        const QByteArray before = digestOf(path);
        TestDatabase later(directory);
        // Two attempts: the second must throw the same way, which shows the first attempt did not
        // stamp the file or let it through.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                later.database->getAllFarmers();
                QFAIL("a newer file must be refused");
            } catch (const db::NewerSchemaError &error) {
                // The error carries the version number found in the file, and its message starts
                // with the text shown to the user.
                QCOMPARE(error.fileVersion(), version);
                QVERIFY2(QString::fromUtf8(error.what())
                             .startsWith(QStringLiteral(
                                 "Cette base de données a été créée par une version plus récente de Tarvola")),
                         error.what());
            }
        }
        // Same bytes, and the version number read back without writing is still the newer one.
        QCOMPARE(digestOf(path), before);
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
        QCOMPARE(raw.execAndGet("PRAGMA user_version").getInt(), version);
    }

    void failedUpgradeLeavesTheFileAsItWas()
    {
        // Version 4 without weighings: the steps run, the last one fails, and none of their
        // changes may stay in the file.
        TestDatabase test(freshDirectory());
        // Missing weighings table: the last step's ALTER TABLE fails after
        // every earlier step has run.
        buildOldFile(test.filePath(), 4, /*withWeighings=*/false);
        const QByteArray before = digestOf(test.filePath());

        QString error;
        try {
            test.database->getAllUsers();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        QVERIFY2(error.contains(QStringLiteral("no such table: weighings")), qPrintable(error));
        QCOMPARE(digestOf(test.filePath()), before);
        {
            SQLite::Database raw(test.filePath().toStdString(), SQLite::OPEN_READWRITE);
            // Still version 4, with no role column and no form-fields table: nothing from the
            // earlier steps was kept.
            QCOMPARE(raw.execAndGet("PRAGMA user_version").getInt(), 4);
            QCOMPARE(raw.execAndGet("SELECT COUNT(*) FROM pragma_table_info('users') WHERE name = 'role'").getInt(), 0);
            QVERIFY(!raw.tableExists("weighing_form_fields"));
            // Someone repairs the file; the next statement tries again.
            raw.exec("CREATE TABLE weighings (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, weighing_code TEXT NOT "
                     "NULL UNIQUE, "
                     "weighing_date1 INTEGER, weight1 REAL, weighing_date2 INTEGER, net_weight REAL, refraction "
                     "REAL, farmer_id INTEGER, user_id INTEGER, "
                     "product_id INTEGER, status TEXT NOT NULL "
                     "DEFAULT 'in_progress', updated_at INTEGER)");
        }
        // After the repair, the next call runs every step again from version 4, up to the current
        // version, mapping boss to admin.
        QCOMPARE(test.database->getUserByUsername("boss")->role, QStringLiteral("admin"));
        QCOMPARE(scalar(*test.database, "PRAGMA user_version"), db::kSchemaVersion);
    }
};

QTEST_GUILESS_MAIN(DatabaseMigrationsTest)
#include "tst_database_migrations.moc"
