/*
 * Tests the backup subsystem end to end. BackupsTest drives a real BackupLocalDataSource over a
 * TestDatabase whose FakeClock the tests move, and covers copies taken while weighings are being
 * saved, daily rotation, restores, refusal of bad files, file modes, wrong clocks, leftover
 * cleanup, killed restores and disk faults. BackupMonitorTest swaps the repository for
 * FakeBackupRepository to check when BackupMonitor runs the daily and sign-out backups and when it
 * hands a problem to an administrator. The helpers in the anonymous namespace open database files
 * with their own SQLite connections, apart from the application's, to inspect or alter them on
 * disk. main sets up the mount sandbox and a temporary home, then runs both test objects and ORs
 * their exit statuses.
 */
#include "authentication/auth_fixture.h"
#include "core/database/schema.h"
#include "core/database/weighing_reports.h"
#include "core/errors/local_storage_exception.h"
#include "features/backup/data/repositories/backup_repository.h"
#include "features/backup/presentation/state/backup_monitor.h"
#include "features/backup/presentation/widgets/backup_alert_presenter.h"
#include "support/mount_sandbox.h"
#include "support/old_database_files.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include <atomic>
#include <csignal>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

using namespace tarvola;
using tarvola::testing::FakeClock;
using tarvola::testing::TestDatabase;

namespace {

// Opens a separate read-only connection, so it sees only what is committed to the file, and
// returns the first column of the first row as a 64-bit integer.
qint64 scalar(const QString &path, const char *sql)
{
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
    return file.execAndGet(sql).getInt64();
}

// Returns the first row of SQLite's integrity check, which is the single word "ok" for a sound
// file. That is the value the tests compare against.
QString integrity(const QString &path)
{
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
    return QString::fromStdString(file.execAndGet("PRAGMA integrity_check").getString());
}

// A missing or unreadable file gives an empty array, the same as an empty file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fills only the code, first weight, first date and origin. The date is fixed so every row is
// alike except for the code the caller passes.
db::WeighingsCompanion weighingRow(const QString &code)
{
    db::WeighingsCompanion row;
    row.weighingCode = code;
    row.weight1 = 1000.0;
    row.weighingDate1 = QDateTime(QDate(2024, 3, 15), QTime(8, 0));
    row.origin = QStringLiteral("Soubré, parcelle nord, chemin de la rivière");
    return row;
}

// Inserts `count` weighings in one transaction.
void seed(AppDatabase &database, int count, const QString &prefix = QStringLiteral("S"))
{
    // Runs on the application's own connection through its database thread. Wrapping every insert
    // in one transaction makes the whole batch a single commit, which keeps tens of thousands of
    // rows fast to seed.
    database.runInDatabaseThread([&](SQLite::Database &raw) {
        SQLite::Transaction transaction(raw);
        // Prepared once and rebound for each row.
        SQLite::Statement insert(raw, "INSERT INTO weighings (weighing_code, weight1, origin) VALUES (?, ?, ?)");
        for (int index = 0; index < count; ++index) {
            // Codes run from "<prefix>-0" to "<prefix>-(count-1)", so two seeds with different
            // prefixes never clash.
            insert.bind(1, QStringLiteral("%1-%2").arg(prefix).arg(index).toStdString());
            insert.bind(2, 1000.0 + index);
            insert.bind(3, "Soubré, parcelle nord, chemin de la rivière, lot numéro " + std::to_string(index));
            insert.exec();
            // reset is needed before the statement can run again with the next row's bindings.
            insert.reset();
        }
        // Without this commit, SQLiteCpp's Transaction rolls everything back when it goes out of
        // scope.
        transaction.commit();
    });
}

QStringList filesIn(const QString &directory)
{
    // Hidden and system entries are included so that dot-named leftovers such as the staged
    // restore file show up. Sorting by name lets the result be compared with a sorted QStringList.
    QStringList names = QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    return names;
}

// Every station's file holds its administrator: a copy without one is
// refused by a restore.
void addAdministrator(AppDatabase &database)
{
    db::UsersCompanion chief;
    chief.username = QStringLiteral("chef");
    chief.passwordHash = QStringLiteral("h");
    // The role the restore check looks for. The "only operators" case turns every role to
    // 'operator' and is refused.
    chief.role = QStringLiteral("admin");
    database.insertUser(chief);
}

// Runs SQL on a file as another program would.
void editFile(const QString &path, const char *sql)
{
    // Opening read-write without OPEN_CREATE requires the file to exist. exec runs every statement
    // in the string, which is how the "retyped column" edit runs two ALTERs in one call.
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE);
    file.exec(sql);
}

void setModificationTime(const QString &path, const QDateTime &time)
{
    // Value-initialised, then both times are set to the same second.
    struct utimbuf times {};
    times.actime = time_t(time.toSecsSinceEpoch());
    times.modtime = times.actime;
    ::utime(QFile::encodeName(path).constData(), &times);
}

// A database's journal mode as the next program to open it reads it: the
// two bytes at offset 18 of its header (1: rollback journal, 2: WAL).
QByteArray journalModeBytes(const QString &path)
{
    // mid returns fewer than two bytes for a short or missing file, so the comparison fails
    // instead of reading out of range. In the SQLite header these are the write and read format
    // versions.
    return contents(path).mid(18, 2);
}

} // namespace

// Each test function, and each data row, gets its own numbered database folder and backups folder
// under one temporary directory, so cases never see each other's files. The data source reaches
// the backups folder only through the lambda built in open().
class BackupsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owns the database and the FakeClock. Reset whenever a test needs the program closed.
    std::unique_ptr<TestDatabase> m_test;
    // Holds a shared reference to m_test's database, so it is always released before m_test is.
    std::shared_ptr<BackupLocalDataSource> m_backups;
    // Captured by value when open() builds the data source. Changing it afterwards has no effect
    // until open() is called again, which backupDiskFullOrReadOnly does.
    QString m_backupDir;
    // Increased in init, which QtTest calls before every test function and every data row, so file
    // names are unique per run.
    int m_case = 0;

    AppDatabase &db() { return *m_test->database; }

    // Drops the data source first so it no longer holds the database it points at. The existing
    // clock, if any, carries over, so a date set earlier still holds after the reopen.
    void open(const QString &directory)
    {
        m_backups.reset();
        // The new TestDatabase is built before the old one is released. When the directory is the
        // same, both are open on it for a moment.
        m_test = std::make_unique<TestDatabase>(directory, m_test ? m_test->clock : std::make_shared<FakeClock>());
        m_backups = std::make_shared<BackupLocalDataSource>(m_test->database, m_test->clock,
                                                            [dir = m_backupDir] { return dir; });
    }

