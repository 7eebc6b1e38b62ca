#include "authentication/auth_fixture.h"
#include "core/database/schema.h"
#include "core/errors/local_storage_exception.h"
#include "features/backup/data/repositories/backup_repository.h"
#include "features/backup/presentation/state/backup_monitor.h"
#include "support/old_database_files.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include <atomic>
#include <thread>

using namespace tarvola;
using tarvola::testing::FakeClock;
using tarvola::testing::TestDatabase;

namespace {

qint64 scalar(const QString &path, const char *sql)
{
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
    return file.execAndGet(sql).getInt64();
}

QString integrity(const QString &path)
{
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
    return QString::fromStdString(file.execAndGet("PRAGMA integrity_check").getString());
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
    database.runInDatabaseThread([&](SQLite::Database &raw) {
        SQLite::Transaction transaction(raw);
        SQLite::Statement insert(raw, "INSERT INTO weighings (weighing_code, weight1, origin) VALUES (?, ?, ?)");
        for (int index = 0; index < count; ++index) {
            insert.bind(1, QStringLiteral("%1-%2").arg(prefix).arg(index).toStdString());
            insert.bind(2, 1000.0 + index);
            insert.bind(3, "Soubré, parcelle nord, chemin de la rivière, lot numéro " + std::to_string(index));
            insert.exec();
            insert.reset();
        }
        transaction.commit();
    });
}

QStringList filesIn(const QString &directory)
{
    QStringList names = QDir(directory).entryList(QDir::Files, QDir::Name);
    return names;
}

} // namespace

class BackupsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_test;
    std::shared_ptr<BackupLocalDataSource> m_backups;
    QString m_backupDir;
    int m_case = 0;

    AppDatabase &db() { return *m_test->database; }

    void open(const QString &directory)
    {
        m_backups.reset();
        m_test = std::make_unique<TestDatabase>(directory, m_test ? m_test->clock : std::make_shared<FakeClock>());
        m_backups = std::make_shared<BackupLocalDataSource>(m_test->database, m_test->clock,
                                                            [dir = m_backupDir] { return dir; });
    }

