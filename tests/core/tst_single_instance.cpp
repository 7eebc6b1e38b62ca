// One main window per user: the claim on the lock file beside the database,
// across real processes.

#include "core/platform/single_instance.h"
#include "support/mount_sandbox.h"
#include "support/test_environment.h"

#include <QProcess>
#include <QSysInfo>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvola;

namespace {

// The lock file's record: pid, program name, host name and user id, one per line, each ending in a
// newline; files are compared with it byte for byte.
QByteArray lockText(qint64 pid, const QString &program, const QString &host, qint64 userId)
{
    return QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + host.toUtf8() + '\n' +
           QByteArray::number(userId) + '\n';
}

QString thisProgram()
{
    // File name of this running executable, read through /proc/self/exe; this is the program a
    // live holder's pid is expected to run.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

    testing::TemporaryHome m_home;

    QString lockFile() const { return m_home.documentsPath() + QStringLiteral("/tarvola.db.lock"); }

    // Starts a second program on the same lock file.
    std::unique_ptr<QProcess> startProbe()
    {
        // As the tests use it, the probe prints CLAIMED while it holds the lock, or prints RUNNING
        // and exits with 3 when another start holds it.
        auto probe = std::make_unique<QProcess>();
        probe->start(QStringLiteral(INSTANCE_PROBE_PATH), {lockFile()});
        return probe;
    }

private slots:
    void lockLivesBesideTheDatabase() { QCOMPARE(SingleInstance::defaultLockFilePath(), lockFile()); }

    // A second start finds the first, asks it to show its window and ends.
    void secondStartShowsTheFirstAndEnds()
    {
        // The claim's instance owns the lock; resetting it releases the lock.
        auto first = SingleInstance::claim(lockFile());
        QCOMPARE(first.outcome, SingleInstance::Outcome::Claimed);
        int showRequests = 0;
        first.instance->setShowRequestHandler([&showRequests] { ++showRequests; });

        auto second = startProbe();
        // The probe must end within 10 s with code 3 and RUNNING, and the first instance must see
        // exactly one show request.
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 10000);
        QCOMPARE(second->exitCode(), 3);
        QCOMPARE(second->readAllStandardOutput().trimmed(), QByteArray("RUNNING"));
        QTRY_COMPARE(showRequests, 1);

        // Once the first ends, a new start is the only one again.
        first.instance.reset();
        // With the first instance released, claiming again succeeds.
        auto third = SingleInstance::claim(lockFile());
        QCOMPARE(third.outcome, SingleInstance::Outcome::Claimed);
    }

    // A program that died without releasing its claim (a crash, a power
    // cut) does not keep the station from starting.
    void claimOfADeadProgramIsRecovered()
    {
        auto holder = startProbe();
        QByteArray said;
        // Output is gathered across polls, since CLAIMED may arrive in pieces.
        QTRY_VERIFY2_WITH_TIMEOUT((said += holder->readAllStandardOutput()).contains("CLAIMED"), said.constData(),
                                  10000);
        // While the probe lives, this process finds the lock held.
        QCOMPARE(SingleInstance::claim(lockFile()).outcome, SingleInstance::Outcome::AlreadyRunning);

        ::kill(pid_t(holder->processId()), SIGKILL);
        // SIGKILL gives the probe no chance to release, so its lock file remains for the next
        // claim to recover.
        QVERIFY(holder->waitForFinished(10000));
        QVERIFY(QFile::exists(lockFile())); // left behind
        auto next = SingleInstance::claim(lockFile());
        QCOMPARE(next.outcome, SingleInstance::Outcome::Claimed);

        // And the new holder is reachable by the next start.
        int showRequests = 0;
        next.instance->setShowRequestHandler([&showRequests] { ++showRequests; });
        auto another = startProbe();
        QTRY_COMPARE_WITH_TIMEOUT(another->state(), QProcess::NotRunning, 10000);
        QCOMPARE(another->exitCode(), 3);
        QTRY_COMPARE(showRequests, 1);
    }

    void lockThatCannotBeWrittenIsReported()
    {
        // /dev/null is not a folder, so no file can be created under it; the error must say so in
        // French.
        const auto claim = SingleInstance::claim(QStringLiteral("/dev/null/tarvola.db.lock"));
        QCOMPARE(claim.outcome, SingleInstance::Outcome::Unavailable);
        QVERIFY2(claim.error.contains(QStringLiteral("un élément du chemin n'est pas un dossier")),
                 qPrintable(claim.error));
    }

