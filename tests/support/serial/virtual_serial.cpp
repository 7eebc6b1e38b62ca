/*
 * Makes pseudo-terminal pairs that libserialport will open, inside a private mount namespace where
 * this process owns /sys/class/tty. enterSerialSandbox must run first: it checks for socat, enters
 * the mount sandbox, mounts a tmpfs over /sys/class/tty and records in g_unavailable why ports
 * cannot be made, or clears it on success. Each VirtualSerialPair then starts socat with two
 * linked ptys, waits for both links, registers each pty under /sys/class/tty/pts and opens both
 * ends. The test writes and reads through the peer descriptor while the event loop keeps turning.
 */
#include "support/serial/virtual_serial.h"

#include "support/mount_sandbox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace tarvola::testing {

namespace {

// Starts non-empty, so every pair refuses to start unless enterSerialSandbox reached its end.
QString g_unavailable = QStringLiteral("le bac à sable série n'a pas été préparé");

bool programExists(const char *name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

} // namespace

void enterSerialSandbox(int argc, char **argv, const char *shimPath)
{
    // Checked before entering the namespace, so a missing socat leaves a reason without touching
    // any mounts.
    if (!programExists("socat")) {
        g_unavailable = QStringLiteral("socat absent (paquet socat)");
        return;
    }
    enterMountSandbox(argc, argv, shimPath);
    // The mount sandbox keeps its own reason; copying it lets the tests report the real cause.
    if (!mountSandboxUnavailableReason().isEmpty()) {
        g_unavailable = mountSandboxUnavailableReason();
        return;
    }
    // Inside the namespace: give this process its own /sys/class/tty.
    if (::mount("tmpfs", "/sys/class/tty", "tmpfs", 0, "mode=0755") != 0) {
        g_unavailable =
            QStringLiteral("montage de /sys/class/tty impossible: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    ::mkdir("/sys/class/tty/pts", 0755);
    // Reached only after the tmpfs mount succeeded. An empty reason is what the constructor and
    // REQUIRE_SERIAL test for.
    g_unavailable.clear();
}

QString serialSandboxUnavailableReason()
{
    return g_unavailable;
}

// Takes the last path component: /dev/pts/3 gives the link /sys/class/tty/pts/3 pointing to
// ../../../devices/virtual-serial/tty/pts3. Unlinking first replaces a link left by an earlier pty
// with the same number, since symlink would otherwise fail with EEXIST.
bool registerPtyName(const QString &ptsName)
{
    // /dev/pts/N -> /sys/class/tty/pts/N, pointing anywhere that is not a
    // USB or Bluetooth device.
    const QString number = QFileInfo(ptsName).fileName();
    const QString link = QStringLiteral("/sys/class/tty/pts/") + number;
    const QString target = QStringLiteral("../../../devices/virtual-serial/tty/pts") + number;
    ::unlink(link.toLocal8Bit().constData());
    return ::symlink(target.toLocal8Bit().constData(), link.toLocal8Bit().constData()) == 0;
}

// Assumes a "/dev/" prefix. For example /dev/ttyS7 gives the link /sys/class/tty/ttyS7, whose
// target's last pnp0 directory ends in one digit, qHash("ttyS7") % 10.
bool addEnumeratedPort(const QString &devName)
{
    const QString name = devName.mid(5); // after "/dev/"
    const QString link = QStringLiteral("/sys/class/tty/") + name;
    const QString target =
        QStringLiteral("../../devices/pnp0/00:0") + QString::number(qHash(name) % 10) + QStringLiteral("/tty/") + name;
    ::unlink(link.toLocal8Bit().constData());
    return ::symlink(target.toLocal8Bit().constData(), link.toLocal8Bit().constData()) == 0;
}

// On any failure this sets m_error and returns early, leaving m_peerFd at -1, so isReady() is
// false.
VirtualSerialPair::VirtualSerialPair()
{
    if (!serialSandboxUnavailableReason().isEmpty()) {
        m_error = serialSandboxUnavailableReason();
        return;
    }
    const QString scaleLink = m_dir.filePath(QStringLiteral("scale"));
    const QString peerLink = m_dir.filePath(QStringLiteral("peer"));
    m_socat = std::make_unique<QProcess>();
    m_socat->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_socat->start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + scaleLink,
                                             QStringLiteral("pty,raw,echo=0,link=") + peerLink});
    if (!m_socat->waitForStarted(10000)) {
        m_error = QStringLiteral("socat ne demarre pas");
        return;
    }
    // socat makes both links once its ptys exist; a loaded machine may take
    // a while.
    QDeadlineTimer deadline(20000);
    // Polls every 5 ms. It gives up at the 20 s deadline, or at once if socat has exited, since
    // the links would then never appear.
    while (!(QFileInfo::exists(scaleLink) && QFileInfo::exists(peerLink))) {
        if (deadline.hasExpired() || m_socat->state() == QProcess::NotRunning) {
            m_error = QStringLiteral("les ptys de socat n'apparaissent pas");
            return;
        }
        QThread::msleep(5);
    }
    // Each link resolves to the /dev/pts/N name that the product opens and registerPtyName needs.
    m_portName = QFileInfo(scaleLink).symLinkTarget();
    m_peerName = QFileInfo(peerLink).symLinkTarget();
    if (!registerPtyName(m_portName) || !registerPtyName(m_peerName)) {
        m_error = QStringLiteral("lien /sys/class/tty impossible");
        return;
    }
    m_holdFd = ::open(m_portName.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    m_peerFd = ::open(m_peerName.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // Only the peer descriptor decides readiness, because every write and read goes through it.
    if (m_peerFd < 0) {
        m_error = QStringLiteral("ouverture de ") + m_peerName + QStringLiteral(" impossible");
        return;
    }
    // Raw mode on the peer so bytes pass unchanged, with no line editing or CR/LF translation.
    termios attributes{};
    if (::tcgetattr(m_peerFd, &attributes) == 0) {
        ::cfmakeraw(&attributes);
        ::tcsetattr(m_peerFd, TCSANOW, &attributes);
    }
}

// Closes both descriptors before killing socat.
VirtualSerialPair::~VirtualSerialPair()
{
    if (m_peerFd >= 0) {
        ::close(m_peerFd);
    }
    if (m_holdFd >= 0) {
        ::close(m_holdFd);
    }
    kill();
}

// Retries partial writes until every byte is out. On EAGAIN or EINTR, or a zero-byte write, it
// waits up to 50 ms for POLLOUT. Any other error, or the 10 s deadline passing, returns false.
bool VirtualSerialPair::write(const QByteArray &bytes)
{
    qsizetype written = 0;
    QDeadlineTimer deadline(10000);
    while (written < bytes.size()) {
        const ssize_t n = ::write(m_peerFd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        pollfd descriptor{m_peerFd, POLLOUT, 0};
        ::poll(&descriptor, 1, 50);
    }
    return true;
}

// Waits for the first byte by checking POLLIN with a zero timeout between event-loop turns. With
// timeoutMs 0 it checks once and returns empty. Once data is there, it drains the non-blocking
// descriptor in 4096-byte reads until read returns 0 or -1 (EAGAIN).
QByteArray VirtualSerialPair::readAvailable(int timeoutMs)
{
    QByteArray out;
    pollfd descriptor{m_peerFd, POLLIN, 0};
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (::poll(&descriptor, 1, 0) > 0) {
            break;
        }
        if (deadline.hasExpired()) {
            return out;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ::poll(&descriptor, 1, 2);
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_peerFd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        out.append(buffer, n);
    }
    return out;
}

// Can return more than count, since each readAvailable drains all pending bytes: asking for 10
// when 12 arrive together gives 12. On timeout it returns fewer.
QByteArray VirtualSerialPair::readExactly(qsizetype count, int timeoutMs)
{
    QByteArray out;
    QDeadlineTimer deadline(timeoutMs);
    while (out.size() < count && !deadline.hasExpired()) {
        // The product writes from the event loop: keep it turning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        out += readAvailable(5);
    }
    return out;
}

// Does nothing without a running socat, so the destructor's call after an explicit kill() is
// harmless. Otherwise it sends SIGKILL and waits up to 10 s for the exit.
void VirtualSerialPair::kill()
{
    if (m_socat && m_socat->state() != QProcess::NotRunning) {
        m_socat->kill();
        m_socat->waitForFinished(10000);
    }
}

} // namespace tarvola::testing