private slots:
    void init()
    {
        ++m_case;
        m_backupDir = m_dir.filePath(QStringLiteral("s%1/Tarvola/Sauvegardes").arg(m_case));
        m_test.reset();
        open(m_dir.filePath(QStringLiteral("db%1").arg(m_case)));
    }
    void cleanup()
    {
        m_backups.reset();
        m_test.reset();
    }

    void copyWhileWeighingsAreSavedHoldsEveryCommittedRow()
    {
        // Large enough for the copy to take many turns on the database thread.
        seed(db(), 40000);
        std::atomic<bool> stop = false;
        std::atomic<qint64> lastInserted = 0;
        std::atomic<int> inserted = 0;
        std::thread saver([&] {
            for (int index = 0; !stop; ++index) {
                lastInserted = db().insertWeighing(weighingRow(QStringLiteral("L-%1").arg(index)));
                ++inserted;
            }
        });
        QTRY_VERIFY(inserted > 0);
        const qint64 committedBefore = lastInserted;
        const int insertedBefore = inserted;
        const QString target = QDir(m_backupDir).filePath(QStringLiteral("pendant.db"));
        QString error;
        try {
            m_backups->backupTo(target);
        } catch (const LocalStorageException &failure) {
            error = failure.message();
        }
        const int insertedDuring = inserted - insertedBefore;
        stop = true;
        saver.join();
        QVERIFY2(error.isEmpty(), qPrintable(error));

        QCOMPARE(integrity(target), QStringLiteral("ok"));
        // Every row committed before the copy started is in it.
        QCOMPARE(scalar(target, "SELECT COUNT(*) FROM weighings WHERE id <= " + QByteArray::number(committedBefore)),
                 committedBefore);
        QVERIFY(scalar(target, "SELECT COUNT(*) FROM weighings") >= committedBefore);
        // Weighings kept being saved while the copy ran: it never held the
        // database for the whole copy.
        QVERIFY2(insertedDuring > 0, "no weighing was saved during the copy");
        QCOMPARE(QFile::permissions(target) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                               QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QVERIFY(!QFile::exists(target + QStringLiteral(".partiel")));
    }

    void rotationKeepsThirtyDaysAndTwelveMonths()
    {
        seed(db(), 10);
        QVERIFY(QDir().mkpath(m_backupDir));
        // Files that are not daily copies are never touched; an unfinished
        // copy left by a power cut is cleared.
        for (const char *other :
             {"notes.txt", "tarvola-avant-restauration-2023-01-02_10-00-00.db", "tarvola-2023-02-30.db",
              "tarvola-2023-01-05.db.bak", "tarvola-2022-12-01.db.partiel"}) {
            QFile file(QDir(m_backupDir).filePath(QString::fromLatin1(other)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        for (QDate day(2023, 1, 1); day <= QDate(2024, 3, 15); day = day.addDays(1)) {
            m_test->clock->set(QDateTime(day, QTime(7, 30)));
            const DailyBackupReport report = m_backups->runDailyBackup();
            QCOMPARE(report.status, DailyBackupStatus::Written);
            QCOMPARE(report.path, QDir(m_backupDir).filePath(dailyBackupFileName(day)));
        }
        // The same day again writes nothing.
        const QByteArray today = contents(QDir(m_backupDir).filePath(QStringLiteral("tarvola-2024-03-15.db")));
        seed(db(), 5, QStringLiteral("late"));
        QCOMPARE(m_backups->runDailyBackup().status, DailyBackupStatus::AlreadyDone);
        QCOMPARE(contents(QDir(m_backupDir).filePath(QStringLiteral("tarvola-2024-03-15.db"))), today);

        QStringList expected{"notes.txt", "tarvola-2023-01-05.db.bak", "tarvola-2023-02-30.db",
                             "tarvola-avant-restauration-2023-01-02_10-00-00.db"};
        for (QDate month(2023, 4, 1); month <= QDate(2024, 2, 1); month = month.addMonths(1)) {
            expected << dailyBackupFileName(month);
        }
        for (QDate day(2024, 2, 15); day <= QDate(2024, 3, 15); day = day.addDays(1)) {
            expected << dailyBackupFileName(day);
        }
        expected.sort();
        QCOMPARE(filesIn(m_backupDir), expected);
    }

    void datesToDelete_data()
    {
        QTest::addColumn<QList<QDate>>("dates");
        QTest::addColumn<QList<QDate>>("deleted");
        QTest::newRow("none") << QList<QDate>{} << QList<QDate>{};
        QList<QDate> workdays;
        for (QDate day(2024, 1, 1); day <= QDate(2024, 3, 15); day = day.addDays(1)) {
            if (day.dayOfWeek() <= 5) {
                workdays << day;
            }
        }
        // 55 working days: the last 30 and the first copy of each month.
        QList<QDate> deletedWorkdays;
        for (const QDate &day : workdays) {
            const bool recent = workdays.indexOf(day) >= workdays.size() - 30;
            if (!recent && day != QDate(2024, 1, 1) && day != QDate(2024, 2, 1)) {
                deletedWorkdays << day;
            }
        }
        QTest::newRow("working days only") << workdays << deletedWorkdays;
        QList<QDate> sparse;
        for (int month = 0; month < 15; ++month) {
            sparse << QDate(2023, 1, 10).addMonths(month) << QDate(2023, 1, 20).addMonths(month);
        }
        // 30 copies over 15 months: all kept by the daily rule.
        QTest::newRow("two a month") << sparse << QList<QDate>{};
        sparse << QDate(2022, 12, 31);
        QTest::newRow("one more, older than twelve months") << sparse << QList<QDate>{QDate(2022, 12, 31)};
    }
    void datesToDelete()
    {
        QFETCH(QList<QDate>, dates);
        QFETCH(QList<QDate>, deleted);
        QList<QDate> result = backupDatesToDelete(dates);
        std::sort(result.begin(), result.end());
        std::sort(deleted.begin(), deleted.end());
        QCOMPARE(result, deleted);
    }

    void restoreReplacesTheDataAfterKeepingIt()
    {
        seed(db(), 2, QStringLiteral("ancienne"));
        const QString backup = m_dir.filePath(QStringLiteral("cle-usb-%1.db").arg(m_case));
        m_backups->backupTo(backup);
        seed(db(), 3, QStringLiteral("recente"));
        QCOMPARE(db().getAllWeighings().size(), 5);

        const BackupFileInfo info = m_backups->inspectBackup(backup);
        QCOMPARE(info.weighingCount, 2);
        QCOMPARE(info.schemaVersion, db::kSchemaVersion);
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
        QVERIFY(!QFile::exists(QDir(m_backupDir).filePath(QStringLiteral(".restauration-en-cours.db"))));
    }

    void olderFileIsUpgradedWhenRestored()
    {
        seed(db(), 4);
        const QString old = m_dir.filePath(QStringLiteral("v4-%1.db").arg(m_case));
        testing::buildOldFile(old, 4);
        const QByteArray oldBytes = contents(old);
        QCOMPARE(m_backups->inspectBackup(old).schemaVersion, 4);
        m_backups->restoreBackup(old);
        QCOMPARE(db().runInDatabaseThread(
                     [](SQLite::Database &raw) { return raw.execAndGet("PRAGMA user_version").getInt(); }),
                 db::kSchemaVersion);
        QCOMPARE(db().getAllWeighings().size(), 1);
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
        QTest::newRow("newer version") << "newer"
                                       << "vient d'une version plus récente de Tarvola (schéma 7";
        QTest::newRow("other SQLite file") << "foreign"
                                           << "ne contient pas de pesées";
        QTest::newRow("damaged pages") << "damaged"
                                       << "est endommagée";
        QTest::newRow("the live file itself") << "live"
                                              << "base de données en service";
        QTest::newRow("missing file") << "missing"
                                      << "Impossible de lire le fichier";
    }
    void badFilesAreRefusedAndNothingChanges()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        seed(db(), 3);
        QString path = m_dir.filePath(QStringLiteral("offert-%1.db").arg(m_case));
        if (kind == QLatin1String("text") || kind == QLatin1String("empty")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("text")) {
                file.write("Ceci est une liste de courses, pas une sauvegarde.\n");
            }
        } else if (kind == QLatin1String("newer") || kind == QLatin1String("damaged")) {
            m_backups->backupTo(path);
            if (kind == QLatin1String("newer")) {
                SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE);
                file.exec("PRAGMA user_version = 7");
            } else {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadWrite));
                const qint64 size = file.size();
                file.seek(size / 2);
                file.write(QByteArray(int(size / 4), '\xA5'));
            }
        } else if (kind == QLatin1String("foreign")) {
            SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            file.exec("CREATE TABLE recettes (nom TEXT)");
        } else if (kind == QLatin1String("live")) {
            path = m_test->filePath();
        } else {
            path = m_dir.filePath(QStringLiteral("absent.db"));
        }
        const QByteArray before = contents(m_test->filePath());
        QString refusal;
        try {
            m_backups->restoreBackup(path);
        } catch (const LocalStorageException &error) {
            refusal = error.message();
        }
        QVERIFY2(refusal.contains(message), qPrintable(refusal));
        QCOMPARE(contents(m_test->filePath()), before);
        QCOMPARE(db().getAllWeighings().size(), 3);
        // Refused before anything was copied aside.
        QVERIFY(!QDir(m_backupDir).exists() || filesIn(m_backupDir).isEmpty());
    }

    void damagedDatabaseIsNotCopiedOverAGoodCopy()
    {
        const QString directory = m_test->directory;
        seed(db(), 20000);
        m_test->clock->set(QDateTime(QDate(2024, 3, 14), QTime(7, 0)));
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
            file.seek(pageSize * 40);
            file.write(QByteArray(int(pageSize * 20), '\x5A'));
        }
        m_test = std::make_unique<TestDatabase>(directory);
        m_backups = std::make_shared<BackupLocalDataSource>(m_test->database, m_test->clock,
                                                            [dir = m_backupDir] { return dir; });
        m_test->clock->set(QDateTime(QDate(2024, 3, 15), QTime(7, 0)));

        const DailyBackupReport report = m_backups->runDailyBackup();
        QCOMPARE(report.status, DailyBackupStatus::DatabaseDamaged);
        QVERIFY2(report.message.startsWith(QStringLiteral("La vérification de la base de données a signalé un "
                                                          "problème")),
                 qPrintable(report.message));
        QVERIFY(report.lastGoodBackup.has_value());
        QCOMPARE(report.lastGoodBackup->date(), QFileInfo(yesterday).lastModified().date());
        QVERIFY(!QFile::exists(QDir(m_backupDir).filePath(dailyBackupFileName(QDate(2024, 3, 15)))));
        QCOMPARE(contents(yesterday), goodCopy);

        // The refresh at sign-out fails its check and leaves the copies too.
        const DailyBackupReport refresh = m_backups->refreshTodayBackup();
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
        const QString today = QDir(m_backupDir).filePath(dailyBackupFileName(m_test->clock->now().date()));
        QCOMPARE(scalar(today, "SELECT COUNT(*) FROM weighings"), 2);
        seed(db(), 3, QStringLiteral("jour"));
        QCOMPARE(m_backups->refreshTodayBackup().status, DailyBackupStatus::Written);
        QCOMPARE(scalar(today, "SELECT COUNT(*) FROM weighings"), 5);
    }
};

