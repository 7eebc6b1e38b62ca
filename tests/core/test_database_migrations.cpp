#include "core/database/app_database.h"
#include "support/test_environment.h"

#include <QCryptographicHash>
#include <QTest>

#include <SQLiteCpp/Database.h>

using namespace tarvola;
using tarvola::testing::TestDatabase;

namespace {

// Writes a file as an earlier version of the application left it.
void buildOldFile(const QString &path, int version, bool withWeighings = true)
{
    // Opens the file, creating it if missing, without going through AppDatabase, so no upgrade
    // runs while the old layout is written.
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Column definition shared by every synced table: the creation time in Unix seconds, taken
    // from strftime('%s').
    const std::string created = "\"created_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))";
    raw.exec("CREATE TABLE companies (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, remote_id TEXT, company_name TEXT NOT NULL, "
             "manager_last_name TEXT, manager_first_name TEXT, phone TEXT NOT NULL UNIQUE, email TEXT, address TEXT, "
             "subscription_active INTEGER NOT NULL DEFAULT 1, sync_status TEXT NOT NULL DEFAULT 'pending', " + created +
             ", updated_at INTEGER)");
    // The role column exists only from version 5; older files keep only is_admin.
    raw.exec(std::string("CREATE TABLE users (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, remote_id TEXT, first_name TEXT, "
                         "last_name TEXT, username TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL, ") +
             (version >= 5 ? "role TEXT NOT NULL DEFAULT 'operator', " : "") +
             "is_admin INTEGER NOT NULL DEFAULT 0, is_active INTEGER NOT NULL DEFAULT 1, company_id INTEGER, "
             "sync_status TEXT NOT NULL DEFAULT 'pending', " + created + ", updated_at INTEGER, last_login INTEGER)");
    // Before version 2, farmers have separate first and last names; from version 2 there is a
    // single required name.
    raw.exec(std::string("CREATE TABLE farmers (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, remote_id TEXT, ") +
             (version < 2 ? "first_name TEXT, last_name TEXT, " : "name TEXT NOT NULL, ") +
             "phone TEXT, address TEXT, sync_status TEXT NOT NULL DEFAULT 'pending', " + created + ", updated_at INTEGER)");
    raw.exec("CREATE TABLE products (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, remote_id TEXT, name TEXT NOT NULL, code TEXT, "
             "unit_price REAL, unit TEXT NOT NULL DEFAULT 'kg', is_active INTEGER NOT NULL DEFAULT 1, "
             "sync_status TEXT NOT NULL DEFAULT 'pending', " + created + ", updated_at INTEGER)");
    // Passing false leaves out the weighings table, which makes the last upgrade step fail.
    if (withWeighings) {
        raw.exec("CREATE TABLE weighings (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, remote_id TEXT, weighing_code TEXT NOT NULL UNIQUE, "
                 "weighing_date1 INTEGER, weight1 REAL, weighing_date2 INTEGER, weight2 REAL, net_weight REAL, refraction REAL, "
                 "refracted_weight REAL, movement TEXT, origin TEXT, representative TEXT, transporter TEXT, container TEXT, "
                 "license_plate TEXT, document_reference TEXT, farmer_id INTEGER, user_id INTEGER, product_id INTEGER, "
                 "product_price REAL, status TEXT NOT NULL DEFAULT 'in_progress', cancellation_reason TEXT, "
                 "sync_status TEXT NOT NULL DEFAULT 'pending', " + created + ", updated_at INTEGER)");
    }
    // weighing_containers exists only from version 3, so version 1 and 2 files get it from the
    // upgrade.
    if (version >= 3) {
        raw.exec("CREATE TABLE weighing_containers (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, remote_id TEXT, name TEXT NOT NULL, "
                 "description TEXT, tare_weight REAL NOT NULL DEFAULT 0.0, is_active INTEGER NOT NULL DEFAULT 1, "
                 "sync_status TEXT NOT NULL DEFAULT 'pending', " + created + ", updated_at INTEGER)");
    }
    raw.exec("CREATE TABLE company_settings (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL DEFAULT '', "
             "phone TEXT NOT NULL DEFAULT '', po_box TEXT NOT NULL DEFAULT '', address TEXT NOT NULL DEFAULT '', "
             "city TEXT NOT NULL DEFAULT '', country TEXT NOT NULL DEFAULT '', email TEXT NOT NULL DEFAULT '', "
             "logo_path TEXT, updated_at INTEGER)");
    // The output_* columns arrive in version 4; earlier files get their defaults from the upgrade.
    raw.exec(std::string("CREATE TABLE serial_port_settings (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, port_name TEXT NOT NULL DEFAULT '', "
                         "baud_rate INTEGER NOT NULL DEFAULT 9600, data_bits INTEGER NOT NULL DEFAULT 8, "
                         "parity TEXT NOT NULL DEFAULT 'none', stop_bits INTEGER NOT NULL DEFAULT 1, "
                         "is_active INTEGER NOT NULL DEFAULT 0") +
             (version >= 4 ? ", output_type TEXT NOT NULL DEFAULT 'screen', output_port_name TEXT NOT NULL DEFAULT '', "
                             "output_baud_rate INTEGER NOT NULL DEFAULT 9600, output_data_bits INTEGER NOT NULL DEFAULT 8, "
                             "output_parity TEXT NOT NULL DEFAULT 'none', output_stop_bits INTEGER NOT NULL DEFAULT 1"
                           : "") +
             ", updated_at INTEGER)");
    // A non-default port and baud rate (COM3, 4800), so a test can see that the upgrade keeps
    // stored values.
    raw.exec("INSERT INTO serial_port_settings (port_name, baud_rate) VALUES ('COM3', 4800)");
    if (version < 2) {
        // Three farmers covering a full name, a missing last name and no name at all;
        // upgradesVersionOneFile expects them as "Jean Dupont", "Awa " and " ".
        raw.exec("INSERT INTO farmers (first_name, last_name) VALUES ('Jean', 'Dupont'), ('Awa', NULL), (NULL, NULL)");
    } else {
        raw.exec("INSERT INTO farmers (name) VALUES ('Jean Dupont')");
    }
    if (version >= 5) {
        // From version 5, boss is stored as superAdmin, so a test can tell whether the role step
        // ran a second time.
        raw.exec("INSERT INTO users (username, password_hash, is_admin, role) VALUES ('boss', 'h', 1, 'superAdmin'), ('op', 'h', 0, 'operator')");
    } else {
        raw.exec("INSERT INTO users (username, password_hash, is_admin) VALUES ('boss', 'h', 1), ('op', 'h', 0)");
    }
    if (withWeighings) {
        // One weighing with only its code and first weight set, used to check that the row
        // survives every step.
        raw.exec("INSERT INTO weighings (weighing_code, weight1) VALUES ('20230101-0001', 1200.5)");
    }
    // Written last: this is the marker the upgrade reads to choose which steps to run.
    raw.exec("PRAGMA user_version = " + std::to_string(version));
}

// SHA-256 of the whole file, or an empty array when it cannot be opened; used to prove that a file
// was not written.
QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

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

// Runs the query on the database thread and returns the first column of the first row as a 64-bit
// integer.
qint64 scalar(AppDatabase &db, const std::string &sql)
{
    return db.runInDatabaseThread([&](SQLite::Database &raw) { return raw.execAndGet(sql).getInt64(); });
}

} // namespace

class DatabaseMigrationsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counter behind the m1, m2, … subdirectories, so each test starts with no database file.
    int m_case = 0;
    QString freshDirectory()
    {
        const QString path = m_dir.path() + QStringLiteral("/m%1").arg(++m_case);
        QDir().mkpath(path);
        return path;
    }

private slots:
    // The longest path, version 1 to 6: names merged, tables and columns added, roles derived.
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
        // Version 6 is the number every upgrade here is expected to reach.
        QCOMPARE(scalar(db, "PRAGMA user_version"), 6);
        QVERIFY(db.getAllWeighingContainers().isEmpty());
        // value() assumes that the single settings row written by buildOldFile is still there
        // after the upgrade.
        const auto port = db.getSerialPortSettings().value();
        QCOMPARE(port.portName, QStringLiteral("COM3"));
        QCOMPARE(port.baudRate, 4800);
        // The output columns come from the version 4 step with their defaults, while the stored
        // port and baud rate are kept.
        QCOMPARE(port.outputType, QStringLiteral("screen"));
        QCOMPARE(port.outputBaudRate, 9600);
        // Derived from is_admin: 1 becomes admin and 0 becomes operator.
        QCOMPARE(db.getUserByUsername("boss")->role, QStringLiteral("admin"));
        QCOMPARE(db.getUserByUsername("op")->role, QStringLiteral("operator"));
        QVERIFY(db.getAllWeighingFormFields().isEmpty());
        // The weighing written before custom fields existed has none.
        QVERIFY(!db.getAllWeighings().front().customFields.has_value());
        QCOMPARE(db.getAllWeighings().front().weight1.value(), 1200.5);
    }

    // From version 4: the role step runs, followed by the step that adds custom fields.
    void upgradesVersionFourFile()
    {
        TestDatabase test(freshDirectory());
        buildOldFile(test.filePath(), 4);
        auto &db = *test.database;
        QCOMPARE(db.getUserByUsername("boss")->role, QStringLiteral("admin"));
        QCOMPARE(db.getUserByUsername("op")->role, QStringLiteral("operator"));
        QVERIFY(columnsOf(db, "weighings").contains("custom_fields"));
        QVERIFY(db.getAllWeighingFormFields().isEmpty());
        QVERIFY(columnsOf(db, "users").contains("is_admin")); // left in place, never read
        QCOMPARE(scalar(db, "PRAGMA user_version"), 6);
    }

    // A version 5 file already has roles, so only the step to version 6 should run.
    void versionFiveFileGetsOnlyTheLastStep()
    {
        TestDatabase test(freshDirectory());
        buildOldFile(test.filePath(), 5);
        auto &db = *test.database;
        // The role step did not run again: the super administrator keeps its role.
        QCOMPARE(db.getUserByUsername("boss")->role, QStringLiteral("superAdmin"));
        QVERIFY(columnsOf(db, "weighings").contains("custom_fields"));
        QCOMPARE(db.getAllWeighingFormFields().size(), 0);
        QCOMPARE(scalar(db, "PRAGMA user_version"), 6);
    }

    // The first TestDatabase creates a current file and writes one farmer; reopening it must
    // neither rewrite it nor change its modification time.
    void currentFileIsLeftUntouched()
    {
        const QString directory = freshDirectory();
        {
            TestDatabase first(directory);
            db::FarmersCompanion farmer;
            farmer.name = QStringLiteral("Kofi");
            first.database->insertFarmer(farmer);
        }
        const QString path = QDir(directory).filePath("tarvola.db");
        const QByteArray before = digestOf(path);
        const QDateTime modified = QFileInfo(path).lastModified();
        QTest::qWait(1100); // a write would change the modification second
        {
            TestDatabase second(directory);
            QCOMPARE(second.database->getAllFarmers().size(), 1);
        }
        // Compares both the digest and the modification time, so a write that leaves the bytes the
        // same is still caught.
        QCOMPARE(digestOf(path), before);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
    }

    // A file stamped 9, above the current 6: no step runs, so no role column is added, yet the
    // number read back afterwards is 6.
    void newerVersionRunsNoStepAndIsMarkedCurrent()
    {
        TestDatabase test(freshDirectory());
        buildOldFile(test.filePath(), 4);
        {
            SQLite::Database raw(test.filePath().toStdString(), SQLite::OPEN_READWRITE);
            raw.exec("PRAGMA user_version = 9");
        }
        auto &db = *test.database;
        QVERIFY(!columnsOf(db, "users").contains("role"));
        QCOMPARE(scalar(db, "PRAGMA user_version"), 6);
    }

    // An upgrade that fails part-way must leave the file as it was: same bytes, still version 4,
    // no role column and no form-fields table.
    void failedUpgradeLeavesTheFileAsItWas()
    {
        TestDatabase test(freshDirectory());
        // Missing weighings table: the last step's ALTER TABLE fails after
        // every earlier step has run.
        buildOldFile(test.filePath(), 4, /*withWeighings=*/false);
        const QByteArray before = digestOf(test.filePath());

        QString error;
        try {
            // The first call runs the upgrade, which throws; the message names the missing table.
            test.database->getAllUsers();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        QVERIFY2(error.contains(QStringLiteral("no such table: weighings")), qPrintable(error));
        QCOMPARE(digestOf(test.filePath()), before);
        {
            SQLite::Database raw(test.filePath().toStdString(), SQLite::OPEN_READWRITE);
            QCOMPARE(raw.execAndGet("PRAGMA user_version").getInt(), 4);
            QCOMPARE(raw.execAndGet("SELECT COUNT(*) FROM pragma_table_info('users') WHERE name = 'role'").getInt(), 0);
            QVERIFY(!raw.tableExists("weighing_form_fields"));
            // Someone repairs the file; the next statement tries again.
            raw.exec("CREATE TABLE weighings (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, weighing_code TEXT NOT NULL UNIQUE, "
                     "weight1 REAL, farmer_id INTEGER, user_id INTEGER, product_id INTEGER, status TEXT NOT NULL DEFAULT 'in_progress')");
        }
        // After the repair, the next call runs the upgrade again from version 4 and completes it,
        // mapping boss to admin.
        QCOMPARE(test.database->getUserByUsername("boss")->role, QStringLiteral("admin"));
        QCOMPARE(scalar(*test.database, "PRAGMA user_version"), 6);
    }
};

QTEST_GUILESS_MAIN(DatabaseMigrationsTest)
#include "test_database_migrations.moc"
