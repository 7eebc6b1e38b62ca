/*
 * Runs every AppDatabase operation against a real SQLite file, with a fresh database for each test
 * function. init creates a TestDatabase under a randomly named path inside one temporary
 * directory, and cleanup destroys it, so each case starts with no file on disk. Most checks go
 * through the public API. scalar and runInDatabaseThread run raw SQL on the database thread,
 * either to inspect state the API does not expose or to seed rows in bulk. errorOf captures any
 * std::exception text, and storageMessageOf reads the user-facing message that guardLocalStorage
 * produces. Data-driven cases pair a _data function, which fills the columns, with a body that
 * QFETCHes them.
 */
#include "core/database/app_database.h"
#include "core/database/schema.h"
#include "core/errors/local_storage_exception.h"
#include "support/test_environment.h"

#include <QRandomGenerator>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

using namespace tarvola;
using namespace tarvola::db;
using tarvola::testing::FakeClock;
using tarvola::testing::TestDatabase;

// Every operation of AppDatabase against a real file.
class DatabaseOperationsTest : public QObject {
    Q_OBJECT

private:
    // Shared by all cases for the life of the test object; each case works in its own path inside
    // it, and QTemporaryDir removes the whole tree when the object is destroyed.
    QTemporaryDir m_dir;
    // Rebuilt by init and released by cleanup, so db() may only be used between those two slots.
    std::unique_ptr<TestDatabase> m_test;
    AppDatabase &db() { return *m_test->database; }

    // Runs raw SQL on the database thread, for checks the API cannot make.
    qint64 scalar(const std::string &sql)
    {
        return db().runInDatabaseThread([&](SQLite::Database &raw) { return raw.execAndGet(sql).getInt64(); });
    }

