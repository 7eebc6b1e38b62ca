#include "core/platform/single_instance.h"

#include "core/platform/documents_directory.h"
#include "core/platform/system_error_text.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvola {

namespace {
// The socket name: derived from the lock file, so two users (or two test
// homes) never meet, and short enough for a Unix socket path.
QString serverNameFor(const QString &lockFilePath)
{
    const QByteArray digest =
        QCryptographicHash::hash(QFileInfo(lockFilePath).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("tarvola-") + QString::fromLatin1(digest.toHex().left(24));
}

constexpr char kShowRequest[] = "show\n";
// How long a lock's holder has to accept a connection on its socket. The
// kernel accepts it into the listen queue, so a holder busy on its UI thread
// still answers at once.
constexpr int kAnswerTimeoutMs = 1000;

// The program a process runs: the file name of its executable ("tarvola"),
// also when that file was replaced by an update while it runs. Empty when
// unknown.
QString programOf(const QString &processDirectory)
{
    QString target = QFile::symLinkTarget(processDirectory + QStringLiteral("/exe"));
    target.remove(QStringLiteral(" (deleted)"));
    return QFileInfo(target).fileName();
}

QString thisProgram()
{
    const QString program = programOf(QStringLiteral("/proc/self"));
    return program.isEmpty() ? QStringLiteral("tarvola") : program;
}

// What a lock file says of its holder, one item a line:
// "<pid>\n<program>\n<host name>\n<user id>\n".
struct Holder {
    qint64 pid = 0;
    QString program;
    QString host;
    qint64 userId = -1;
};

QByteArray describeThisProcess()
{
    return QByteArray::number(qint64(::getpid())) + '\n' + thisProgram().toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n' + QByteArray::number(qint64(::geteuid())) + '\n';
}

std::optional<Holder> readHolder(const QByteArray &content)
{
    const QList<QByteArray> lines = content.split('\n');
    if (lines.size() < 4) {
        return std::nullopt;
    }
    Holder holder;
    bool pidOk = false;
    bool userOk = false;
    holder.pid = lines.at(0).toLongLong(&pidOk);
    holder.program = QString::fromUtf8(lines.at(1));
    holder.host = QString::fromUtf8(lines.at(2));
    holder.userId = lines.at(3).toLongLong(&userOk);
    if (!pidOk || !userOk || holder.pid <= 0 || holder.userId < 0 || holder.program.isEmpty() ||
        holder.host.isEmpty()) {
        return std::nullopt;
    }
    return holder;
}

// Empty when the lock's holder is a live Tarvola of this user on this host
// that answers; otherwise why the lock is stale.
QString whyStale(const std::optional<Holder> &holder, const QString &lockFilePath)
{
    if (!holder) {
        return QStringLiteral("fichier vide ou illisible");
    }
    if (holder->host != QSysInfo::machineHostName()) {
        return QStringLiteral("écrit sur un autre ordinateur (« %1 »)").arg(holder->host);
    }
    if (holder->userId != qint64(::geteuid())) {
        return QStringLiteral("écrit par un autre utilisateur (%1)").arg(holder->userId);
    }
    if (::kill(pid_t(holder->pid), 0) != 0 && errno == ESRCH) {
        return QStringLiteral("le processus %1 n'existe plus").arg(holder->pid);
    }
    const QString processDirectory = QStringLiteral("/proc/%1").arg(holder->pid);
    struct stat process {};
    if (::stat(QFile::encodeName(processDirectory).constData(), &process) == 0 && process.st_uid != ::geteuid()) {
        return QStringLiteral("le processus %1 appartient à un autre utilisateur").arg(holder->pid);
    }
    const QString program = programOf(processDirectory);
    if (program != holder->program) {
        return QStringLiteral("le processus %1 n'est pas %2 (« %3 »)")
            .arg(holder->pid)
            .arg(holder->program, program.isEmpty() ? QStringLiteral("?") : program);
    }
    QLocalSocket socket;
    socket.connectToServer(serverNameFor(lockFilePath));
    if (!socket.waitForConnected(kAnswerTimeoutMs)) {
        return QStringLiteral("le processus %1 ne répond pas sur son canal local").arg(holder->pid);
    }
    socket.disconnectFromServer();
    return {};
}

bool writeAll(int descriptor, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(descriptor, bytes.constData() + written, size_t(bytes.size() - written));
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step <= 0) {
            if (step == 0) {
                errno = EIO;
            }
            return false;
        }
        written += step;
    }
    return true;
}

QString cannotWrite(const QString &lockFilePath, int errorNumber)
{
    const QFileInfo lock(lockFilePath);
    return QStringLiteral("Tarvola ne peut pas écrire son verrou « %1 » dans « %2 » : %3.")
        .arg(lock.fileName(), QDir::toNativeSeparators(lock.absolutePath()),
             systemErrorText(errorNumber, QStringLiteral("verrou ") + lockFilePath));
}

} // namespace

QString SingleInstance::defaultLockFilePath()
{
    return QDir(platform::documentsDirectory()).filePath(QStringLiteral("tarvola.db.lock"));
}

