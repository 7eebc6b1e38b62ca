// Where the remote login's access token is kept: the desktop's secret
// service when one runs (a private session bus with gnome-keyring started by
// the test), otherwise the memory of the process.

#include "core/platform/preferences_store.h"
#include "support/test_environment.h"

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdlib>

using namespace tarvola;

namespace {
const QString kKey = QStringLiteral("access_token");
const QByteArray kToken = "tok-4f1c-secret";

// Every file under `root` whose bytes contain `needle`.
QStringList filesContaining(const QString &root, const QByteArray &needle)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle)) {
            found << file.fileName();
        }
    }
    return found;
}
} // namespace

class SecretStoreTests : public QObject {
    Q_OBJECT

private:
    testing::TemporaryHome m_home;
    QProcess m_bus;
    QProcess m_keyring;

private slots:
    // With no secret service the token lives in this process's memory only:
    // no file of the user ever holds it, a new start has none, and the
    // clear-text file of an earlier version is deleted.
    void withoutSecretServiceTheTokenIsNeverWritten()
    {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        QDir().mkpath(QFileInfo(legacyPreferencesFilePath()).absolutePath());
        QFile legacy(legacyPreferencesFilePath());
        QVERIFY(legacy.open(QIODevice::WriteOnly));
        legacy.write(R"({"access_token":"old-clear-token"})");
        legacy.close();

        auto store = createPreferencesStore();
        QVERIFY(!QFile::exists(legacyPreferencesFilePath()));
        QCOMPARE(store->getString(kKey), std::nullopt);
        QVERIFY(store->setString(kKey, QString::fromLatin1(kToken)));
        QCOMPARE(store->getString(kKey), std::optional<QString>(QString::fromLatin1(kToken)));
        QCOMPARE(filesContaining(m_home.path(), kToken), QStringList());
        QCOMPARE(createPreferencesStore()->getString(kKey), std::nullopt);
        QVERIFY(store->remove(kKey));
        QCOMPARE(store->getString(kKey), std::nullopt);
    }

    void withSecretServiceTheTokenStaysOutOfFiles()
    {
        const QString dbusDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        const QString keyringDaemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (dbusDaemon.isEmpty() || keyringDaemon.isEmpty()) {
            QSKIP("dbus-daemon and gnome-keyring-daemon are needed (packages dbus-daemon, gnome-keyring)");
        }
        const QString runtimeDir = QDir(m_home.path()).filePath(QStringLiteral("run"));
        QDir().mkpath(runtimeDir);
        QFile::setPermissions(runtimeDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ::setenv("XDG_RUNTIME_DIR", runtimeDir.toUtf8().constData(), 1);

        m_bus.start(dbusDaemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                 QStringLiteral("--print-address=1"), QStringLiteral("--nopidfile")});
        QVERIFY(m_bus.waitForStarted());
        QTRY_VERIFY(m_bus.canReadLine());
        const QByteArray address = m_bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        m_keyring.setProcessEnvironment(environment);
        m_keyring.start(keyringDaemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                        QStringLiteral("--components=secrets")});
        QVERIFY(m_keyring.waitForStarted());
        m_keyring.write("keyring-test-password");
        m_keyring.closeWriteChannel();
        QTest::qWait(1000);

        // Called from a worker, as the sign-in does.
        auto store = QtConcurrent::run([] { return createPreferencesStore(); }).result();
        QVERIFY2(!dynamic_cast<SessionPreferencesStore *>(store.get()), "a running secret service must be preferred");
        const bool written =
            QtConcurrent::run([store] { return store->setString(kKey, QString::fromLatin1(kToken)); }).result();
        QVERIFY(written);
        QCOMPARE(QtConcurrent::run([store] { return store->getString(kKey); }).result(),
                 std::optional<QString>(QString::fromLatin1(kToken)));
        // Neither the configuration directory nor any other file of the
        // user holds the token in clear text.
        QCOMPARE(filesContaining(m_home.path(), kToken), QStringList());
        QVERIFY(QtConcurrent::run([store] { return store->remove(kKey); }).result());
        QCOMPARE(QtConcurrent::run([store] { return store->getString(kKey); }).result(), std::nullopt);
    }

    void cleanupTestCase()
    {
        for (QProcess *process : {&m_keyring, &m_bus}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(3000)) {
                    process->kill();
                    process->waitForFinished(3000);
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(SecretStoreTests)
#include "tst_secret_store.moc"
