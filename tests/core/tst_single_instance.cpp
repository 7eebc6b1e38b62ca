// One main window per user: the claim on the lock file beside the database,
// across real processes.

#include "core/platform/single_instance.h"
#include "support/test_environment.h"

#include <QProcess>
#include <QTest>

#include <csignal>

using namespace tarvola;

class SingleInstanceTest : public QObject {
    Q_OBJECT

    testing::TemporaryHome m_home;

    QString lockFile() const { return m_home.documentsPath() + QStringLiteral("/tarvola.db.lock"); }

    // Starts a second program on the same lock file.
    std::unique_ptr<QProcess> startProbe()
    {
        auto probe = std::make_unique<QProcess>();
        probe->start(QStringLiteral(INSTANCE_PROBE_PATH), {lockFile()});
        return probe;
    }

private slots:
    void lockLivesBesideTheDatabase() { QCOMPARE(SingleInstance::defaultLockFilePath(), lockFile()); }

    // A second start finds the first, asks it to show its window and ends.
    void secondStartShowsTheFirstAndEnds()
    {
        auto first = SingleInstance::claim(lockFile());
        QCOMPARE(first.outcome, SingleInstance::Outcome::Claimed);
        int showRequests = 0;
        first.instance->setShowRequestHandler([&showRequests] { ++showRequests; });

        auto second = startProbe();
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 10000);
        QCOMPARE(second->exitCode(), 3);
        QCOMPARE(second->readAllStandardOutput().trimmed(), QByteArray("RUNNING"));
        QTRY_COMPARE(showRequests, 1);

        // Once the first ends, a new start is the only one again.
        first.instance.reset();
        auto third = SingleInstance::claim(lockFile());
        QCOMPARE(third.outcome, SingleInstance::Outcome::Claimed);
    }

    // A program that died without releasing its claim (a crash, a power
    // cut) does not keep the station from starting.
    void claimOfADeadProgramIsRecovered()
    {
        auto holder = startProbe();
        QByteArray said;
        QTRY_VERIFY2_WITH_TIMEOUT((said += holder->readAllStandardOutput()).contains("CLAIMED"), said.constData(),
                                  10000);
        QCOMPARE(SingleInstance::claim(lockFile()).outcome, SingleInstance::Outcome::AlreadyRunning);

        ::kill(pid_t(holder->processId()), SIGKILL);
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
        const auto claim = SingleInstance::claim(QStringLiteral("/dev/null/tarvola.db.lock"));
        QCOMPARE(claim.outcome, SingleInstance::Outcome::Unavailable);
        QVERIFY(!claim.error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