// The daily run follows the session and tells an administrator once.
class FakeBackupRepository final : public IBackupRepository {
public:
    std::atomic<int> dailyRuns = 0;
    std::atomic<int> refreshes = 0;
    DailyBackupReport next;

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
    Result<QString> backupNow(const QString &destination) override { return destination; }
    Result<std::optional<QDateTime>> getLastBackupTime() override { return std::optional<QDateTime>(); }
    Result<BackupFileInfo> inspectBackup(const QString &) override { return BackupFileInfo{}; }
    Result<RestoreReport> restoreBackup(const QString &) override { return RestoreReport{}; }
};

class BackupMonitorTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void dailyRunFollowsTheSessionAndTheAdministratorIsToldOnce()
    {
        testing::AuthFixture fixture(m_dir.path());
        fixture.addUser(QStringLiteral("chef"), QStringLiteral("motdepasse1"), QStringLiteral("admin"));
        fixture.addUser(QStringLiteral("awa"), QStringLiteral("motdepasse2"));
        auto repository = std::make_shared<FakeBackupRepository>();
        repository->next.status = DailyBackupStatus::Failed;
        repository->next.message = QStringLiteral("disque plein");
        BackupMonitor monitor(std::make_shared<RunDailyBackupUseCase>(repository),
                              std::make_shared<RefreshTodayBackupUseCase>(repository), fixture.auth);
        QCOMPARE(repository->dailyRuns, 0);

        // Once the sign-in screen is decided, not before.
        fixture.auth->checkAuthStatus();
        QTRY_VERIFY(monitor.state().lastReport.has_value());
        QCOMPARE(repository->dailyRuns, 1);
        QVERIFY(monitor.state().unseenProblem.has_value());
        QVERIFY(!monitor.takeProblemToShow()); // nobody signed in

        fixture.auth->login(QStringLiteral("awa"), QStringLiteral("motdepasse2"));
        QTRY_COMPARE(repository->dailyRuns, 2);
        QTRY_VERIFY(!monitor.state().running);
        QVERIFY(!monitor.takeProblemToShow()); // an operator is never told
        fixture.auth->logout();
        QTRY_COMPARE(repository->refreshes, 1);
        QTRY_VERIFY(!monitor.state().running);

        fixture.auth->login(QStringLiteral("chef"), QStringLiteral("motdepasse1"));
        QTRY_COMPARE(repository->dailyRuns, 3);
        QTRY_VERIFY(!monitor.state().running);
        const auto problem = monitor.takeProblemToShow();
        QVERIFY(problem.has_value());
        QCOMPARE(problem->message, QStringLiteral("disque plein"));
        QVERIFY(!monitor.takeProblemToShow()); // once

        // A later successful copy leaves nothing to tell.
        repository->next = DailyBackupReport{DailyBackupStatus::Written, QStringLiteral("x.db"), {}, {}};
        fixture.auth->logout();
        QTRY_COMPARE(repository->refreshes, 2);
        QTRY_VERIFY(!monitor.state().running);
        QVERIFY(!monitor.state().unseenProblem.has_value());
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testing::TemporaryHome home;
    int status = 0;
    {
        BackupsTest backups;
        status |= QTest::qExec(&backups, argc, argv);
    }
    {
        BackupMonitorTest monitor;
        status |= QTest::qExec(&monitor, argc, argv);
    }
    return status;
}
#include "tst_backups.moc"