    // Yields the exception text, or an empty string when the action does not throw. Exceptions not
    // derived from std::exception escape and fail the test.
    template <class F> QString errorOf(F &&action)
    {
        try {
            action();
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }

    // Catches only LocalStorageException, so any raw engine exception that guardLocalStorage fails
    // to convert escapes and fails the test.
    template <class F> QString storageMessageOf(F &&action)
    {
        try {
            guardLocalStorage(std::forward<F>(action));
        } catch (const LocalStorageException &error) {
            return error.message();
        }
        return {};
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The random suffix gives each case a path no earlier case in the same run has used.
        // Nothing is created here: the first test proves the file appears only on the first query.
        m_test = std::make_unique<TestDatabase>(m_dir.path() + QStringLiteral("/case") +
                                                QString::number(QRandomGenerator::global()->generate()));
    }
    // Destroying the TestDatabase closes the file before the next init opens a new one.
    void cleanup() { m_test.reset(); }

    void firstStatementCreatesFileWithEmptySchema()
    {
        // Constructing the database did not touch the disk; the read on the next line is what
        // creates the file and its schema.
        QVERIFY(!QFile::exists(m_test->filePath()));
        QVERIFY(db().getAllUsers().isEmpty());
        QVERIFY(QFile::exists(m_test->filePath()));
        // The schema version stamped into user_version must equal kSchemaVersion as soon as the
        // schema is created.
        QCOMPARE(scalar("PRAGMA user_version"), db::kSchemaVersion);
        // The nine tables of the records, the sender's two and the four of
        // the weighings' running totals.
        QCOMPARE(scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"), 15);
        // In LIKE, '_' matches any single character, so this pattern counts every table whose name
        // starts with "sync" followed by at least one more character.
        QCOMPARE(scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name LIKE 'sync_%'"), 2);
        QCOMPARE(scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name LIKE 'weighing%_totals'"), 4);
        // The single-row settings tables start empty, so these getters return no value rather than
        // a default row.
        QVERIFY(!db().getCompanySettings().has_value());
        QVERIFY(!db().getSerialPortSettings().has_value());
    }

    // Only the name is supplied. The row comes back with sync status "pending", no remote id, no
    // update time, and a creation time between the two clock reads around the insert.
    void insertAppliesDefaultsAndCreationTime()
    {
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        FarmersCompanion farmer;
        farmer.name = QStringLiteral("Jean Dupont");
        const qint64 id = db().insertFarmer(farmer);
        const auto row = db().getFarmerById(id);
        QVERIFY(row.has_value());
        QCOMPARE(row->name, QStringLiteral("Jean Dupont"));
        QCOMPARE(row->syncStatus, QStringLiteral("pending"));
        QVERIFY(!row->remoteId.has_value());
        QVERIFY(!row->updatedAt.has_value());
        QVERIFY(row->createdAt.toSecsSinceEpoch() >= before);
        QVERIFY(row->createdAt.toSecsSinceEpoch() <= QDateTime::currentSecsSinceEpoch());
        // Read as a local date-time: the wall-clock fields are local ones.
        QCOMPARE(row->createdAt.toLocalTime().time(), row->createdAt.time());
    }

    // Each row is a text that would break SQL built by string splicing, or a badly encoded round
    // trip: quotes, LIKE wildcards, an injection attempt, accented and non-Latin scripts, and 300
    // characters that each take two bytes in UTF-8.
    void textsRoundTripExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes") << QStringLiteral("O'Brien \"le grand\"");
        QTest::newRow("like wildcards") << QStringLiteral("100% _pur_");
        QTest::newRow("sql") << QStringLiteral("x'); DROP TABLE farmers; --");
        QTest::newRow("accents") << QStringLiteral("Kouassi Adjoua Éloïse à Bouaké");
        QTest::newRow("non latin") << QStringLiteral("قهوة 咖啡 ☕");
        QTest::newRow("long") << QString(300, QChar(u'é'));
    }
    void textsRoundTripExactly()
    {
        QFETCH(QString, text);
        FarmersCompanion farmer;
        farmer.name = text;
        farmer.address = text;
        const qint64 id = db().insertFarmer(farmer);
        const auto row = db().getFarmerById(id);
        QVERIFY(row.has_value());
        QCOMPARE(row->name, text);
        QCOMPARE(row->address.value(), text);
        // The injection text was stored as data: the farmers table still exists and holds just
        // this row.
        QCOMPARE(db().getAllFarmers().size(), 1);
        // The users table is empty, so even the injection text must give a plain "no match" rather
        // than an error.
        QCOMPARE(db().getUserByUsername(text), std::nullopt);
    }

    // The second insert reuses the username with a different hash. The engine's UNIQUE constraint
    // rejects it, the error text names the constraint, and the first row keeps "h1".
    void duplicateUsernameIsRefusedByTheEngine()
    {
        UsersCompanion user;
        user.username = QStringLiteral("awa");
        user.passwordHash = QStringLiteral("h1");
        const qint64 id = db().insertUser(user);
        user.passwordHash = QStringLiteral("h2");
        const QString error = errorOf([&] { db().insertUser(user); });
        QVERIFY2(error.contains(QStringLiteral("UNIQUE")), qPrintable(error));
        QCOMPARE(db().getAllUsers().size(), 1);
        QCOMPARE(db().getUserById(id)->passwordHash, QStringLiteral("h1"));
    }

    // What users read of an engine error: a French sentence by kind, the
    // duplicate worded for its column; the engine's text goes to the
    // diagnostic output only.
    void engineErrorsReachUsersInFrench_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("engineText");
        QTest::addColumn<QString>("expected");
        // For UNIQUE failures, the column after "constraint failed:" chooses the sentence.
        // weighing_code and phone have their own wording, while any other column, such as
        // farmers.name, falls back to the generic duplicate sentence.
        QTest::newRow("duplicate weighing code")
            << SQLITE_CONSTRAINT << "UNIQUE constraint failed: weighings.weighing_code"
            << "Ce code de pesée existe déjà";
        QTest::newRow("duplicate company phone") << SQLITE_CONSTRAINT << "UNIQUE constraint failed: companies.phone"
                                                 << "Ce numéro de téléphone existe déjà";
        QTest::newRow("duplicate elsewhere") << SQLITE_CONSTRAINT << "UNIQUE constraint failed: farmers.name"
                                             << "Cet enregistrement existe déjà";
        QTest::newRow("check") << SQLITE_CONSTRAINT << "CHECK constraint failed: is_active IN (0, 1)"
                               << "Une valeur a été refusée par la base de données";
        QTest::newRow("locked") << SQLITE_BUSY << "database is locked"
                                << "La base de données est occupée par un autre programme (une sauvegarde, une autre "
                                   "fenêtre de Tarvola…). Réessayez dans un instant.";
        QTest::newRow("disk full") << SQLITE_FULL << "database or disk is full"
                                   << "Le disque est plein : libérez de la place sur le disque, puis réessayez.";
        QTest::newRow("read-only") << SQLITE_READONLY << "attempt to write a readonly database"
                                   << "La base de données est en lecture seule : vérifiez les droits sur son fichier "
                                      "et sur son dossier.";
        // The missing table's name is taken from the engine text and quoted in the sentence.
        QTest::newRow("missing table")
            << SQLITE_ERROR << "no such table: weighings"
            << "La base de données est endommagée ou incomplète : il y manque « weighings ».";
        // Errors with no dedicated sentence show only the numeric code; SQLITE_ERROR is 1.
        QTest::newRow("other") << SQLITE_ERROR << "near \"SELEC\": syntax error"
                               << "Erreur de la base de données (code 1).";
        QTest::newRow("not a database") << SQLITE_NOTADB << "file is not a database"
                                        << "Le fichier de la base de données n'est pas une base de données Tarvola "
                                           "(fichier remplacé ou endommagé).";
    }

    void engineErrorsReachUsersInFrench()
    {
        QFETCH(int, code);
        QFETCH(QString, engineText);
        QFETCH(QString, expected);
        // guardLocalStorage must log the engine text as a Qt warning; the escape makes the text a
        // literal pattern, because several texts contain dots and parentheses.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(engineText)));
        try {
            // Throws SQLiteCpp's exception with the chosen result code, as a failing statement
            // would. QFAIL is reached only if guardLocalStorage lets the call return normally.
            guardLocalStorage([&] { throw SQLite::Exception(engineText.toStdString(), code); });
            QFAIL("no exception");
        } catch (const LocalStorageException &error) {
            QCOMPARE(error.message(), expected);
            // Every engine error kind in the table maps to status code 500.
            QCOMPARE(error.statusCode(), 500);
        }
    }

    // The same, from real engine refusals of a real file.
    void realEngineRefusalsAreWordedForTheirColumn()
    {
        UsersCompanion user;
        user.username = QStringLiteral("awa");
        user.passwordHash = QStringLiteral("h1");
        db().insertUser(user);
        // The duplicate logs the engine text naming users.username, and the user-facing sentence
        // is the one for usernames.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("users\\.username")));
        QCOMPARE(storageMessageOf([&] { db().insertUser(user); }), QStringLiteral("Ce nom d'utilisateur existe déjà"));

        const QString directory = m_dir.path() + QStringLiteral("/notadb");
        QDir().mkpath(directory);
        // Fifty lines of ordinary text give a file that exists but is not an SQLite database. Its
        // name matches the file the TestDatabase below opens inside that directory.
        QFile junk(directory + QStringLiteral("/tarvola.db"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray("Bon de livraison n° 12, pas une base.\n").repeated(50));
        junk.close();
        TestDatabase damaged(directory);
        // The file is opened lazily, so the refusal only surfaces on the first query, inside
        // storageMessageOf.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("file is not a database")));
        QCOMPARE(storageMessageOf([&] { damaged.database->getAllUsers(); }),
                 QStringLiteral("Le fichier de la base de données n'est pas une base de données Tarvola (fichier "
                                "remplacé ou endommagé)."));
    }

    // Username lookup is exact: neither a lowercase first letter nor an unaccented E finds
    // "Élodie".
    void usernameLookupIsExact()
    {
        UsersCompanion user;
        user.username = QStringLiteral("Élodie");
        user.passwordHash = QStringLiteral("h");
        db().insertUser(user);
        QVERIFY(db().getUserByUsername(QStringLiteral("Élodie")).has_value());
        QVERIFY(!db().getUserByUsername(QStringLiteral("élodie")).has_value());
        QVERIFY(!db().getUserByUsername(QStringLiteral("Elodie")).has_value());
    }

    // which picks a branch in the test body, and expected must appear within the thrown text. The
    // body then proves each refusal happened before any table changed.
    void checksRefuseWritesBeforeSql_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("expected");
        QTest::newRow("update farmer without name")
            << 0 << QStringLiteral("name: This value was required, but isn't present");
        QTest::newRow("insert user without password")
            << 1 << QStringLiteral("password_hash: This value was required, but isn't present");
        QTest::newRow("null in non-nullable") << 2
                                              << QStringLiteral("name: This column is not nullable and doesn't have a "
                                                                "default value. Null fields thus can't be inserted.");
        QTest::newRow("empty label") << 3 << QStringLiteral("label: Must at least be 1 characters long.");
        QTest::newRow("field type of 21") << 4 << QStringLiteral("field_type: Must at most be 20 characters long.");
        QTest::newRow("update without id") << 5 << QStringLiteral("id: This value was required, but isn't present");
    }
    void checksRefuseWritesBeforeSql()
    {
        QFETCH(int, which);
        QFETCH(QString, expected);
        FarmersCompanion seed;
        seed.name = QStringLiteral("Seed");
        const qint64 farmerId = db().insertFarmer(seed);

        QString error;
        switch (which) {
        // An update carries an id and a phone but no name; the name counts as required even though
        // it is not being changed.
        case 0: {
            FarmersCompanion update;
            update.id = farmerId;
            update.phone = QStringLiteral("0700000000");
            error = errorOf([&] { db().updateFarmer(update); });
            break;
        }
        case 1: {
            UsersCompanion user;
            user.username = QStringLiteral("x");
            error = errorOf([&] { db().insertUser(user); });
            break;
        }
        // The name is explicitly null rather than absent, which gives the not-nullable message
        // instead of the "required" one.
        case 2: {
            FarmersCompanion farmer;
            farmer.name = std::nullopt;
            error = errorOf([&] { db().insertFarmer(farmer); });
            break;
        }
        case 3:
        case 4: {
            WeighingFormFieldsCompanion field;
            field.fieldName = QStringLiteral("origin");
            // Row 3 uses an empty label, below the minimum length of 1; row 4 keeps a valid label
            // so that only the field type is at fault.
            field.label = which == 3 ? QString() : QStringLiteral("Origine");
            if (which == 4) {
                // 21 characters, one more than the 20 allowed for field_type.
                field.fieldType = QString(21, QLatin1Char('t'));
            }
            error = errorOf([&] { db().insertWeighingFormField(field); });
            break;
        }
        // Without an id the update has no row to target and is refused.
        case 5: {
            FarmersCompanion update;
            update.name = QStringLiteral("No id");
            error = errorOf([&] { db().updateFarmer(update); });
            break;
        }
        }
        QVERIFY2(error.contains(expected), qPrintable(error));
        // Nothing reached the tables.
        QCOMPARE(db().getAllFarmers().size(), 1);
        QCOMPARE(db().getFarmerById(farmerId)->name, QStringLiteral("Seed"));
        QVERIFY(db().getAllUsers().isEmpty());
        QVERIFY(db().getAllWeighingFormFields().isEmpty());
    }

    void updateWritesOnlySuppliedColumns()
    {
        UsersCompanion user;
        user.username = QStringLiteral("kone");
        user.passwordHash = QStringLiteral("hash");
        user.role = QStringLiteral("admin");
        user.isActive = false;
        const qint64 id = db().insertUser(user);
        const auto before = db().getUserById(id).value();

        // The 750 ms part tests how sub-second precision is stored.
        const QDateTime login(QDate(2024, 5, 2), QTime(8, 30, 15, 750));
        UsersCompanion update;
        update.id = id;
        update.username = QStringLiteral("kone");
        update.passwordHash = QStringLiteral("hash");
        update.lastLogin = login;
        // role and isActive are absent from the update, so they must keep "admin" and false from
        // the insert.
        db().updateUser(update);

        auto after = db().getUserById(id).value();
        // Milliseconds are dropped toward the earlier second.
        QCOMPARE(after.lastLogin.value(), QDateTime(QDate(2024, 5, 2), QTime(8, 30, 15)));
        // lastLogin is copied from before so that the comparison covers every other column.
        after.lastLogin = before.lastLogin;
        QCOMPARE(after, before);
    }

    // An update whose id matches no row raises no error and does not insert the row.
    void updateOfMissingRowIsSilent()
    {
        FarmersCompanion update;
        update.id = 4242;
        update.name = QStringLiteral("Ghost");
        db().updateFarmer(update);
        QVERIFY(db().getAllFarmers().isEmpty());
    }

    // What the screens that keep their figures rely on: the revision moves
    // with every write (a weighing saved, voided, a base copied in), never
    // with a read or a write that touched no row.
    void dataRevisionMovesWithWritesOnly()
    {
        // Reads the connection's counter directly. The baseline is taken after the first query,
        // because opening the file comes first.
        const auto revision = [this] { return db().connection()->dataRevision(); };
        db().getAllFarmers(); // opens the file
        const quint64 opened = revision();
        db().getAllWeighings();
        db().getAllFarmers();
        QCOMPARE(revision(), opened);
        FarmersCompanion ghost;
        ghost.id = 4242;
        ghost.name = QStringLiteral("Ghost");
        // The update matched no row, so the revision must not move.
        db().updateFarmer(ghost); // no such row
        QCOMPARE(revision(), opened);

        FarmersCompanion farmer;
        farmer.name = QStringLiteral("Awa");
        farmer.id = db().insertFarmer(farmer);
        const quint64 inserted = revision();
        QVERIFY(inserted > opened);
        WeighingsCompanion weighing;
        weighing.weighingCode = QStringLiteral("W-1");
        weighing.status = QStringLiteral("in_progress");
        weighing.farmerId = farmer.id;
        const qint64 id = db().insertWeighing(weighing);
        const quint64 weighed = revision();
        QVERIFY(weighed > inserted);
        // cancelWeighingInProgress reports success and counts as a write.
        QVERIFY(db().cancelWeighingInProgress(id, QStringLiteral("erreur"), QDateTime::currentDateTime()));
        QVERIFY(revision() > weighed);
        const quint64 voided = revision();
        // markDataReplaced advances the revision without any SQL write, as needed when a whole
        // base is copied in.
        db().connection()->markDataReplaced();
        QVERIFY(revision() > voided);
    }

    // Deleting returns the number of rows removed: 1, then 0 for the same id. The next insert
    // still gets a larger id even though the deleted row held the highest one.
    void deleteReportsCountAndIdsAreNeverReused()
    {
        ProductsCompanion product;
        product.name = QStringLiteral("Cacao");
        db().insertProduct(product);
        const qint64 second = db().insertProduct(product);
        QCOMPARE(db().deleteProduct(second), 1);
        QCOMPARE(db().deleteProduct(second), 0);
        const qint64 third = db().insertProduct(product);
        QVERIFY(third > second);
        // Only the name was supplied, so the unit defaults to "kg" and the product is active.
        QCOMPARE(db().getProductById(third)->unit, QStringLiteral("kg"));
        QCOMPARE(db().getProductById(third)->isActive, true);
    }

    // updateCompanySettings keeps a single row with id 1. The first call creates it, and later
    // calls change only the fields they supply.
    void singleRowSaveKeepsOneRow()
    {
        CompanySettingsCompanion first;
        first.name = QStringLiteral("Coopérative de Soubré");
        first.phone = QStringLiteral("0701020304");
        db().updateCompanySettings(first);
        auto row = db().getCompanySettings();
        QVERIFY(row.has_value());
        QCOMPARE(row->id, 1);
        // city was never supplied, so it reads back as an empty QString.
        QCOMPARE(row->city, QString());

        CompanySettingsCompanion second;
        second.city = QStringLiteral("Soubré");
        // Supplies only city; name and phone from the first save must survive.
        db().updateCompanySettings(second);
        row = db().getCompanySettings();
        QCOMPARE(row->id, 1);
        QCOMPARE(row->name, QStringLiteral("Coopérative de Soubré"));
        QCOMPARE(row->phone, QStringLiteral("0701020304"));
        QCOMPARE(row->city, QStringLiteral("Soubré"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM company_settings"), 1);

        SerialPortSettingsCompanion port;
        port.portName = QStringLiteral("/dev/ttyUSB0");
        // Only the port name is given. Baud rate 9600, parity "none", inactive and output "screen"
        // are the defaults read back.
        db().updateSerialPortSettings(port);
        const auto settings = db().getSerialPortSettings().value();
        QCOMPARE(settings.baudRate, 9600);
        QCOMPARE(settings.parity, QStringLiteral("none"));
        QCOMPARE(settings.isActive, false);
        QCOMPARE(settings.outputType, QStringLiteral("screen"));
    }

    void nameSearchFollowsLikeRules()
    {
        for (const char *name : {"Jean Dupont", "JEANNE", "Éric", "éric", "Awa 50% bio", "Awa 50 bio"}) {
            FarmersCompanion farmer;
            farmer.name = QString::fromUtf8(name);
            db().insertFarmer(farmer);
        }
        auto names = [this](const QString &query) {
            QStringList result;
            for (const auto &farmer : db().searchFarmersByName(query)) {
                result << farmer.name;
            }
            return result;
        };
        // Case folding covers ASCII letters: "jean" matches both "Jean Dupont" and "JEANNE".
        QCOMPARE(names(QStringLiteral("jean")), QStringList({"Jean Dupont", "JEANNE"}));
        // Non-ASCII letters are not folded, so "é" matches "éric" but not "Éric".
        QCOMPARE(names(QStringLiteral("é")), QStringList({QStringLiteral("éric")}));
        // An empty query matches all six farmers.
        QCOMPARE(names(QString()).size(), 6);
        // Wildcards typed by the user act as wildcards and never break the query.
        QCOMPARE(names(QStringLiteral("50%")).size(), 2);
        // '_' matches any one character, so "_bio" matches " bio" in both names, and "50%" matched
        // both for the same reason.
        QCOMPARE(names(QStringLiteral("_bio")).size(), 2);
        // A lone quote is treated as data: it matches nothing and does not break the statement.
        QCOMPARE(names(QStringLiteral("'")).size(), 0);
    }

    void weighingQueries()
    {
        auto insert = [this](const QString &code, std::optional<qint64> user, const QString &status) {
            WeighingsCompanion weighing;
            weighing.weighingCode = code;
            weighing.userId = user;
            weighing.status = status;
            // Farmer 999 does not exist, yet the insert succeeds: no foreign key check refuses it.
            weighing.farmerId = qint64(999); // no such farmer: stored all the same
            return db().insertWeighing(weighing);
        };
        insert(QStringLiteral("A"), 1, QStringLiteral("in_progress"));
        insert(QStringLiteral("B"), 2, QStringLiteral("completed"));
        insert(QStringLiteral("C"), std::nullopt, QStringLiteral("in_progress"));
        QCOMPARE(db().getAllWeighings().size(), 3);
        QCOMPARE(db().getWeighingsByUser(1).size(), 1);
        QCOMPARE(db().getWeighingsByUser(77).size(), 0);
        // Two of the three weighings have status "in_progress", including the one with no user.
        QCOMPARE(db().getWeighingsInProgress().size(), 2);
        QVERIFY(!db().getFarmerById(999).has_value());
        QCOMPARE(db().getAllWeighings().at(0).farmerId.value(), 999);
    }

    void weighingCodeCountsTheDayAndRollsOver()
    {
        // Codes take their day from the test's fake clock and have the form YYYYMMDD-NNNN.
        auto clock = m_test->clock;
        clock->set(QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59)));
        // No weighing exists yet, so the first number of the day is 0001.
        QCOMPARE(db().generateWeighingCode(), QStringLiteral("20240315-0001"));
        for (int i = 0; i < 3; ++i) {
            WeighingsCompanion weighing;
            // The three inserts take 0001 to 0003 at 23:59:59 on 15 March.
            db().insertWeighingWithNewCode(weighing);
        }
        // A code of another day with the same digits elsewhere is not counted.
        WeighingsCompanion other;
        // This code belongs to 16 March and must not raise the count for the 15th.
        other.weighingCode = QStringLiteral("20240316-0001");
        db().insertWeighing(other);
        QCOMPARE(db().generateWeighingCode(), QStringLiteral("20240315-0004"));
        clock->set(QDateTime(QDate(2024, 3, 16), QTime(0, 0, 1)));
        // On the 16th, the hand-inserted 20240316-0001 is the highest number, so the next is 0002.
        QCOMPARE(db().generateWeighingCode(), QStringLiteral("20240316-0002"));
        clock->set(QDateTime(QDate(2025, 1, 2), QTime(8, 0)));
        // A new day with no codes restarts at 0001, and the returned code is the one stored.
        const auto [id, code] = db().insertWeighingWithNewCode(WeighingsCompanion{});
        QCOMPARE(code, QStringLiteral("20250102-0001"));
        QCOMPARE(db().getAllWeighings().last().weighingCode, code);
        QVERIFY(id > 0);
    }

    // Without setting the clock, the expected code assumes the fake clock's day is 15 March 2024.
    void weighingCodeNeverCutsLargeCounts()
    {
        // 9999 rows are inserted in one transaction through a single reused statement, so the
        // setup stays fast.
        db().runInDatabaseThread([](SQLite::Database &raw) {
            SQLite::Statement insert(raw, "INSERT INTO weighings (weighing_code) VALUES (?)");
            raw.exec("BEGIN");
            for (int i = 1; i <= 9999; ++i) {
                insert.bind(1, QStringLiteral("20240315-%1").arg(i, 4, 10, QLatin1Char('0')).toStdString());
                insert.exec();
                insert.reset();
            }
            raw.exec("COMMIT");
        });
        // After 9999 the number grows to five digits instead of wrapping or being cut: four digits
        // is only the minimum width.
        QCOMPARE(db().generateWeighingCode(), QStringLiteral("20240315-10000"));
    }

    // The day's next code follows the highest number used that day, so a
    // code deleted by hand, an older file restored or two stations' files
    // merged never give a code that exists already.
    void weighingCodeFollowsTheHighestNumberOfTheDay_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("deleted");
        QTest::addColumn<QString>("expected");
        const auto day = [](const QStringList &numbers) {
            QStringList codes;
            for (const QString &number : numbers) {
                codes << QStringLiteral("20240315-") + number;
            }
            return codes;
        };
        const QStringList five = day({"0001", "0002", "0003", "0004", "0005"});
        // Removing 0002 leaves 0005 as the highest, so the next is 0006 and the gap is not
        // refilled.
        QTest::newRow("a gap in the middle") << five << day({"0002"}) << "20240315-0006";
        // Removing the highest code lowers the maximum to 0004, so 0005 is handed out again; it no
        // longer exists, so no duplicate arises.
        QTest::newRow("the last code deleted") << five << day({"0005"}) << "20240315-0005";
        QTest::newRow("the first code deleted") << five << day({"0001"}) << "20240315-0006";
        QTest::newRow("two stations' files merged")
            << day({"0001", "0002", "0003", "0011", "0012"}) << QStringList() << "20240315-0013";
        // A five-digit number is read whole: 12345 gives 12346.
        QTest::newRow("five digits") << day({"0001", "12345"}) << QStringList() << "20240315-12346";
        // Only suffixes made entirely of digits after "20240315-" count. "0009b", "X", the empty
        // suffix and "00 7" are skipped, as are codes with an underscore or no dash, so 0002 is
        // the highest and the next is 0003.
        QTest::newRow("suffixes that are not numbers are skipped")
            << (day({"0002", "0009b", "X", "", "00 7"})
                << QStringLiteral("20240315_0042") << QStringLiteral("202403150099"))
            << QStringList() << "20240315-0003";
        // "2024031-0050" has the wrong prefix and other days are ignored, so only 0001 counts.
        QTest::newRow("other days do not count")
            << QStringList{"20240314-0040", "20240316-0002", "2024031-0050", "20240315-0001"} << QStringList()
            << "20240315-0002";
        // With every code of the day deleted, numbering restarts at 0001.
        QTest::newRow("every code of the day deleted")
            << day({"0001", "0002"}) << day({"0001", "0002"}) << "20240315-0001";
    }
    void weighingCodeFollowsTheHighestNumberOfTheDay()
    {
        QFETCH(QStringList, codes);
        QFETCH(QStringList, deleted);
        QFETCH(QString, expected);
        db().runInDatabaseThread([&](SQLite::Database &raw) {
            // Seeds through raw SQL so that malformed codes the API might refuse can be stored.
            SQLite::Statement insert(raw, "INSERT INTO weighings (weighing_code, status) VALUES (?, 'completed')");
            for (const QString &code : codes) {
                insert.bind(1, code.toStdString());
                insert.exec();
                insert.reset();
            }
            SQLite::Statement remove(raw, "DELETE FROM weighings WHERE weighing_code = ?");
            for (const QString &code : deleted) {
                remove.bind(1, code.toStdString());
                // A failing QCOMPARE here returns from the lambda only; QTest still records the
                // failure.
                QCOMPARE(remove.exec(), 1);
                remove.reset();
            }
        });
        QCOMPARE(db().generateWeighingCode(), expected);
        // And the weighing is saved with it, then the next one after it.
        const auto [id, code] = db().insertWeighingWithNewCode(WeighingsCompanion{});
        QVERIFY(id > 0);
        QCOMPARE(code, expected);
        // Example: an expected "20240315-0006" gives "0006", so the next code must be
        // "20240315-0007". For 12346 the width of 4 is only a minimum, so the result is 12347.
        const QString number = expected.section(QLatin1Char('-'), 1);
        QCOMPARE(db().generateWeighingCode(),
                 QStringLiteral("20240315-%1").arg(number.toLongLong() + 1, 4, 10, QLatin1Char('0')));
    }

    void concurrentCodesAreUnique()
    {
        // Two callers saving at the same moment never compute the same code.
        QList<QString> codes;
        std::mutex mutex;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // Four threads each save ten weighings through insertWeighingWithNewCode at the same
            // time.
            threads.emplace_back([&] {
                for (int i = 0; i < 10; ++i) {
                    const auto [id, code] = db().insertWeighingWithNewCode(WeighingsCompanion{});
                    // The mutex guards only the shared list; code generation itself runs without
                    // it.
                    std::lock_guard lock(mutex);
                    codes << code;
                }
            });
        }
        for (auto &thread : threads) {
            thread.join();
        }
        // All 40 codes are distinct, so no two concurrent saves received the same number.
        QCOMPARE(QSet<QString>(codes.begin(), codes.end()).size(), 40);
        // Starting from an empty day, the numbering reached 0040.
        QVERIFY(codes.contains(QStringLiteral("20240315-0040")));
    }

