/*
 * Checks that the application database fails with SQLite's own message and keeps its data when
 * things go wrong: a file that is not SQLite, a read-only file, a directory that cannot be written
 * or created, a write lock held by another connection, permissions left too open, and a writer
 * killed in the middle of a loop. Each case works in its own numbered subdirectory of one
 * temporary directory. Cases that depend on file permissions run a separate probe program, and its
 * exit code and standard output carry the result. Digests taken before and after an operation show
 * that the file's bytes were not changed.
 */
#include "core/database/app_database.h"
#include "core/database/owner_only_file.h"
#include "support/test_environment.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <SQLiteCpp/Database.h>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tarvola;
using tarvola::testing::digestOf;
using tarvola::testing::TestDatabase;

namespace {

// Keeps only the permission bits, so a healthy file gives a value such as 0600. A failed stat
// gives -1, so a missing file never matches an expected mode.
int modeOf(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return -1;
    }
    return int(status.st_mode & 0777);
}

// Opens a TestDatabase and runs one query. Returns the exception's text, or an empty string when
// the query succeeds, which missingDocumentsDirectoryIsCreated compares against.
QString firstStatementError(const QString &directory)
{
    TestDatabase test(directory);
    try {
        test.database->getAllUsers();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

// Bad files, bad directories and a killed writer: the first statement fails
// with the engine's text, nothing is overwritten, and no acknowledged row is
// ever lost.
class DatabaseRobustnessTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Each freshDirectory call increments this, giving r1, r2, and so on, so no case sees files
    // left by another.
    int m_case = 0;
    QString freshDirectory()
    {
        const QString path = m_dir.path() + QStringLiteral("/r%1").arg(++m_case);
        QDir().mkpath(path);
        return path;
    }

    // File permissions do not stop root: as root, the probe runs as "nobody"
    // from a world-readable copy so that the permission checks are real.
    QProcess *startProbe(const QStringList &arguments)
    {
        // The process is parented to the test object, so Qt deletes it with the test and callers
        // never delete it themselves.
        auto *process = new QProcess(this);
        // Root ignores permission bits, so the probe is copied and started through setpriv as uid
        // and gid 65534 with no supplementary groups.
        if (::geteuid() == 0) {
            const QString copy = m_dir.path() + QStringLiteral("/db_probe");
            // The copy is made once in the shared temporary directory, and later probes reuse it.
            if (!QFile::exists(copy)) {
                QFile::copy(QStringLiteral(DB_PROBE_PATH), copy);
                QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
            }
            process->start(QStringLiteral("setpriv"),
                           QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", copy} + arguments);
        } else {
            process->start(QStringLiteral(DB_PROBE_PATH), arguments);
        }
        return process;
    }

    // QTemporaryDir creates its directory for the owner only, and the probe running as 65534 needs
    // read and execute on it to reach the case directories.
    void makeWorldTraversable()
    {
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                QFileDevice::ReadOther | QFileDevice::ExeOther |
                                                QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    }

private slots:
    void initTestCase() { makeWorldTraversable(); }

    void fileThatIsNotSqliteIsNeverOverwritten()
    {
        const QString directory = freshDirectory();
        const QString path = directory + QStringLiteral("/tarvola.db");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file must have content, because SQLite treats an empty file as a new database
            // instead of rejecting it.
            file.write(QByteArray("Ceci est un bon de livraison, pas une base de données.\n").repeated(40));
        }
        const QByteArray before = digestOf(path);
        const QString error = firstStatementError(directory);
        QVERIFY2(error.contains(QStringLiteral("file is not a database")), qPrintable(error));
        QCOMPARE(digestOf(path), before);
        // No rollback journal appeared beside the file, so no write transaction was started on it.
        QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
    }

    void readOnlyFileFailsWithEngineText()
    {
        const QString directory = freshDirectory();
        {
            TestDatabase setup(directory);
            db::FarmersCompanion farmer;
            farmer.name = QStringLiteral("Kofi");
            setup.database->insertFarmer(farmer);
        }
        const QString path = directory + QStringLiteral("/tarvola.db");
        // The file is made read-only for everyone, while others get read and execute on the
        // directory so an unprivileged probe can still open the file.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                             QFileDevice::ReadOther | QFileDevice::ExeOther);
        const QByteArray before = digestOf(path);

        QProcess *probe = startProbe({QStringLiteral("first-statement"), directory});
        QVERIFY(probe->waitForFinished(30000));
        const QString output = QString::fromUtf8(probe->readAllStandardOutput());
        QCOMPARE(probe->exitCode(), 1);
        QVERIFY2(output.contains(QStringLiteral("readonly database")), qPrintable(output));
        QCOMPARE(digestOf(path), before);
    }

    void unwritableDirectoryFailsWithEngineText()
    {
        const QString directory = freshDirectory();
        // No one can write to this directory, so SQLite cannot create the database file there.
        QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                             QFileDevice::ExeOther);
        QProcess *probe = startProbe({QStringLiteral("first-statement"), directory});
        QVERIFY(probe->waitForFinished(30000));
        const QString output = QString::fromUtf8(probe->readAllStandardOutput());
        QCOMPARE(probe->exitCode(), 1);
        QVERIFY2(output.contains(QStringLiteral("unable to open database file")), qPrintable(output));
        QVERIFY(!QFile::exists(directory + QStringLiteral("/tarvola.db")));

        // A documents directory that cannot be created gives a French message.
        QProcess *nested = startProbe({QStringLiteral("first-statement"), directory + QStringLiteral("/Documents")});
        QVERIFY(nested->waitForFinished(30000));
        const QString nestedOutput = QString::fromUtf8(nested->readAllStandardOutput());
        // The Documents subdirectory cannot be made inside the unwritable directory, so the
        // application's own French message is expected instead of SQLite's.
        QVERIFY2(nestedOutput.contains(QStringLiteral("Impossible de créer le dossier des documents")),
                 qPrintable(nestedOutput));
    }

    void missingDocumentsDirectoryIsCreated()
    {
        // Two levels are missing, so the parent folders must be created as well.
        const QString directory = freshDirectory() + QStringLiteral("/Documents/sub");
        QCOMPARE(firstStatementError(directory), QString());
        QVERIFY(QFile::exists(directory + QStringLiteral("/tarvola.db")));
    }

    // Another program (a backup, the sqlite3 tool) holding a write on the
    // file neither stops a read nor makes a write fail at once: the read
    // needs no write lock, the write waits until the file is free.
    void anotherProgramsWriteIsWaitedFor()
    {
        const QString directory = freshDirectory();
        {
            TestDatabase setup(directory);
            db::FarmersCompanion farmer;
            farmer.name = QStringLiteral("Kofi");
            setup.database->insertFarmer(farmer);
        }
        // This second connection waits up to 5000 ms on a busy file. BEGIN IMMEDIATE takes the
        // write lock at once, so the station's reads go through but its writes must wait.
        SQLite::Database other((directory + QStringLiteral("/tarvola.db")).toStdString(), SQLite::OPEN_READWRITE, 5000);
        other.exec("BEGIN IMMEDIATE");
        other.exec("INSERT INTO farmers (name) VALUES ('Awa')");

        TestDatabase station(directory);
        QCOMPARE(station.database->getAllFarmers().size(), 1); // the other's row is not committed yet

        // Commits after 800 ms on another thread, and the station's insert below blocks until
        // then.
        std::thread release([&other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            other.exec("COMMIT");
        });
        db::FarmersCompanion farmer;
        farmer.name = QStringLiteral("Yao");
        QElapsedTimer clock;
        clock.start();
        QVERIFY(station.database->insertFarmer(farmer) > 0);
        const qint64 waited = clock.elapsed();
        release.join();
        // Waiting at least 500 ms shows the insert waited for the lock instead of failing. The gap
        // below 800 ms leaves room for timer slack.
        QVERIFY2(waited >= 500, qPrintable(QString::number(waited)));
        // Three rows: Kofi, Awa committed by the other connection, and Yao.
        QCOMPARE(station.database->getAllFarmers().size(), 3);
    }

    // The file holds the users' password hashes: it and the journal SQLite
    // writes beside it are readable by their owner only, whatever the
    // umask, and an older file left readable by others is tightened.
    void databaseFilesAreReadableByTheirOwnerOnly()
    {
        // Under umask 022 a new file would be 0644, so finding 0600 shows the application sets the
        // mode itself.
        const mode_t previous = ::umask(022);
        const QString directory = freshDirectory();
        TestDatabase fresh(directory);
        db::FarmersCompanion farmer;
        farmer.name = QStringLiteral("Kofi");
        fresh.database->insertFarmer(farmer);
        QCOMPARE(modeOf(fresh.filePath()), 0600);
        // Runs on the database's own thread with its raw connection. The uncommitted insert makes
        // SQLite create the -journal file, and its mode is read before ROLLBACK removes it.
        const int journalMode = fresh.database->runInDatabaseThread([&](SQLite::Database &raw) {
            raw.exec("BEGIN");
            raw.exec("INSERT INTO farmers (name) VALUES ('Awa')");
            const int mode = modeOf(fresh.filePath() + QStringLiteral("-journal"));
            raw.exec("ROLLBACK");
            return mode;
        });
        QCOMPARE(journalMode, 0600);

        const QString older = freshDirectory();
        {
            TestDatabase setup(older);
            setup.database->insertFarmer(farmer);
        }
        const QString olderPath = older + QStringLiteral("/tarvola.db");
        // Widening the file to 0644 imitates an older file. Reopening must bring it back to 0600
        // while the digest stays the same.
        QVERIFY(::chmod(QFile::encodeName(olderPath).constData(), 0644) == 0);
        const QByteArray before = digestOf(olderPath);
        TestDatabase reopened(older);
        QCOMPARE(reopened.database->getAllFarmers().size(), 1);
        QCOMPARE(modeOf(olderPath), 0600);
        QCOMPARE(digestOf(olderPath), before);
        ::umask(previous);
    }

    // The helper that backups use too: a file is created owner-only, an
    // existing one and its companions lose the group and other bits, and
    // nothing is created or changed in their content.
    void ownerOnlyFilePreparation()
    {
        // With umask 0 a new file would be 0666, so 0600 must come from the helper.
        const mode_t previous = ::umask(0);
        const QString directory = freshDirectory();
        const QString path = directory + QStringLiteral("/copie.db");
        db::prepareOwnerOnlyFile(path);
        QCOMPARE(modeOf(path), 0600);
        // The helper only creates an empty file and writes no database into it.
        QCOMPARE(QFileInfo(path).size(), 0);

        for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal")}) {
            QFile file(path + suffix);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("contenu");
            file.close();
            QVERIFY(::chmod(QFile::encodeName(path + suffix).constData(), 0666) == 0);
        }
        db::prepareOwnerOnlyFile(path);
        for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal")}) {
            QCOMPARE(modeOf(path + suffix), 0600);
            QFile file(path + suffix);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("contenu"));
        }
        // The -shm companion did not exist, and the helper does not create it.
        QVERIFY(!QFile::exists(path + QStringLiteral("-shm")));
        // restrictToOwner reports false for a path that does not exist.
        QVERIFY(!db::restrictToOwner(path + QStringLiteral("-absent")));
        ::umask(previous);
    }

    void killedWriterLosesNoAcknowledgedRow()
    {
        const QString directory = freshDirectory();
        // Others get write access here so that a probe running as 65534 can create the database
        // and its journal in this directory.
        QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
        QProcess *writer = startProbe({QStringLiteral("insert-loop"), directory});
        QVERIFY(writer->waitForStarted(10000));
        QByteArray output;
        // Each output line is read as one acknowledged row number. The test waits, for up to 60 s,
        // until 150 lines have arrived, then sends SIGKILL so the writer gets no chance to finish
        // cleanly.
        QTRY_VERIFY_WITH_TIMEOUT((output += writer->readAllStandardOutput()).count('\n') >= 150, 60000);
        ::kill(pid_t(writer->processId()), SIGKILL);
        QVERIFY(writer->waitForFinished(10000));
        output += writer->readAllStandardOutput();

        // The last non-empty line holds the highest acknowledged number, and every row up to it
        // must survive.
        qint64 lastAcknowledged = 0;
        for (const QByteArray &line : output.split('\n')) {
            if (!line.isEmpty()) {
                lastAcknowledged = line.toLongLong();
            }
        }
        QVERIFY(lastAcknowledged >= 150);

        // Opening with plain SQLite, outside the application, lets any leftover journal be handled
        // by the engine before the integrity check runs.
        SQLite::Database raw((directory + QStringLiteral("/tarvola.db")).toStdString(), SQLite::OPEN_READWRITE);
        QCOMPARE(QString::fromStdString(raw.execAndGet("PRAGMA integrity_check").getString()), QStringLiteral("ok"));
        // The recursive query counts numbers from 1 to the bound that have no 'row-N' farmer. For
        // example, with 152 it checks row-1 through row-152, and any missing row makes the count
        // nonzero.
        SQLite::Statement missing(raw, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                       "SELECT COUNT(*) FROM n WHERE NOT EXISTS "
                                       "(SELECT 1 FROM farmers WHERE name = 'row-' || n.i)");
        missing.bind(1, static_cast<int64_t>(lastAcknowledged));
        QVERIFY(missing.executeStep());
        QCOMPARE(missing.getColumn(0).getInt64(), 0);
    }
};

QTEST_GUILESS_MAIN(DatabaseRobustnessTest)
#include "tst_database_robustness.moc"