private slots:
    // The backups folder is set before open() so the lambda captures this case's folder. m_test is
    // reset first so open() makes a fresh clock and not the last case's.
    void init()
    {
        ++m_case;
        m_backupDir = m_dir.filePath(QStringLiteral("s%1/Tarvola/Sauvegardes").arg(m_case));
        m_test.reset();
        open(m_dir.filePath(QStringLiteral("db%1").arg(m_case)));
        // Added here so every copy a test takes passes the restore's administrator check.
        addAdministrator(db());
    }
    void cleanup()
    {
        // Same order as in open(): the data source before the database it shares.
        m_backups.reset();
        m_test.reset();
    }

    void copyWhileWeighingsAreSavedHoldsEveryCommittedRow()
    {
        // Large enough for the copy to take many turns on the database thread.
        seed(db(), 40000);
        // Shared with the saver thread, hence atomic.
        std::atomic<bool> stop = false;
        std::atomic<qint64> lastInserted = 0;
        std::atomic<int> inserted = 0;
        // Inserts one weighing after another on the application's connection until stop is set.
        std::thread saver([&] {
            for (int index = 0; !stop; ++index) {
                lastInserted = db().insertWeighing(weighingRow(QStringLiteral("L-%1").arg(index)));
                ++inserted;
            }
        });
        // Waits, while processing events, until the saver has finished at least one insert, so
        // lastInserted is a real id.
        QTRY_VERIFY(inserted > 0);
        // The id of a row the saver had already inserted before the copy began.
        const qint64 committedBefore = lastInserted;
        const int insertedBefore = inserted;
        const QString target = QDir(m_backupDir).filePath(QStringLiteral("pendant.db"));
        QString error;
        // Failures are caught rather than left to abort the test, so the thread is always stopped
        // and joined first.
        try {
            m_backups->backupTo(target);
        } catch (const LocalStorageException &failure) {
            error = failure.message();
        }
        // Taken before stop is set, so it counts only the inserts that finished while backupTo
        // ran.
        const int insertedDuring = inserted - insertedBefore;
        stop = true;
        saver.join();
        // Checked only after join: returning early from the test while the thread were still
        // joinable would end the process.
        QVERIFY2(error.isEmpty(), qPrintable(error));

        QCOMPARE(integrity(target), QStringLiteral("ok"));
        // Every row committed before the copy started is in it.
        QCOMPARE(scalar(target, "SELECT COUNT(*) FROM weighings WHERE id <= " + QByteArray::number(committedBefore)),
                 committedBefore);
        // The copy may also hold rows that were committed while it ran.
        QVERIFY(scalar(target, "SELECT COUNT(*) FROM weighings") >= committedBefore);
        // Weighings kept being saved while the copy ran: it never held the
        // database for the whole copy.
        QVERIFY2(insertedDuring > 0, "no weighing was saved during the copy");
        // None of the group or other bits may be set, so the copy is readable and writable by its
        // owner alone.
        QCOMPARE(QFile::permissions(target) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                               QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QVERIFY(!QFile::exists(target + QStringLiteral(".partiel")));
    }

    // One daily run each morning from 2023-01-01 to 2024-03-15. The rotation must leave exactly
    // the 30 latest days, the first of each month of the last twelve months, and every file that
    // is not a daily copy, including a name with an impossible date (February 30).
    void rotationKeepsThirtyDaysAndTwelveMonths()
    {
        seed(db(), 10);
        QVERIFY(QDir().mkpath(m_backupDir));
        // Files that are not daily copies are never touched; an unfinished
        // copy left by a power cut is cleared.
        for (const char *other :
             {"notes.txt", "tarvola-avant-restauration-2023-01-02_10-00-00.db", "tarvola-2023-02-30.db",
              "tarvola-2023-01-05.db.bak", "tarvola-2022-12-01.db.partiel"}) {
            // Opening write-only creates each file empty.
            QFile file(QDir(m_backupDir).filePath(QString::fromLatin1(other)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        for (QDate day(2023, 1, 1); day <= QDate(2024, 3, 15); day = day.addDays(1)) {
            m_test->clock->set(QDateTime(day, QTime(7, 30)));
            const DailyBackupReport report = m_backups->runDailyBackup();
            QCOMPARE(report.status, DailyBackupStatus::Written);
            // Each day's file name comes from dailyBackupFileName, so the checks below build names
            // the same way.
            QCOMPARE(report.path, QDir(m_backupDir).filePath(dailyBackupFileName(day)));
        }
        // The same day again writes nothing.
        const QByteArray today = contents(QDir(m_backupDir).filePath(QStringLiteral("tarvola-2024-03-15.db")));
        // New rows mean that a second copy would differ from the bytes saved above.
        seed(db(), 5, QStringLiteral("late"));
        QCOMPARE(m_backups->runDailyBackup().status, DailyBackupStatus::AlreadyDone);
        QCOMPARE(contents(QDir(m_backupDir).filePath(QStringLiteral("tarvola-2024-03-15.db"))), today);

        QStringList expected{"notes.txt", "tarvola-2023-01-05.db.bak", "tarvola-2023-02-30.db",
                             "tarvola-avant-restauration-2023-01-02_10-00-00.db"};
        // 2023-04-01 through 2024-02-01 gives eleven monthly copies. March 2024's first is already
        // inside the last thirty days.
        for (QDate month(2023, 4, 1); month <= QDate(2024, 2, 1); month = month.addMonths(1)) {
            expected << dailyBackupFileName(month);
        }
        // 2024 is a leap year: 15 days in February (15th to 29th) plus 15 in March gives the 30.
        for (QDate day(2024, 2, 15); day <= QDate(2024, 3, 15); day = day.addDays(1)) {
            expected << dailyBackupFileName(day);
        }
        // Sorted because filesIn returns names in that order.
        expected.sort();
        QCOMPARE(filesIn(m_backupDir), expected);
    }

    void datesToDelete_data()
    {
        QTest::addColumn<QList<QDate>>("dates");
        QTest::addColumn<QDate>("newestGood"); // invalid: the latest of `dates`
        QTest::addColumn<QList<QDate>>("deleted");
        // An empty list deletes nothing.
        QTest::newRow("none") << QList<QDate>{} << QDate() << QList<QDate>{};
        // Monday to Friday from 2024-01-01 to 2024-03-15: 23 in January, 21 in February and 11 in
        // March.
        QList<QDate> workdays;
        for (QDate day(2024, 1, 1); day <= QDate(2024, 3, 15); day = day.addDays(1)) {
            if (day.dayOfWeek() <= 5) {
                workdays << day;
            }
        }
        // 55 working days: the last 30 and the first copy of each month.
        QList<QDate> deletedWorkdays;
        for (const QDate &day : workdays) {
            // The list is in date order, so the last 30 entries are the 30 latest: Feb 5 to Mar
            // 15. Mar 1 is among them.
            const bool recent = workdays.indexOf(day) >= workdays.size() - 30;
            // Jan 1 (a Monday) and Feb 1 (a Thursday) are the months' first copies. The result is
            // 22 January days plus Feb 2, so 23 deleted and 32 kept.
            if (!recent && day != QDate(2024, 1, 1) && day != QDate(2024, 2, 1)) {
                deletedWorkdays << day;
            }
        }
        QTest::newRow("working days only") << workdays << QDate() << deletedWorkdays;
        QList<QDate> sparse;
        // The 10th and 20th of each month from January 2023 to March 2024: 30 dates.
        for (int month = 0; month < 15; ++month) {
            sparse << QDate(2023, 1, 10).addMonths(month) << QDate(2023, 1, 20).addMonths(month);
        }
        // 30 copies over 15 months: all kept by the daily rule.
        QTest::newRow("two a month") << sparse << QDate() << QList<QDate>{};
        // A 31st date: it is outside the 30 latest, and its month is older than the twelve months
        // kept.
        sparse << QDate(2022, 12, 31);
        QTest::newRow("one more, older than twelve months") << sparse << QDate() << QList<QDate>{QDate(2022, 12, 31)};

        // The clock set back to 2001: the copy just made is the oldest by
        // its date, yet it is never deleted, and nothing dated after it is.
        QList<QDate> year;
        // All 366 days of 2024.
        for (QDate day(2024, 1, 1); day <= QDate(2024, 12, 31); day = day.addDays(1)) {
            year << day;
        }
        // With newestGood at 2001-01-01, every 2024 date is later than it and stays.
        QTest::newRow("clock set back, the copy just made")
            << (QList<QDate>(year) << QDate(2001, 1, 1)) << QDate(2001, 1, 1) << QList<QDate>{};
        QList<QDate> back = year;
        QList<QDate> deletedBack;
        // Forty days, Jan 1 to Feb 9 2001, with Feb 9 as the newest good copy. Jan 11 to Feb 9 are
        // the 30 latest, Jan 1 is January's first, and the nine days between are deleted. The 2024
        // dates stay because they are later than it.
        for (QDate day(2001, 1, 1); day <= QDate(2001, 2, 9); day = day.addDays(1)) {
            back << day;
            if (day > QDate(2001, 1, 1) && day < QDate(2001, 1, 11)) {
                deletedBack << day; // older than the 30 latest of 2001, not January's first
            }
        }
        QTest::newRow("clock set back for forty days") << back << QDate(2001, 2, 9) << deletedBack;
        // A copy dated in the future (the clock was ahead once) takes none
        // of the thirty places of the copies made since.
        QList<QDate> ahead{QDate(2030, 1, 1)};
        QList<QDate> deletedAhead;
        // 44 days, Feb 1 to Mar 15 2024. With Mar 15 as the newest good copy, Feb 15 to Mar 15 are
        // the 30 kept and Feb 1 stays as the month's first. The 2030 date counts as none of the
        // 30, so Feb 2 to Feb 14 (13 days) go, and the 2030 copy itself is not deleted.
        for (QDate day(2024, 2, 1); day <= QDate(2024, 3, 15); day = day.addDays(1)) {
            ahead << day;
            if (day > QDate(2024, 2, 1) && day < QDate(2024, 2, 15)) {
                deletedAhead << day;
            }
        }
        QTest::newRow("a copy dated in the future") << ahead << QDate(2024, 3, 15) << deletedAhead;
    }
    void datesToDelete()
    {
        QFETCH(QList<QDate>, dates);
        QFETCH(QDate, newestGood);
        QFETCH(QList<QDate>, deleted);
        // An invalid newestGood in the data row stands for no newest good copy.
        QList<QDate> result =
            backupDatesToDelete(dates, newestGood.isValid() ? std::optional(newestGood) : std::nullopt);
        // Both lists are sorted so that only which dates are deleted is compared, not their order.
        std::sort(result.begin(), result.end());
        std::sort(deleted.begin(), deleted.end());
        QCOMPARE(result, deleted);
    }

    void restoreReplacesTheDataAfterKeepingIt()
    {
        seed(db(), 2, QStringLiteral("ancienne"));
        // Outside the backups folder, like a copy brought in on removable media.
        const QString backup = m_dir.filePath(QStringLiteral("cle-usb-%1.db").arg(m_case));
        m_backups->backupTo(backup);
        seed(db(), 3, QStringLiteral("recente"));
        QCOMPARE(db().getAllWeighings().size(), 5);

        // Reports the copy's own two rows, not the five now in the live data.
        const BackupFileInfo info = m_backups->inspectBackup(backup);
        QCOMPARE(info.weighingCount, 2);
        QCOMPARE(info.schemaVersion, db::kSchemaVersion);
        // The safety copy's name carries this instant, as checked below.
        m_test->clock->set(QDateTime(QDate(2024, 3, 15), QTime(11, 12, 13)));
        const RestoreReport report = m_backups->restoreBackup(backup);

        // The live connection now reads the restored data and keeps working.
        QCOMPARE(db().getAllWeighings().size(), 2);
        db().insertWeighing(weighingRow(QStringLiteral("apres")));
        QCOMPARE(db().getAllWeighings().size(), 3);
        // What was there before is kept, whole.
        QCOMPARE(QFileInfo(report.previousDataCopy).fileName(),
                 QStringLiteral("tarvola-avant-restauration-2024-03-15_11-12-13.db"));
        QCOMPARE(scalar(report.previousDataCopy, "SELECT COUNT(*) FROM weighings"), 5);
        // The staged copy of the offered file is removed once the restore is done.
        QVERIFY(!QFile::exists(QDir(m_backupDir).filePath(QStringLiteral(".restauration-en-cours.db"))));
    }

    // The head office may hold what the station sent before a restore: the
    // restored station never gives a weighing's or a farmer's id again, and
    // a restored row's next change is newer than any revision sent before.
    void restoredStationGivesNoIdOrRevisionAgain()
    {
        // Queries the live data through the application's connection, not through a separate file
        // connection.
        const auto scalarOf = [this](const std::string &sql) {
            return db().runInDatabaseThread([&](SQLite::Database &raw) { return raw.execAndGet(sql).getInt64(); });
        };
        // Builds the query by concatenation. entity is always a literal written by this test.
        const auto revisionOf = [&](const char *entity, qint64 id) {
            return scalarOf("SELECT revision FROM sync_revisions WHERE entity = '" + std::string(entity) +
                            "' AND local_id = " + std::to_string(id));
        };
        seed(db(), 2, QStringLiteral("ancienne"));
        db::FarmersCompanion farmer;
        farmer.name = QStringLiteral("Kouassi");
        // Its id must get a revision above all earlier ones after the restore.
        const qint64 keptFarmer = db().insertFarmer(farmer);
        // Written before revisions were kept: no entry of its own.
        db().runInDatabaseThread([](SQLite::Database &raw) {
            raw.exec("DELETE FROM sync_revisions WHERE entity = 'weighing' AND local_id = 2");
        });
        const QString backup = m_dir.filePath(QStringLiteral("avant-%1.db").arg(m_case));
        m_backups->backupTo(backup);

        // After the copy: rows the head office may have received, and changes.
        seed(db(), 3, QStringLiteral("recente"));
        farmer.name = QStringLiteral("Yao");
        db().insertFarmer(farmer);
        db().runInDatabaseThread([](SQLite::Database &raw) {
            for (int change = 0; change < 5; ++change) {
                raw.exec("UPDATE weighings SET weight2 = 400 + " + std::to_string(change) + " WHERE id = 1");
            }
        });
        // Taken from the live data just before the restore. The restored file's own maxima are
        // lower, so the checks below show that the restore raises them.
        const qint64 highestWeighing = scalarOf("SELECT MAX(id) FROM weighings");
        const qint64 highestFarmer = scalarOf("SELECT MAX(id) FROM farmers");
        const qint64 highestRevision = scalarOf("SELECT MAX(revision) FROM sync_revisions");
        QVERIFY(highestRevision >= 6);

        // Restores the copy taken before the later rows and changes.
        m_backups->restoreBackup(backup);
        QCOMPARE(db().getAllWeighings().size(), 2);
        for (const qint64 id : {qint64(1), qint64(2)}) {
            // Both restored weighings are checked, including weighing 2, whose revision entry was
            // deleted before the copy.
            QVERIFY2(revisionOf("weighing", id) > highestRevision, qPrintable(QString::number(id)));
        }
        QVERIFY(revisionOf("farmer", keptFarmer) > highestRevision);
        const qint64 restoredRevision = revisionOf("weighing", 1);
        db().runInDatabaseThread(
            [](SQLite::Database &raw) { raw.exec("UPDATE weighings SET weight2 = 380 WHERE id = 1"); });
        // After the restore, the next change to the row advances its revision by exactly one.
        QCOMPARE(revisionOf("weighing", 1), restoredRevision + 1);

        // The restored file holds only ids 1 and 2, yet the next id is above every id handed out
        // before the restore.
        QVERIFY(db().insertWeighing(weighingRow(QStringLiteral("apres"))) > highestWeighing);
        farmer.name = QStringLiteral("Aya");
        QVERIFY(db().insertFarmer(farmer) > highestFarmer);
    }

    void olderFileIsUpgradedWhenRestored()
    {
        seed(db(), 4);
        const QString old = m_dir.filePath(QStringLiteral("v4-%1.db").arg(m_case));
        // Builds a file at schema version 4, which the inspection reports as such.
        testing::buildOldFile(old, 4);
        const QByteArray oldBytes = contents(old);
        QCOMPARE(m_backups->inspectBackup(old).schemaVersion, 4);
        m_backups->restoreBackup(old);
        // Read on the live connection after the restore: the upgraded file is at the current
        // schema.
        QCOMPARE(db().runInDatabaseThread(
                     [](SQLite::Database &raw) { return raw.execAndGet("PRAGMA user_version").getInt(); }),
                 db::kSchemaVersion);
        QCOMPARE(db().getAllWeighings().size(), 1);
        // The running totals are the restored file's, made by its upgrade:
        // its one weighing in progress, not the four of the data replaced.
        QCOMPARE(db().runInDatabaseThread([](SQLite::Database &raw) {
            return db::reports::countWithStatus(raw, db::reports::StatusClass::inProgress, std::nullopt);
        }),
                 qint64(1));
        QVERIFY(db().getAllWeighingFormFields().isEmpty()); // created by the upgrade
        QCOMPARE(contents(old), oldBytes);                  // the chosen file itself is never written
    }

    void badFilesAreRefusedAndNothingChanges_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("text file") << "text"
                                   << "n'est pas une base de données SQLite";
        QTest::newRow("empty file") << "empty"
                                    << "n'est pas une base de données SQLite";
        QTest::newRow("newer version")
            << "newer"
            << QStringLiteral("vient d'une version plus récente de Tarvola (schéma %1").arg(db::kSchemaVersion + 1);
        QTest::newRow("other SQLite file") << "foreign"
                                           << "ne contient pas de pesées";
        QTest::newRow("damaged pages") << "damaged"
                                       << "est endommagée";
        QTest::newRow("the live file itself") << "live"
                                              << "base de données en service";
        QTest::newRow("missing file") << "missing"
                                      << "fichier ou dossier introuvable";
        // Files that pass the integrity check but would lock everybody out
        // once restored.
        QTest::newRow("without the users table") << "no users"
                                                 << "table « users » absente";
        QTest::newRow("with a column renamed") << "renamed column"
                                               << "colonne « users.password_hash » absente";
        QTest::newRow("with a column of another type") << "retyped column"
                                                       << "colonne « weighings.weight1 » de type TEXT au lieu de REAL";
        QTest::newRow("only operators") << "only operators"
                                        << "ne contient aucun compte administrateur actif";
        QTest::newRow("its administrator disabled") << "disabled administrator"
                                                    << "ne contient aucun compte administrateur actif";
        QTest::newRow("an older file its upgrade cannot read")
            << "old without users"
            << "ne correspond pas aux tables de sa version (4) : La base de données est endommagée ou incomplète : il "
               "y manque « users »";
    }
    void badFilesAreRefusedAndNothingChanges()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        seed(db(), 3);
        QString path = m_dir.filePath(QStringLiteral("offert-%1.db").arg(m_case));
        // "empty" leaves a zero-byte file. "text" writes one line of plain text.
        if (kind == QLatin1String("text") || kind == QLatin1String("empty")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("text")) {
                file.write("Ceci est une liste de courses, pas une sauvegarde.\n");
            }
        } else if (kind == QLatin1String("newer") || kind == QLatin1String("damaged")) {
            // Both start from a real copy, which is then altered.
            m_backups->backupTo(path);
            if (kind == QLatin1String("newer")) {
                SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE);
                // One above the current schema, so the file looks as if a newer program wrote it.
                file.exec("PRAGMA user_version = " + std::to_string(db::kSchemaVersion + 1));
            } else {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadWrite));
                const qint64 size = file.size();
                // Overwrites a quarter of the file starting at its middle. A 40 KiB file gets 10
                // KiB written from offset 20 KiB.
                file.seek(size / 2);
                file.write(QByteArray(int(size / 4), '\xA5'));
            }
        } else if (kind == QLatin1String("foreign")) {
            // A valid SQLite file with none of the expected tables.
            SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            file.exec("CREATE TABLE recettes (nom TEXT)");
        } else if (kind == QLatin1String("live")) {
            // Offers the live database file itself.
            path = m_test->filePath();
        } else if (kind == QLatin1String("old without users")) {
            testing::buildOldFile(path, 4);
            // A version-4 file without its users table, which the upgrade cannot read.
            editFile(path, "DROP TABLE users");
        } else if (kind == QLatin1String("missing")) {
            // A path that is never created.
            path = m_dir.filePath(QStringLiteral("absent.db"));
        } else {
            m_backups->backupTo(path);
            // The remaining kinds start from a good copy and get one SQL edit each. Each edit
            // leaves a file that still passes the integrity check.
            const QMap<QString, const char *> edits{
                {QStringLiteral("no users"), "DROP TABLE users"},
                {QStringLiteral("renamed column"), "ALTER TABLE users RENAME COLUMN password_hash TO mot_de_passe"},
                {QStringLiteral("retyped column"),
                 "ALTER TABLE weighings DROP COLUMN weight1; ALTER TABLE weighings ADD COLUMN weight1 TEXT"},
                {QStringLiteral("only operators"), "UPDATE users SET role = 'operator'"},
                {QStringLiteral("disabled administrator"), "UPDATE users SET is_active = 0"},
            };
            // Stops the test if a data row names a kind that has no edit here.
            QVERIFY(edits.contains(kind));
            editFile(path, edits.value(kind));
        }
        // The live file's bytes, compared after both calls to prove nothing was written.
        const QByteArray before = contents(m_test->filePath());
        QString refusal;
        try {
            // If nothing is thrown, refusal stays empty and the contains check below fails.
            m_backups->restoreBackup(path);
        } catch (const LocalStorageException &error) {
            refusal = error.message();
        }
        QVERIFY2(refusal.contains(message), qPrintable(refusal));
        // Offered, it is refused the same way, before any confirmation.
        QString inspected;
        try {
            m_backups->inspectBackup(path);
        } catch (const LocalStorageException &error) {
            inspected = error.message();
        }
        QVERIFY2(inspected.contains(message), qPrintable(inspected));
        QCOMPARE(contents(m_test->filePath()), before);
        QCOMPARE(db().getAllWeighings().size(), 3);
        // Refused before anything was copied aside; the staged copy is gone.
        QVERIFY2(!QDir(m_backupDir).exists() || filesIn(m_backupDir).isEmpty(),
                 qPrintable(filesIn(m_backupDir).join(u' ')));
    }

    void damagedDatabaseIsNotCopiedOverAGoodCopy()
    {
        // Saved because m_test is destroyed before the file is damaged.
        const QString directory = m_test->directory;
        seed(db(), 20000);
        m_test->clock->set(QDateTime(QDate(2024, 3, 14), QTime(7, 0)));
        // A good copy, dated the 14th, that the damaged data must not replace.
        QCOMPARE(m_backups->runDailyBackup().status, DailyBackupStatus::Written);
        const QString yesterday = QDir(m_backupDir).filePath(dailyBackupFileName(QDate(2024, 3, 14)));
        const QByteArray goodCopy = contents(yesterday);

        // The file is damaged while the program is closed.
        m_backups.reset();
        m_test.reset();
        {
            QFile file(QDir(directory).filePath(QStringLiteral("tarvola.db")));
            QVERIFY(file.open(QIODevice::ReadWrite));
            const qint64 pageSize = 4096;
            // Overwrites twenty 4096-byte blocks starting at byte 163840.
            file.seek(pageSize * 40);
            file.write(QByteArray(int(pageSize * 20), '\x5A'));
        }
        // Reopened with a new FakeClock, because no clock is passed. That is why the date is set
        // again below.
        m_test = std::make_unique<TestDatabase>(directory);
        m_backups = std::make_shared<BackupLocalDataSource>(m_test->database, m_test->clock,
                                                            [dir = m_backupDir] { return dir; });
        m_test->clock->set(QDateTime(QDate(2024, 3, 15), QTime(7, 0)));

        const DailyBackupReport report = m_backups->runDailyBackup();
        QCOMPARE(report.status, DailyBackupStatus::DatabaseDamaged);
        QVERIFY2(report.message.startsWith(QStringLiteral("La vérification de la base de données a signalé un "
                                                          "problème")),
                 qPrintable(report.message));
        // The report names the last good copy by its file's modification date, which is the 14th
        // here.
        QVERIFY(report.lastGoodBackup.has_value());
        QCOMPARE(report.lastGoodBackup->date(), QFileInfo(yesterday).lastModified().date());
        QVERIFY(!QFile::exists(QDir(m_backupDir).filePath(dailyBackupFileName(QDate(2024, 3, 15)))));
        QCOMPARE(contents(yesterday), goodCopy);

        // The refresh at sign-out fails its check and leaves the copies too.
        const DailyBackupReport refresh = m_backups->refreshTodayBackup();
        // The sign-out refresh reports Failed, not DatabaseDamaged.
        QCOMPARE(refresh.status, DailyBackupStatus::Failed);
        QVERIFY(!QFile::exists(QDir(m_backupDir).filePath(dailyBackupFileName(QDate(2024, 3, 15)))));
        QCOMPARE(contents(yesterday), goodCopy);

        // The good copy brings the station back.
        m_backups->restoreBackup(yesterday);
        QCOMPARE(m_backups->runDailyBackup().status, DailyBackupStatus::Written);
        QCOMPARE(db().getAllWeighings().size(), 20000);
    }

    void refreshAtSignOutCarriesTheDaysWeighings()
    {
        seed(db(), 2);
        QCOMPARE(m_backups->runDailyBackup().status, DailyBackupStatus::Written);
        // Today's file, named from the clock's current date, since this test never sets it.
        const QString today = QDir(m_backupDir).filePath(dailyBackupFileName(m_test->clock->now().date()));
        QCOMPARE(scalar(today, "SELECT COUNT(*) FROM weighings"), 2);
        seed(db(), 3, QStringLiteral("jour"));
        // The refresh overwrites today's copy, which now holds the 2 + 3 rows.
        QCOMPARE(m_backups->refreshTodayBackup().status, DailyBackupStatus::Written);
        QCOMPARE(scalar(today, "SELECT COUNT(*) FROM weighings"), 5);
    }

    // A file of today's name counts as today's copy only when this program
    // could have made it today; any other is replaced by a fresh copy of the
    // current data, and the day's copy is never skipped.
    void todaysFileCountsOnlyWhenThisProgramMadeItToday_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("counted");
        QTest::newRow("this program's copy of today") << "good" << true;
        QTest::newRow("open to other users") << "mode 0644" << false;
        QTest::newRow("planted by another user") << "other owner" << false;
        QTest::newRow("a link to another file") << "link" << false;
        QTest::newRow("older than the start of the day") << "yesterday" << false;
        QTest::newRow("not a database") << "text" << false;
        QTest::newRow("damaged") << "damaged" << false;
    }
    // Puts a file at today's copy name in each way listed in the data rows, then runs the daily
    // backup. Only a regular file owned by this user, mode 0600, modified today and readable as a
    // sound database counts as today's copy.
    void todaysFileCountsOnlyWhenThisProgramMadeItToday()
    {
        QFETCH(QString, kind);
        QFETCH(bool, counted);
        // Giving a file to another user needs root, so the row is skipped otherwise.
        if (kind == QLatin1String("other owner") && ::geteuid() != 0) {
            QSKIP("donner un fichier à un autre utilisateur demande root");
        }
        seed(db(), 3000);
        const QDate today = m_test->clock->now().date();
        const QString path = QDir(m_backupDir).filePath(dailyBackupFileName(today));
        const QString elsewhere = m_dir.filePath(QStringLiteral("ailleurs-%1.db").arg(m_case));
        // A real copy of the 3000 rows: the source for the file at today's name, or the target of
        // the link.
        m_backups->backupTo(elsewhere);
        QVERIFY(QDir().mkpath(m_backupDir));
        if (kind == QLatin1String("link")) {
            // A symbolic link at today's name pointing at the other copy.
            QVERIFY(QFile::link(elsewhere, path));
        } else if (kind == QLatin1String("text")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("pas une copie\n");
            file.close();
            // Owner-only like the program's own copies, so only its content sets it apart.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        } else {
            QVERIFY(QFile::copy(elsewhere, path));
            // Forces mode 0600 so that the "good" row meets every condition but the one each other
            // row changes.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        }
        if (kind == QLatin1String("mode 0644")) {
            // Group and others may read it.
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        } else if (kind == QLatin1String("other owner")) {
            QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        } else if (kind == QLatin1String("yesterday")) {
            // 23:00 the day before, earlier than the start of today.
            setModificationTime(path, QDateTime(today.addDays(-1), QTime(23, 0)));
        } else if (kind == QLatin1String("damaged")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(4096 * 3);
            // Overwrites eight 4096-byte blocks starting at byte 12288.
            file.write(QByteArray(4096 * 8, '\x5A'));
        }
        // A fresh copy then holds 3002 rows, which tells it apart from the planted copy's 3000.
        seed(db(), 2, QStringLiteral("depuis"));
        const QByteArray linkedBefore = contents(elsewhere);

        const DailyBackupReport report = m_backups->runDailyBackup();
        QCOMPARE(report.status, counted ? DailyBackupStatus::AlreadyDone : DailyBackupStatus::Written);
        if (!counted) {
            // A fresh copy of the current data, of this program's own.
            QVERIFY(!QFileInfo(path).isSymLink());
            QCOMPARE(testing::modeOf(path), unsigned(S_IFREG | 0600));
            QCOMPARE(QFileInfo(path).ownerId(), uint(::geteuid()));
            QCOMPARE(integrity(path), QStringLiteral("ok"));
            // 3000 seeded at first plus the 2 added since.
            QCOMPARE(scalar(path, "SELECT COUNT(*) FROM weighings"), 3002);
        }
        QCOMPARE(contents(elsewhere), linkedBefore); // a link's target is never written
        // The same day again: now it counts.
        QCOMPARE(m_backups->runDailyBackup().status, DailyBackupStatus::AlreadyDone);
    }

    // Under umask 000 a plain mkdir gives a folder anybody may write into:
    // the backups' folder and its copies are owner-only all the same.
    void foldersAndCopiesAreOwnerOnlyUnderAnOpenUmask()
    {
        seed(db(), 5);
        // umask applies to the whole process, so it is put back right after the two calls, before
        // any check can return from the test.
        const mode_t previous = ::umask(0);
        const DailyBackupReport report = m_backups->runDailyBackup();
        // Two folders of this path do not exist yet, so backupTo creates them.
        const QString manual = m_dir.filePath(QStringLiteral("cle%1/nouveau/copie.db").arg(m_case));
        m_backups->backupTo(manual);
        ::umask(previous);
        QCOMPARE(report.status, DailyBackupStatus::Written);
        QCOMPARE(testing::modeOf(m_backupDir), unsigned(S_IFDIR | 0700));
        // The parent folder of the backups folder is owner-only too.
        QCOMPARE(testing::modeOf(QFileInfo(m_backupDir).absolutePath()), unsigned(S_IFDIR | 0700)); // "Tarvola"
        QCOMPARE(testing::modeOf(report.path), unsigned(S_IFREG | 0600));
        QCOMPARE(testing::modeOf(manual), unsigned(S_IFREG | 0600));
        QCOMPARE(testing::modeOf(QFileInfo(manual).absolutePath()), unsigned(S_IFDIR | 0700));

        // A folder left open by an earlier start is closed again.
        QVERIFY(::chmod(QFile::encodeName(m_backupDir).constData(), 0777) == 0);
        m_backups->refreshTodayBackup();
        QCOMPARE(testing::modeOf(m_backupDir), unsigned(S_IFDIR | 0700));
    }

    // A clock set back (to 2001) or once ahead (2030): the copy just made is
    // never deleted, no copy is lost to a wrong date, a copy dated in the
    // future takes no place of the copies made since, and the report says
    // the clock looks wrong.
    void wrongClockNeverCostsACopy()
    {
        seed(db(), 10);
        // 44 daily runs from Feb 1 to Mar 15 2024. Each must leave the clock unquestioned.
        for (QDate day(2024, 2, 1); day <= QDate(2024, 3, 15); day = day.addDays(1)) {
            m_test->clock->set(QDateTime(day, QTime(7, 0)));
            const DailyBackupReport report = m_backups->runDailyBackup();
            QCOMPARE(report.status, DailyBackupStatus::Written);
            QVERIFY(!report.clockDoubt.has_value());
        }
        const QStringList before = filesIn(m_backupDir);
        QCOMPARE(before.size(), 31); // 30 days and February's first

        // The clock jumps back more than twenty years.
        m_test->clock->set(QDateTime(QDate(2001, 1, 1), QTime(7, 0)));
        seed(db(), 1, QStringLiteral("an2001"));
        const DailyBackupReport back = m_backups->runDailyBackup();
        QCOMPARE(back.status, DailyBackupStatus::Written);
        QVERIFY(QFile::exists(back.path));
        // 10 seeded rows plus the 1 added under the 2001 clock.
        QCOMPARE(scalar(back.path, "SELECT COUNT(*) FROM weighings"), 11);
        // The doubt pairs the clock's date with the date of the newest copy in the folder.
        QCOMPARE(back.clockDoubt, (DailyBackupReport::ClockDoubt{QDate(2001, 1, 1), QDate(2024, 3, 15)}));
        QStringList withBack = before;
        withBack << dailyBackupFileName(QDate(2001, 1, 1));
        withBack.sort();
        // All 31 earlier copies stay beside the new one.
        QCOMPARE(filesIn(m_backupDir), withBack);

        // Set right again, with a copy dated 2030 left by a clock once ahead.
        QVERIFY(QFile::copy(back.path, QDir(m_backupDir).filePath(dailyBackupFileName(QDate(2030, 1, 1)))));
        m_test->clock->set(QDateTime(QDate(2024, 3, 16), QTime(7, 0)));
        const DailyBackupReport ahead = m_backups->runDailyBackup();
        QCOMPARE(ahead.status, DailyBackupStatus::Written);
        // The newest copy is now the 2030 one, and the doubt names it.
        QCOMPARE(ahead.clockDoubt, (DailyBackupReport::ClockDoubt{QDate(2024, 3, 16), QDate(2030, 1, 1)}));
        const QStringList after = filesIn(m_backupDir);
        QVERIFY(after.contains(dailyBackupFileName(QDate(2030, 1, 1))));
        QVERIFY(after.contains(dailyBackupFileName(QDate(2024, 3, 16))));
        // The thirty latest copies up to today are all there.
        for (QDate day(2024, 2, 16); day <= QDate(2024, 3, 16); day = day.addDays(1)) {
            QVERIFY2(after.contains(dailyBackupFileName(day)), qPrintable(day.toString(Qt::ISODate)));
        }
        // Feb 15 is now the 31st day back and is rotated out.
        QVERIFY(!after.contains(dailyBackupFileName(QDate(2024, 2, 15))));
    }

    // Left by a copy or a restore cut short (killed, a power cut): removed at
    // the next start, which is the next program that runs the daily backup.
    void leftoversAreClearedAtTheNextStart()
    {
        seed(db(), 5);
        QVERIFY(QDir().mkpath(m_backupDir));
        // The staged restore file and its journal, plus partial copies and a partial journal.
        const QStringList leftovers{".restauration-en-cours.db", ".restauration-en-cours.db-journal",
                                    "tarvola-avant-restauration-2024-03-14_10-00-00.db.partiel",
                                    "tarvola-2024-03-14.db.partiel", "tarvola-2024-03-14.db.partiel-journal"};
        // A finished safety copy and a name that only lacks the leading dot are both kept.
        const QStringList kept{"notes.txt", "tarvola-avant-restauration-2024-03-14_09-00-00.db",
                               "restauration-en-cours.db"};
        for (const QString &name : leftovers + kept) {
            QFile file(QDir(m_backupDir).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 1 KiB each, so no file is empty.
            file.write(QByteArray(1024, 'x'));
        }
        QCOMPARE(m_backups->runDailyBackup().status, DailyBackupStatus::Written);
        QStringList expected = kept;
        expected << dailyBackupFileName(m_test->clock->now().date());
        expected.sort();
        QCOMPARE(filesIn(m_backupDir), expected);
    }

    // A restore killed at any point (the program ended, a power cut) leaves
    // the current data whole, either as it was or restored, never a mix;
    // and its large leftovers go at the next start.
    void killedRestoreLeavesNothingBehind_data()
    {
        // Each row names what the test waits to see on disk before killing the probe.
        QTest::addColumn<QString>("killWhen");
        // The staged copy in the backups folder.
        QTest::newRow("while the file is staged") << ".restauration-en-cours.db";
        // Any name ending in ".partiel" in the backups folder.
        QTest::newRow("while the current data is set aside") << "partiel";
        // SQLite's rollback journal next to the live file.
        QTest::newRow("while the data is replaced") << "tarvola.db-journal";
    }
    void killedRestoreLeavesNothingBehind()
    {
        QFETCH(QString, killWhen);
        const QString liveFolder = m_test->directory;
        // 60000 live rows against 120000 in the offered file, so the row count afterwards tells
        // which data survived.
        seed(db(), 60000, QStringLiteral("courante"));
        const QString offered = m_dir.filePath(QStringLiteral("grande-%1.db").arg(m_case));
        {
            // Its own folder and database build the offered file. Leaving the scope closes them
            // before the probe starts.
            TestDatabase other(m_dir.filePath(QStringLiteral("autre%1").arg(m_case)));
            addAdministrator(*other.database);
            seed(*other.database, 120000, QStringLiteral("sauvee"));
            // A temporary data source used only to write the offered copy.
            BackupLocalDataSource(other.database, other.clock, [this] { return m_backupDir; }).backupTo(offered);
        }
        m_backups.reset();
        m_test.reset(); // the station's program is closed; the probe is it

        QProcess probe;
        // Runs the restore in another process, with the live folder, the backups folder and the
        // offered file as arguments.
        probe.start(QStringLiteral(RESTORE_PROBE_PATH), {liveFolder, m_backupDir, offered});
        QVERIFY(probe.waitForStarted(10000));
        const QString journal = QDir(liveFolder).filePath(QStringLiteral("tarvola.db-journal"));
        // True once the stage named by killWhen is visible on disk.
        const auto seen = [&] {
            if (killWhen == QLatin1String("partiel")) {
                for (const QString &name : QDir(m_backupDir).entryList(QDir::Files)) {
                    if (name.endsWith(QLatin1String(".partiel"))) {
                        return true;
                    }
                }
                return false;
            }
            if (killWhen == QLatin1String("tarvola.db-journal")) {
                return QFile::exists(journal);
            }
            return QFile::exists(QDir(m_backupDir).filePath(killWhen));
        };
        QDeadlineTimer deadline(60000);
        // Polls every 200 µs until the stage is seen, the probe ends by itself, or 60 seconds
        // pass.
        while (!seen() && probe.state() == QProcess::Running && !deadline.hasExpired()) {
            QThread::usleep(200);
        }
        // On failure, the probe's output is shown.
        QVERIFY2(seen(), qPrintable(QString::fromUtf8(probe.readAll())));
        ::kill(pid_t(probe.processId()), SIGKILL);
        QVERIFY(probe.waitForFinished(10000));

        // The next start.
        open(liveFolder);
        const qint64 count = db().getAllWeighings().size();
        // Either all the old data or all the restored data, never a count in between.
        QVERIFY2(count == 60000 || count == 120000, qPrintable(QString::number(count)));
        QCOMPARE(db().runInDatabaseThread([](SQLite::Database &raw) {
            return QString::fromStdString(raw.execAndGet("PRAGMA integrity_check").getString());
        }),
                 QStringLiteral("ok"));
        // The daily run at start is what clears the leftovers checked below.
        QCOMPARE(m_backups->runDailyBackup().status, DailyBackupStatus::Written);
        for (const QString &name : filesIn(m_backupDir)) {
            QVERIFY2(!name.endsWith(QLatin1String(".partiel")) && !name.startsWith(QLatin1String(".restauration")),
                     qPrintable(name));
        }
        // SQLite's own journal is rolled back at the opening, or reset by
        // the first write.
        db().insertWeighing(weighingRow(QStringLiteral("apres-reprise")));
        // After one write on the reopened connection, no rollback journal remains beside the file.
        QVERIFY(!QFile::exists(journal));
    }

    // A copy saved in WAL mode (by another program, or an older build)
    // restores into the live file without turning it to WAL for good.
    void walFileRestoredKeepsTheLiveFileInRollbackMode()
    {
        seed(db(), 4);
        const QString offered = m_dir.filePath(QStringLiteral("wal-%1.db").arg(m_case));
        m_backups->backupTo(offered);
        {
            SQLite::Database file(offered.toStdString(), SQLite::OPEN_READWRITE);
            QCOMPARE(QString::fromStdString(file.execAndGet("PRAGMA journal_mode = WAL").getString()),
                     QStringLiteral("wal"));
            // A fifth row, written while the file is in WAL mode.
            file.exec("INSERT INTO weighings (weighing_code) VALUES ('en-wal')");
        }
        // Once that connection is closed, both header bytes read 2.
        QCOMPARE(journalModeBytes(offered), QByteArray("\x02\x02", 2));
        m_backups->restoreBackup(offered);
        QCOMPARE(db().getAllWeighings().size(), 5);
        QCOMPARE(db().runInDatabaseThread([](SQLite::Database &raw) {
            return QString::fromStdString(raw.execAndGet("PRAGMA journal_mode").getString());
        }),
                 QStringLiteral("delete"));
        // The live file's header is back to the rollback values.
        QCOMPARE(journalModeBytes(m_test->filePath()), QByteArray("\x01\x01", 2));
        // The next program to open it finds it as every station's file is.
        m_backups.reset();
        m_test.reset();
        // Reopens this case's live folder as a new program would.
        open(m_dir.filePath(QStringLiteral("db%1").arg(m_case)));
        QCOMPARE(db().getAllWeighings().size(), 5);
        QVERIFY(!QFile::exists(m_test->filePath() + QStringLiteral("-wal")));
    }

    // The backups' disk full or read-only: the daily copy fails with the
    // reason in French, the older copies stay, nothing half-written stays.
    void backupDiskFullOrReadOnly_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full") << "full"
                              << "Le disque est plein";
        QTest::newRow("read-only") << "read-only"
                                   << "le disque est en lecture seule";
    }
    void backupDiskFullOrReadOnly()
    {
        // Skips the test unless the mount sandbox is available.
        REQUIRE_MOUNT_SANDBOX();
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        const QString disk = m_dir.filePath(QStringLiteral("disque%1").arg(m_case));
        // A 16384 KiB disk. An empty return means it is mounted, otherwise the text says why not.
        const QString mounted = testing::mountSmallDisk(disk, 16384);
        QVERIFY2(mounted.isEmpty(), qPrintable(mounted));
        // The backups folder moves onto the small disk. open() must follow, because the lambda
        // captured the old folder.
        m_backupDir = QDir(disk).filePath(QStringLiteral("Tarvola/Sauvegardes"));
        open(m_test->directory);
        seed(db(), 20000);
        m_test->clock->set(QDateTime(QDate(2024, 3, 14), QTime(7, 0)));
        QCOMPARE(m_backups->runDailyBackup().status, DailyBackupStatus::Written);
        const QString yesterday = QDir(m_backupDir).filePath(dailyBackupFileName(QDate(2024, 3, 14)));
        const QByteArray goodCopy = contents(yesterday);
        // Either fills the disk or remounts it read-only. Each returns an empty string on success.
        const QString faulted =
            fault == QLatin1String("full") ? testing::fillDisk(disk) : testing::remountReadOnly(disk, true);
        QVERIFY2(faulted.isEmpty(), qPrintable(faulted));

        m_test->clock->set(QDateTime(QDate(2024, 3, 15), QTime(7, 0)));
        const DailyBackupReport report = m_backups->runDailyBackup();
        QCOMPARE(report.status, DailyBackupStatus::Failed);
        QVERIFY2(report.message.contains(reason), qPrintable(report.message));
        // The message carries no English text from the system.
        QVERIFY2(!report.message.contains(QLatin1String("Read-only")) &&
                     !report.message.contains(QLatin1String("space")),
                 qPrintable(report.message));
        QCOMPARE(contents(yesterday), goodCopy);
        // Only yesterday's copy is left: nothing of today's attempt stays.
        QCOMPARE(filesIn(m_backupDir), QStringList{dailyBackupFileName(QDate(2024, 3, 14))});
        // Everything is released before unmounting, so no file stays open on the disk.
        m_backups.reset();
        m_test.reset();
        testing::unmountDisk(disk);
    }

    // Less than about 100 MB left on the disk of the database: the report
    // says how much, so an administrator is told.
    void nearlyFullDatabaseDiskIsReported()
    {
        REQUIRE_MOUNT_SANDBOX();
        const QString roomy = m_dir.filePath(QStringLiteral("vaste%1").arg(m_case));
        const QString small = m_dir.filePath(QStringLiteral("petit%1").arg(m_case));
        // A 300 MiB disk and a 60 MiB disk.
        for (const auto &[disk, sizeKiB] : {std::pair{roomy, 300 * 1024}, std::pair{small, 60 * 1024}}) {
            const QString mounted = testing::mountSmallDisk(disk, sizeKiB);
            QVERIFY2(mounted.isEmpty(), qPrintable(mounted));
        }
        // Each open() puts the live database on one of the disks. The backups folder stays where
        // init set it.
        open(roomy);
        // A new database in a new folder needs its administrator again.
        addAdministrator(db());
        QVERIFY(!m_backups->runDailyBackup().lowDiskSpaceBytes.has_value());
        open(small);
        addAdministrator(db());
        const DailyBackupReport report = m_backups->runDailyBackup();
        QVERIFY(!report.isProblem());
        QVERIFY(report.lowDiskSpaceBytes.has_value());
        // The 60 MiB disk, less its file system and the database, leaves more than 50 MiB but less
        // than the threshold.
        QVERIFY(*report.lowDiskSpaceBytes > 50LL * 1024 * 1024 && *report.lowDiskSpaceBytes < kLowDiskSpaceBytes);
        QVERIFY2(BackupAlertPresenter::alertText(report).contains(QStringLiteral("presque plein : il reste")),
                 qPrintable(BackupAlertPresenter::alertText(report)));
        m_backups.reset();
        m_test.reset();
        testing::unmountDisk(roomy);
        testing::unmountDisk(small);
    }
};

