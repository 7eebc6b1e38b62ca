#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tarvola::testing {

// Virtual serial ports for tests that drive the real libserialport.
//
// libserialport accepts a pseudo-terminal only when /sys/class/tty knows its
// name and its modem-line ioctls succeed. So a serial test process:
//  1. re-executes itself once, as root, under `unshare -m --propagation
//     private` with the ioctl shim preloaded (enterSerialSandbox, first thing
//     in main);
//  2. inside, mounts a tmpfs over /sys/class/tty (visible to this process
//     and its children only) and links each pty it creates there.
// Nothing outside the namespace changes. Without root, or without unshare or
// socat, serialSandboxUnavailableReason() says why and the tests skip.

// Call first in main(), before any Qt object exists. `shimPath` is the built
// ioctl shim. May not return (exec).
void enterSerialSandbox(int argc, char **argv, const char *shimPath);
// Empty when virtual serial ports can be made in this process.
QString serialSandboxUnavailableReason();

// One socat pty pair: the product opens portName() (a /dev/pts/N name, as a
// user would type it); the test writes and reads the other end through a
// plain file descriptor.
class VirtualSerialPair {
public:
    VirtualSerialPair();
    ~VirtualSerialPair();
    VirtualSerialPair(const VirtualSerialPair &) = delete;
    VirtualSerialPair &operator=(const VirtualSerialPair &) = delete;

    bool isReady() const { return m_peerFd >= 0; }
    QString error() const { return m_error; }

    QString portName() const { return m_portName; } // product side
    QString peerName() const { return m_peerName; } // test side

    // Writes everything to the test side (the product's port reads it).
    bool write(const QByteArray &bytes);
    // Reads what is available on the test side (what the product wrote),
    // waiting up to `timeoutMs` for the first byte. Both reads keep the
    // event loop turning while they wait.
    QByteArray readAvailable(int timeoutMs);
    // Reads until `count` bytes arrived or `timeoutMs` passed.
    QByteArray readExactly(qsizetype count, int timeoutMs);
    // Kills socat: both ptys vanish, as when a cable or adapter is pulled.
    void kill();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_socat;
    QString m_portName;
    QString m_peerName;
    int m_peerFd = -1;
    // Held open on the product side: a pty whose last descriptor closes hangs
    // up its master, and socat would then end; holding it lets the product
    // close and reopen its port as with a real line.
    int m_holdFd = -1;
    QString m_error;
};

// Links `name` (a /dev/... name) so that libserialport's port list shows it.
bool addEnumeratedPort(const QString &devName);
// Links a pty name (/dev/pts/N) so that libserialport can look it up.
bool registerPtyName(const QString &ptsName);

} // namespace tarvola::testing

// main() of a serial test: sandbox first, then the usual QTest main.
#define TARVOLA_SERIAL_TEST_MAIN(TestClass)                                                                            \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        ::tarvola::testing::enterSerialSandbox(argc, argv, TARVOLA_SERIAL_SHIM);                                       \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestClass test;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }

// Inside a test function: skips, saying why, where virtual serial ports
// cannot be made in this process (no root, no unshare or socat).
#define REQUIRE_SERIAL()                                                                                               \
    do {                                                                                                               \
        if (!::tarvola::testing::serialSandboxUnavailableReason().isEmpty())                                           \
            QSKIP(qPrintable(QStringLiteral("ports série virtuels indisponibles : ") +                                 \
                             ::tarvola::testing::serialSandboxUnavailableReason()));                                   \
    } while (false)

// Inside a test function: fails with socat's reason when a pair did not start.
#define REQUIRE_PAIR(pair) QVERIFY2((pair).isReady(), qPrintable((pair).error()))