    void formFieldsComeInDisplayOrder()
    {
        // Fields with display orders 5, 0, 1 and 0 get ids 1 to 4 in that order.
        for (int order : {5, 0, 1, 0}) {
            WeighingFormFieldsCompanion field;
            field.fieldName = QStringLiteral("f%1").arg(order);
            field.label = QStringLiteral("L");
            field.displayOrder = qint64(order);
            db().insertWeighingFormField(field);
        }
        QList<qint64> orders;
        QList<qint64> ids;
        for (const auto &field : db().getAllWeighingFormFields()) {
            orders << field.displayOrder;
            ids << field.id;
        }
        QCOMPARE(orders, QList<qint64>({0, 0, 1, 5}));
        // Rows sort by display order and then by id, so the two order-0 fields come back as ids 2
        // and 4, followed by 3 (order 1) and 1 (order 5).
        QCOMPARE(ids, QList<qint64>({2, 4, 3, 1}));
    }

    void containersRoundTrip()
    {
        WeighingContainersCompanion container;
        container.name = QStringLiteral("Sac de jute");
        container.tareWeight = 0.75;
        container.syncStatus = QStringLiteral("pending");
        const qint64 id = db().insertWeighingContainer(container);
        auto rows = db().getAllWeighingContainers();
        QCOMPARE(rows.size(), 1);
        // 0.75 is exact in binary floating point, so an exact comparison is valid.
        QCOMPARE(rows.front().tareWeight, 0.75);
        WeighingContainersCompanion update;
        update.id = id;
        update.name = QStringLiteral("Sac");
        update.isActive = false;
        // Only the name and isActive are supplied; the tare weight must remain 0.75.
        db().updateWeighingContainer(update);
        rows = db().getAllWeighingContainers();
        QCOMPARE(rows.front().name, QStringLiteral("Sac"));
        QCOMPARE(rows.front().isActive, false);
        QCOMPARE(rows.front().tareWeight, 0.75);
        // Delete reports 1 row removed, then 0 for the already deleted id.
        QCOMPARE(db().deleteWeighingContainer(id), 1);
        QCOMPARE(db().deleteWeighingContainer(id), 0);
    }
};

// Generates a main that runs the tests under a QCoreApplication, without a GUI. The moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(DatabaseOperationsTest)
#include "tst_database_operations.moc"