// The daily run follows the session and tells an administrator once.
class FakeBackupRepository final : public IBackupRepository {
public:
    // Atomic because QTRY_COMPARE reads them while the monitor's runs may still be under way.
    std::atomic<int> dailyRuns = 0;
    std::atomic<int> refreshes = 0;
    // Returned as-is by both backup calls. Tests change it between sessions.
    DailyBackupReport next;

    // Counts the call and returns the prepared report unchanged.
    Result<DailyBackupReport> runDailyBackup() override
    {
        ++dailyRuns;
        return next;
    }
    Result<DailyBackupReport> refreshTodayBackup() override
    {
        ++refreshes;
        return next;
    }
    // The remaining calls return fixed results and are not looked at by these tests.
    Result<QString> backupNow(const QString &destination) override { return destination; }
    Result<std::optional<QDateTime>> getLastBackupTime() override { return std::optional<QDateTime>(); }
    Result<BackupFileInfo> inspectBackup(const QString &) override { return BackupFileInfo{}; }
    Result<RestoreReport> restoreBackup(const QString &) override { return RestoreReport{}; }
};

// Drives BackupMonitor through a real AuthFixture and the fake repository. Each test uses its own
// folder under one temporary directory.
class BackupMonitorTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void dailyRunFollowsTheSessionAndTheAdministratorIsToldOnce()
    {
        testing::AuthFixture fixture(m_dir.path());
        fixture.addUser(QStringLiteral("chef"), QStringLiteral("motdepasse1"), QStringLiteral("admin"));
        // No role is given, so this account is treated as an operator, as the check after its
        // sign-in shows.
        fixture.addUser(QStringLiteral("awa"), QStringLiteral("motdepasse2"));
        auto repository = std::make_shared<FakeBackupRepository>();
        repository->next.status = DailyBackupStatus::Failed;
        repository->next.message = QStringLiteral("disque plein");
        BackupMonitor monitor(std::make_shared<RunDailyBackupUseCase>(repository),
                              std::make_shared<RefreshTodayBackupUseCase>(repository), fixture.auth);
        // Building the monitor runs nothing by itself.
        QCOMPARE(repository->dailyRuns, 0);

        // Once the sign-in screen is decided, not before.
        fixture.auth->checkAuthStatus();
        QTRY_VERIFY(monitor.state().lastReport.has_value());
        QCOMPARE(repository->dailyRuns, 1);
        QVERIFY(monitor.state().unseenProblem.has_value());
        // The failure is kept as unseen, but with nobody signed in, none is handed out.
        QVERIFY(!monitor.takeProblemToShow()); // nobody signed in

        fixture.auth->login(QStringLiteral("awa"), QStringLiteral("motdepasse2"));
        // Each sign-in runs the daily backup again.
        QTRY_COMPARE(repository->dailyRuns, 2);
        QTRY_VERIFY(!monitor.state().running);
        QVERIFY(!monitor.takeProblemToShow()); // an operator is never told
        fixture.auth->logout();
        // Each sign-out runs the refresh.
        QTRY_COMPARE(repository->refreshes, 1);
        QTRY_VERIFY(!monitor.state().running);

        fixture.auth->login(QStringLiteral("chef"), QStringLiteral("motdepasse1"));
        QTRY_COMPARE(repository->dailyRuns, 3);
        QTRY_VERIFY(!monitor.state().running);
        // The problem kept from the earlier failed runs is handed to the administrator.
        const auto problem = monitor.takeProblemToShow();
        QVERIFY(problem.has_value());
        QCOMPARE(problem->message, QStringLiteral("disque plein"));
        QVERIFY(!monitor.takeProblemToShow()); // once

        // A later successful copy leaves nothing to tell.
        repository->next = DailyBackupReport{};
        repository->next.status = DailyBackupStatus::Written;
        repository->next.path = QStringLiteral("x.db");
        fixture.auth->logout();
        QTRY_COMPARE(repository->refreshes, 2);
        QTRY_VERIFY(!monitor.state().running);
        QVERIFY(!monitor.state().unseenProblem.has_value());
    }

    // A clock that looks wrong and a nearly full disk come with the report of
    // a backup that worked: told to an administrator once, and no longer
    // once they no longer hold.
    void warningsAreToldOnceAndDroppedWhenTheyNoLongerHold()
    {
        testing::AuthFixture fixture(m_dir.filePath(QStringLiteral("warnings")));
        fixture.addUser(QStringLiteral("chef"), QStringLiteral("motdepasse1"), QStringLiteral("admin"));
        auto repository = std::make_shared<FakeBackupRepository>();
        repository->next.status = DailyBackupStatus::Written;
        repository->next.clockDoubt = DailyBackupReport::ClockDoubt{QDate(2001, 1, 1), QDate(2024, 3, 15)};
        // 40 MiB, which the alert shows as "40 Mo".
        repository->next.lowDiskSpaceBytes = 40LL * 1024 * 1024;
        BackupMonitor monitor(std::make_shared<RunDailyBackupUseCase>(repository),
                              std::make_shared<RefreshTodayBackupUseCase>(repository), fixture.auth);
        fixture.auth->login(QStringLiteral("chef"), QStringLiteral("motdepasse1"));
        QTRY_COMPARE(repository->dailyRuns, 1);
        QTRY_VERIFY(!monitor.state().running);
        const auto told = monitor.takeProblemToShow();
        QVERIFY(told.has_value());
        const QString text = BackupAlertPresenter::alertText(*told);
        QVERIFY2(text.contains(QStringLiteral("La date de l'ordinateur semble fausse : il indique le 01/01/2001, mais "
                                              "la sauvegarde la plus récente est datée du 15/03/2024.")),
                 qPrintable(text));
        // The alert names the newest copy's file, built from its date.
        QVERIFY2(text.contains(QStringLiteral("« tarvola-2024-03-15.db »")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("presque plein : il reste 40 Mo")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("n'a pas pu être faite")), qPrintable(text));

        // Still so at the next sign-in (the free space a little lower): not
        // told again.
        repository->next.lowDiskSpaceBytes = 39LL * 1024 * 1024;
        fixture.auth->logout();
        fixture.auth->login(QStringLiteral("chef"), QStringLiteral("motdepasse1"));
        QTRY_COMPARE(repository->dailyRuns, 2);
        QTRY_VERIFY(!monitor.state().running);
        QVERIFY(!monitor.takeProblemToShow());

        // The clock set right: only the disk is left, and it was told.
        repository->next.clockDoubt.reset();
        repository->next.status = DailyBackupStatus::AlreadyDone;
        fixture.auth->logout();
        fixture.auth->login(QStringLiteral("chef"), QStringLiteral("motdepasse1"));
        QTRY_COMPARE(repository->dailyRuns, 3);
        QTRY_VERIFY(!monitor.state().running);
        const auto diskOnly = monitor.takeProblemToShow();
        QVERIFY(diskOnly.has_value());
        QVERIFY(!diskOnly->clockDoubt.has_value());

        // Room made: nothing left to tell, even with no new copy written.
        repository->next.lowDiskSpaceBytes.reset();
        QTRY_VERIFY(!monitor.state().running);
        monitor.runDailyBackup();
        QTRY_COMPARE(repository->dailyRuns, 4);
        QTRY_VERIFY(!monitor.state().running);
        QVERIFY(!monitor.state().unseenProblem.has_value());
    }

    // A station without users (a disk replaced, a database deleted) writes
    // no copy of its empty data: it would push a real copy out of the
    // rotation while a restore waits. The first sign-in runs it.
    void noDailyCopyOfAStationWithoutUsers()
    {
        testing::AuthFixture fixture(m_dir.filePath(QStringLiteral("empty")));
        auto repository = std::make_shared<FakeBackupRepository>();
        repository->next.status = DailyBackupStatus::Written;
        BackupMonitor monitor(std::make_shared<RunDailyBackupUseCase>(repository),
                              std::make_shared<RefreshTodayBackupUseCase>(repository), fixture.auth);
        fixture.auth->checkAuthStatus();
        // With no users, the fixture asks for setup.
        QTRY_VERIFY(std::holds_alternative<AuthNeedsSetup>(fixture.auth->state()));
        // Gives any queued run time to happen, so the zero below is meaningful.
        QTest::qWait(100);
        QCOMPARE(repository->dailyRuns, 0);
        // Creating the first administrator signs in, and that sign-in starts the first daily run.
        fixture.auth->createFirstAdmin(QStringLiteral("chef"), QStringLiteral("motdepasse1"));
        QTRY_VERIFY(std::holds_alternative<AuthAuthenticated>(fixture.auth->state()));
        QTRY_COMPARE(repository->dailyRuns, 1);
    }
};

int main(int argc, char **argv)
{
    // Called first, with the raw arguments, before the application object exists.
    testing::enterMountSandbox(argc, argv);
    QCoreApplication app(argc, argv);
    // One temporary home for the whole run, alive while both test objects execute.
    testing::TemporaryHome home;
    int status = 0;
    {
        // Each test object sits in its own scope, so it is destroyed before the next one runs.
        BackupsTest backups;
        // ORing the statuses makes the exit code non-zero if either object had a failure.
        status |= QTest::qExec(&backups, argc, argv);
    }
    {
        BackupMonitorTest monitor;
        status |= QTest::qExec(&monitor, argc, argv);
    }
    return status;
}
#include "tst_backups.moc"
