/*
 * Sets up a private mount namespace for a test process, then mounts, fills, remounts and detaches
 * small tmpfs disks inside it. enterMountSandbox runs first and does one of two things: it
 * re-executes the whole command line under unshare with an environment marker set, or it records
 * in g_unavailable why mounting is not possible. The marker has three states: unset on first
 * entry, "inside" in the re-executed child, and "failed" after an exec that returned.
 * mountSmallDisk refuses while a reason is recorded; the other helpers act on a directory it
 * mounted.
 */
#include "support/mount_sandbox.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace tarvola::testing {

namespace {

// Inherited through exec, this marker tells the re-executed process that it already runs inside
// the namespace.
const char *kSandboxVariable = "TARVOLA_MOUNT_SANDBOX";
// It stays non-empty until enterMountSandbox clears it inside the namespace, so a process that
// never called enterMountSandbox reports the sandbox as unprepared.
QString g_unavailable = QStringLiteral("le bac à sable de montage n'a pas été préparé");

// Reads errno at call time, so it must come right after the failing system call.
QString systemText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

void enterMountSandbox(int argc, char **argv, const char *extraPreload)
{
    const char *state = std::getenv(kSandboxVariable);
    // This is the second pass, in the child that unshare started: mounting is allowed, so the
    // reason is cleared and main goes on.
    if (state != nullptr && std::strcmp(state, "inside") == 0) {
        g_unavailable.clear();
        return;
    }
    // These checks come before the environment is touched. Without root or unshare, the process
    // stays as it is and only records why.
    if (::geteuid() != 0) {
        g_unavailable = QStringLiteral("monter des disques de test demande root (espace de noms de montage privé)");
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty()) {
        g_unavailable = QStringLiteral("unshare absent (paquet util-linux)");
        return;
    }
    // Any other value, such as "failed" from an earlier exec that returned, means a re-exec
    // already went wrong, so the process stays outside rather than trying again.
    if (state != nullptr) {
        g_unavailable = QStringLiteral("entrée dans l'espace de noms impossible");
        return;
    }
    ::setenv(kSandboxVariable, "inside", 1);
    // The extra library is appended after any existing preload list, joined with ':'. An empty or
    // unset LD_PRELOAD is simply replaced.
    if (extraPreload != nullptr) {
        const char *preload = std::getenv("LD_PRELOAD");
        std::string newPreload = extraPreload;
        if (preload != nullptr && *preload) {
            newPreload = std::string(preload) + ":" + extraPreload;
        }
        ::setenv("LD_PRELOAD", newPreload.c_str(), 1);
        // Sanitizer runtimes must come first in the preload order; the
        // preloaded test library needs none of that check.
        ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 0);
    }
    // argv[0] becomes the command that unshare runs, so the child is this same program with the
    // same arguments, e.g. "unshare -m --propagation private ./test -v2".
    std::vector<char *> args{const_cast<char *>("unshare"), const_cast<char *>("-m"),
                             const_cast<char *>("--propagation"), const_cast<char *>("private")};
    for (int i = 0; i < argc; ++i) {
        args.push_back(argv[i]);
    }
    // execvp requires the argument list to end with a null pointer.
    args.push_back(nullptr);
    ::execvp("unshare", args.data());
    // exec failed: run outside the sandbox; the tests that need it skip.
    ::setenv(kSandboxVariable, "failed", 1);
    // This line is reached only when execvp returned, and errno still holds its reason.
    g_unavailable = QStringLiteral("unshare n'a pas pu être lancé : ") + systemText();
}

QString mountSandboxUnavailableReason()
{
    return g_unavailable;
}

QString mountSmallDisk(const QString &directory, int sizeKiB)
{
    // Outside the private namespace, a mount would be seen by other processes, so the recorded
    // reason is returned and nothing is created.
    if (!g_unavailable.isEmpty()) {
        return g_unavailable;
    }
    if (!QDir().mkpath(directory)) {
        return QStringLiteral("dossier %1 impossible à créer").arg(directory);
    }
    // For sizeKiB = 64, the options read "size=64k,mode=0755".
    const std::string options = "size=" + std::to_string(sizeKiB) + "k,mode=0755";
    if (::mount("tmpfs", QFile::encodeName(directory).constData(), "tmpfs", 0, options.c_str()) != 0) {
        return QStringLiteral("montage de %1 impossible : %2").arg(directory, systemText());
    }
    return {};
}

QString fillDisk(const QString &directory)
{
    const QByteArray path = QFile::encodeName(QDir(directory).filePath(QStringLiteral("remplissage")));
    // O_APPEND keeps each write at the end, even when a fill file is already there.
    const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return QStringLiteral("fichier de remplissage impossible : ") + systemText();
    }
    // Large writes first, then smaller ones, down to single bytes, until the
    // file system refuses even one.
    const std::vector<char> block(1 << 16, 'x');
    QString result;
    // Block sizes halve from 65536 down to 1 (17 sizes in all). Each size is written until it
    // fails, so the few bytes too small for a larger block still get used.
    for (std::size_t size = block.size(); size > 0; size /= 2) {
        for (;;) {
            const ssize_t written = ::write(descriptor, block.data(), size);
            if (written > 0) {
                continue;
            }
            // An interrupted write is retried and is not taken as a full disk.
            if (written < 0 && errno == EINTR) {
                continue;
            }
            // ENOSPC, or a write of zero bytes, ends this size and moves on to the next smaller
            // one. Any other error is reported and ends the fill.
            if (written < 0 && errno != ENOSPC) {
                result = QStringLiteral("remplissage interrompu : ") + systemText();
            }
            break;
        }
        if (!result.isEmpty()) {
            break;
        }
    }
    ::close(descriptor);
    return result;
}

// MNT_DETACH unmounts lazily, so files still open there do not make it fail. The result is
// ignored.
void unmountDisk(const QString &directory)
{
    ::umount2(QFile::encodeName(directory).constData(), MNT_DETACH);
}

QString remountReadOnly(const QString &directory, bool readOnly)
{
    // MS_REMOUNT keeps the files. Leaving out MS_RDONLY turns writing back on.
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    if (::mount("tmpfs", QFile::encodeName(directory).constData(), "tmpfs", flags, nullptr) != 0) {
        return QStringLiteral("remontage de %1 impossible : ").arg(directory) + systemText();
    }
    return {};
}

} // namespace tarvola::testing