QString SingleInstance::alreadyRunningMessage()
{
    return QStringLiteral("Tarvola est déjà ouvert sur cet ordinateur. Utilisez la fenêtre déjà ouverte : une seule "
                          "fenêtre principale peut lire la balance et enregistrer les pesées.");
}

QString SingleInstance::unavailableMessage(const Claim &claim)
{
    return claim.error + QStringLiteral("\n\nTarvola démarre quand même, sans pouvoir empêcher une deuxième "
                                        "ouverture : n'ouvrez pas Tarvola deux fois.");
}

SingleInstance::SingleInstance(QString lockFilePath, int descriptor)
    : m_lockFilePath(std::move(lockFilePath)), m_descriptor(descriptor)
{
}

SingleInstance::~SingleInstance()
{
    if (m_server) {
        m_server->close();
    }
    // Removed only while the name is still this claim's file.
    struct stat mine {};
    struct stat named {};
    if (::fstat(m_descriptor, &mine) == 0 && ::lstat(QFile::encodeName(m_lockFilePath).constData(), &named) == 0 &&
        mine.st_dev == named.st_dev && mine.st_ino == named.st_ino) {
        ::unlink(QFile::encodeName(m_lockFilePath).constData());
    }
    ::close(m_descriptor);
}

SingleInstance::Claim SingleInstance::claim(const QString &lockFilePath)
{
    Claim result;
    result.outcome = Outcome::Unavailable;
    QDir().mkpath(QFileInfo(lockFilePath).absolutePath());
    const QByteArray native = QFile::encodeName(lockFilePath);
    // A few rounds: a stale lock is removed, then the claim is made again
    // (another start may make it first).
    for (int round = 0; round < 4; ++round) {
        const int descriptor = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor >= 0) {
            // Owner-only whatever the umask; locked from the first moment,
            // so another start sees it held while this one starts.
            ::fchmod(descriptor, 0600);
            ::flock(descriptor, LOCK_EX | LOCK_NB);
            if (!writeAll(descriptor, describeThisProcess())) {
                const int error = errno;
                ::unlink(native.constData());
                ::close(descriptor);
                result.error = cannotWrite(lockFilePath, error);
                return result;
            }
            std::unique_ptr<SingleInstance> instance(new SingleInstance(lockFilePath, descriptor));
            instance->_listen();
            result.outcome = Outcome::Claimed;
            result.instance = std::move(instance);
            return result;
        }
        if (errno != EEXIST) {
            result.error = cannotWrite(lockFilePath, errno);
            return result;
        }

        // A lock in place: held, or left by a program that is gone.
        const int existing = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (existing < 0 && errno == ENOENT) {
            continue; // released meanwhile
        }
        QString stale;
        if (existing < 0) {
            if (errno != ELOOP) {
                result.error = cannotWrite(lockFilePath, errno);
                return result;
            }
            stale = QStringLiteral("c'est un lien, pas un fichier");
        } else {
            if (::flock(existing, LOCK_EX | LOCK_NB) != 0) {
                // Locked by a live process: it holds the claim (or is taking
                // it right now).
                ::close(existing);
                result.outcome = Outcome::AlreadyRunning;
                return result;
            }
            QByteArray content(4096, '\0');
            const ssize_t size = ::read(existing, content.data(), size_t(content.size()));
            content.resize(size > 0 ? size : 0);
            stale = whyStale(readHolder(content), lockFilePath);
            if (stale.isEmpty()) {
                ::close(existing);
                result.outcome = Outcome::AlreadyRunning;
                return result;
            }
            // Removed while locked here, and only while the name still
            // points at the file examined: a start that took it over
            // meanwhile keeps its own.
            struct stat examined {};
            struct stat named {};
            if (::fstat(existing, &examined) != 0 || ::lstat(native.constData(), &named) != 0 ||
                examined.st_dev != named.st_dev || examined.st_ino != named.st_ino) {
                ::close(existing);
                continue;
            }
        }
        qWarning().noquote() << "Verrou" << lockFilePath << "abandonné (" + stale + ") : repris par ce démarrage";
        const bool removed = ::unlink(native.constData()) == 0 || errno == ENOENT;
        const int error = errno;
        if (existing >= 0) {
            ::close(existing);
        }
        if (!removed) {
            result.error = cannotWrite(lockFilePath, error);
            return result;
        }
    }
    result.error = QStringLiteral("Tarvola ne peut pas prendre son verrou « %1 » : d'autres démarrages le prennent "
                                  "en même temps.")
                       .arg(QFileInfo(lockFilePath).fileName());
    return result;
}

void SingleInstance::_listen()
{
    const QString name = serverNameFor(m_lockFilePath);
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a process that ended uncleanly: the lock says
    // that process is gone.
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
        qDebug().noquote() << "Instance unique: pas de canal pour montrer la fenêtre:" << server->errorString();
        delete server;
        return;
    }
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains(kShowRequest) && m_onShowRequest) {
                    m_onShowRequest();
                }
                socket->disconnectFromServer();
            });
        }
    });
    m_server = server;
}

bool SingleInstance::askRunningInstanceToShow(const QString &lockFilePath, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverNameFor(lockFilePath));
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    socket.write(kShowRequest);
    return socket.waitForBytesWritten(timeoutMs);
}

} // namespace tarvola
