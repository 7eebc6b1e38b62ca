/*
 * Keeps the database file, its companions and the backup folder closed to other accounts.
 * `prepareOwnerOnlyFile` creates the file exclusively with mode 0600 or, for an existing file this
 * process owns, strips group and other bits through `restrictToOwner`, then does the same to each
 * companion that exists. `ensurePrivateDirectory` builds each missing directory with 0700 and
 * tightens the target itself.
 */
#include "core/database/owner_only_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvola::db {

namespace {
constexpr mode_t kGroupAndOther = S_IRWXG | S_IRWXO;
}

bool restrictToOwner(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::stat(native.constData(), &status) != 0) {
        return false;
    }
    if ((status.st_mode & kGroupAndOther) == 0) {
        return true;
    }
    // The mask 07700 keeps the special and owner bits and drops the rest: 0644 becomes 0600, 04755
    // becomes 04700.
    if (::chmod(native.constData(), status.st_mode & 07700) != 0) {
        qWarning().noquote() << "Droits du fichier" << path
                             << "non restreints au propriétaire:" << std::strerror(errno);
        return false;
    }
    return true;
}

bool restrictOpenFileToOwner(int descriptor)
{
    if (descriptor < 0 || ::fchmod(descriptor, 0600) != 0) {
        qWarning().noquote() << "Droits du document non restreints au propriétaire:" << std::strerror(errno);
        return false;
    }
    return true;
}

void prepareOwnerOnlyFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL: a file that appeared meanwhile is left to the branch below.
    const int descriptor = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        ::close(descriptor);
    } else if (errno == EEXIST) {
        struct stat status {};
        // Only a file this process owns is touched; another account's file is left as it is and
        // the opening that follows decides.
        if (::stat(native.constData(), &status) == 0 && status.st_uid == ::geteuid()) {
            restrictToOwner(path);
        }
    }
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        const QString companion = path + QLatin1String(suffix);
        struct stat status {};
        if (::stat(QFile::encodeName(companion).constData(), &status) == 0 && status.st_uid == ::geteuid()) {
            restrictToOwner(companion);
        }
    }
}

int ensurePrivateDirectory(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The missing components, deepest last.
    QStringList missing;
    // Walks up until a path exists, prepending each missing one so parents are created before
    // children: for /a/b/c with only /a existing, missing becomes [/a/b, /a/b/c]. The root, its
    // own parent, ends the walk.
    for (QString current = absolute; !QFileInfo::exists(current);) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).absolutePath();
        if (parent == current) {
            break;
        }
        current = parent;
    }
    for (const QString &component : missing) {
        const QByteArray native = QFile::encodeName(component);
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
            return errno;
        }
        // The umask may have taken bits away, never added; make it exact.
        ::chmod(native.constData(), 0700);
    }
    struct stat status {};
    const QByteArray native = QFile::encodeName(absolute);
    if (::stat(native.constData(), &status) != 0) {
        return errno;
    }
    if (!S_ISDIR(status.st_mode)) {
        return ENOTDIR;
    }
    // An existing folder owned by another account is left as it is and still reported as done.
    if (status.st_uid == ::geteuid() && (status.st_mode & kGroupAndOther) != 0 &&
        ::chmod(native.constData(), status.st_mode & 07700) != 0) {
        return errno;
    }
    return 0;
}

} // namespace tarvola::db