    // A lock file no live Tarvola of this user on this host answers for
    // never keeps the station from starting: it is taken over, and a
    // diagnostic line says why.
    void staleLocksAreTakenOver_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("empty (0 bytes)") << "empty"
                                         << "fichier vide ou illisible";
        QTest::newRow("garbage") << "garbage"
                                 << "fichier vide ou illisible";
        QTest::newRow("written under another host name") << "other host"
                                                         << "écrit sur un autre ordinateur (« ancien-nom »)";
        QTest::newRow("its process is gone") << "dead"
                                             << "n'existe plus";
        QTest::newRow("its process id now runs another program") << "reused"
                                                                 << "n'est pas tst_single_instance (« sleep »)";
        QTest::newRow("written by another user") << "other user"
                                                 << "écrit par un autre utilisateur";
        QTest::newRow("its process belongs to another user") << "other user's process"
                                                             << "appartient à un autre utilisateur";
        QTest::newRow("alive but silent") << "silent"
                                          << "ne répond pas sur son canal local";
        QTest::newRow("a link") << "link"
                                << "c'est un lien";
    }
    // Each row leaves a lock that no live holder answers for. The claim must succeed and log
    // "repris" with the row's reason. The lock must then be this process's own regular 0600 file,
    // seen as held by a probe and removed on release.
    void staleLocksAreTakenOver()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        QDir().mkpath(m_home.documentsPath());
        QFile::remove(lockFile());
        const QString host = QSysInfo::machineHostName();
        const qint64 me = ::getpid();
        const qint64 uid = ::geteuid();
        QProcess other;
        QByteArray text;
        if (kind == QLatin1String("garbage")) {
            // The explicit length of 17 keeps the bytes after the leading zero byte, where a plain
            // char pointer would stop.
            text = QByteArray("\x00\xff pas un verrou\n", 17);
        } else if (kind == QLatin1String("other host")) {
            // This process's own pid and program, so that only the host name differs.
            text = lockText(me, thisProgram(), QStringLiteral("ancien-nom"), uid);
        } else if (kind == QLatin1String("dead")) {
            other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
            QVERIFY(other.waitForStarted(10000));
            // The pid is taken before the kill; after waitForFinished, the record names a process
            // that has ended.
            const qint64 gone = other.processId();
            other.kill();
            QVERIFY(other.waitForFinished(10000));
            text = lockText(gone, QStringLiteral("tarvola"), host, uid);
        } else if (kind == QLatin1String("reused")) {
            other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
            QVERIFY(other.waitForStarted(10000));
            // A live pid whose program is sleep, while the record names this test program.
            text = lockText(other.processId(), thisProgram(), host, uid);
        } else if (kind == QLatin1String("other user")) {
            // The record's user id is one more than the effective uid, so it differs.
            text = lockText(me, thisProgram(), host, uid + 1);
        } else if (kind == QLatin1String("other user's process")) {
            if (::geteuid() != 0) {
                QSKIP("lancer un processus d'un autre utilisateur demande root");
            }
            // Switching to uid and gid 65534 needs root, hence the skip above.
            other.start(QStringLiteral("setpriv"),
                        {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                         QStringLiteral("--clear-groups"), QStringLiteral("sleep"), QStringLiteral("30")});
            QVERIFY(other.waitForStarted(10000));
            QTest::qWait(200); // setpriv becomes sleep, of the other user
            text = lockText(other.processId(), QStringLiteral("sleep"), host, uid);
        } else if (kind == QLatin1String("silent")) {
            // The record names this very process, alive and of the same user, yet this process
            // holds no claim, so nothing answers on the local channel.
            text = lockText(me, thisProgram(), host, uid);
        }
        if (kind == QLatin1String("link")) {
            // A symbolic link to a path under home; after the claim, the lock must be a regular
            // file.
            QVERIFY(QFile::link(m_home.path() + QStringLiteral("/ailleurs"), lockFile()));
        } else {
            QFile lock(lockFile());
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(text);
        }

        SingleInstance::Claim claim;
        // Collects the diagnostic lines emitted while claiming.
        const QStringList lines = testing::diagnosticsOf([&] { claim = SingleInstance::claim(lockFile()); });
        // The helper process is killed only after the claim, so its pid is still alive while the
        // claim runs.
        if (other.state() != QProcess::NotRunning) {
            other.kill();
            other.waitForFinished();
        }
        QCOMPARE(claim.outcome, SingleInstance::Outcome::Claimed);
        QVERIFY2(lines.join(u'\n').contains(QStringLiteral("repris")) && lines.join(u'\n').contains(why),
                 qPrintable(lines.join(u'\n')));
        // Now this start's own lock, owner-only, and held.
        QVERIFY(!QFileInfo(lockFile()).isSymLink());
        // Mode 0600 on a regular file: owner read and write only.
        QCOMPARE(testing::modeOf(lockFile()), unsigned(S_IFREG | 0600));
        QFile mine(lockFile());
        QVERIFY(mine.open(QIODevice::ReadOnly));
        // After takeover, the file holds this process's own record.
        QCOMPARE(mine.readAll(), lockText(me, thisProgram(), host, uid));
        auto probe = startProbe();
        QTRY_COMPARE_WITH_TIMEOUT(probe->state(), QProcess::NotRunning, 10000);
        QCOMPARE(probe->readAllStandardOutput().trimmed(), QByteArray("RUNNING"));
        claim.instance.reset();
        // Releasing the claim removes the lock file.
        QVERIFY(!QFile::exists(lockFile()));
    }

    // A start that has just created its lock (locked, not yet listening)
    // holds it: a second start at that moment does not take it.
    void lockedLockIsHeldWhateverItSays()
    {
        QDir().mkpath(m_home.documentsPath());
        QFile::remove(lockFile());
        // Holding flock on a new, empty lock makes the claim report AlreadyRunning whatever the
        // file contains. Closing the descriptor drops the lock, and the next claim succeeds.
        const int descriptor = ::open(QFile::encodeName(lockFile()).constData(), O_RDWR | O_CREAT, 0600);
        QVERIFY(descriptor >= 0);
        QVERIFY(::flock(descriptor, LOCK_EX | LOCK_NB) == 0);
        QCOMPARE(SingleInstance::claim(lockFile()).outcome, SingleInstance::Outcome::AlreadyRunning);
        ::close(descriptor);
        auto claim = SingleInstance::claim(lockFile());
        QCOMPARE(claim.outcome, SingleInstance::Outcome::Claimed);
    }

    // Under umask 000 the lock is still owner-only.
    void lockIsOwnerOnlyUnderAnOpenUmask()
    {
        QDir().mkpath(m_home.documentsPath());
        QFile::remove(lockFile());
        // umask 0 would let new files be created with wider permissions; the lock must still be
        // 0600. The previous mask is restored right after the claim.
        const mode_t previous = ::umask(0);
        auto claim = SingleInstance::claim(lockFile());
        ::umask(previous);
        QCOMPARE(claim.outcome, SingleInstance::Outcome::Claimed);
        QCOMPARE(testing::modeOf(lockFile()), unsigned(S_IFREG | 0600));
    }

    // Documents read-only or full: the start says why in French, never that
    // Tarvola is already open.
    void unwritableLockSaysWhy_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("staleLock");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only") << "read-only" << false << "le disque est en lecture seule";
        QTest::newRow("read-only, a stale lock left") << "read-only" << true << "le disque est en lecture seule";
        QTest::newRow("full") << "full" << false << "le disque est plein";
    }
    void unwritableLockSaysWhy()
    {
        REQUIRE_MOUNT_SANDBOX();
        QFETCH(QString, fault);
        QFETCH(bool, staleLock);
        QFETCH(QString, reason);
        const QString disk =
            m_home.path() + QStringLiteral("/documents-%1").arg(QTest::currentDataTag()).replace(u' ', u'-');
        const QString mounted = testing::mountSmallDisk(disk, 1024);
        // mountSmallDisk returns an empty string on success, otherwise the error to show.
        QVERIFY2(mounted.isEmpty(), qPrintable(mounted));
        const QString lock = disk + QStringLiteral("/tarvola.db.lock");
        if (staleLock) {
            QFile file(lock);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A record with pid 999999 for this host and user, left before the disk is made
            // read-only.
            file.write(lockText(999999, QStringLiteral("tarvola"), QSysInfo::machineHostName(), ::geteuid()));
        }
        const QString faulted =
            fault == QLatin1String("full") ? testing::fillDisk(disk) : testing::remountReadOnly(disk, true);
        QVERIFY2(faulted.isEmpty(), qPrintable(faulted));
        const auto claim = SingleInstance::claim(lock);
        QCOMPARE(claim.outcome, SingleInstance::Outcome::Unavailable);
        QVERIFY2(claim.error.contains(reason), qPrintable(claim.error));
        // The full message shown to the user starts with the claim's error text.
        QVERIFY2(SingleInstance::unavailableMessage(claim).startsWith(claim.error),
                 qPrintable(SingleInstance::unavailableMessage(claim)));
        // A disk fault must never be reported as Tarvola already being open.
        QVERIFY(!claim.error.contains(QStringLiteral("déjà ouvert")));
        testing::unmountDisk(disk);
    }
};

// Runs the tests under a QCoreApplication through the mount sandbox's main macro.
TARVOLA_MOUNT_SANDBOX_TEST_MAIN(SingleInstanceTest, QCoreApplication)
#include "tst_single_instance.moc"
