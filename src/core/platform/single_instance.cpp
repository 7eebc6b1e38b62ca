#include "core/platform/single_instance.h"

#include "core/platform/documents_directory.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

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

SingleInstance::SingleInstance(const QString &lockFilePath) : m_lock(lockFilePath)
{
    // Only a process that no longer runs makes a lock stale, never its age:
    // the program may stay open for weeks.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_server) {
        m_server->close();
    }
    m_lock.unlock();
}

SingleInstance::Claim SingleInstance::claim(const QString &lockFilePath)
{
    Claim result;
    QDir().mkpath(QFileInfo(lockFilePath).absolutePath());
    std::unique_ptr<SingleInstance> instance(new SingleInstance(lockFilePath));
    if (!instance->m_lock.tryLock(0)) {
        switch (instance->m_lock.error()) {
        case QLockFile::LockFailedError:
            result.outcome = Outcome::AlreadyRunning;
            return result;
        case QLockFile::PermissionError:
            result.error = QStringLiteral("droit d'écriture refusé sur %1").arg(lockFilePath);
            break;
        default:
            result.error = QStringLiteral("verrou %1 illisible").arg(lockFilePath);
            break;
        }
        result.outcome = Outcome::Unavailable;
        return result;
    }

    const QString name = serverNameFor(lockFilePath);
    auto *server = new QLocalServer(instance.get());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a process that ended uncleanly: the lock says
    // that process is gone.
    QLocalServer::removeServer(name);
    if (server->listen(name)) {
        SingleInstance *owner = instance.get();
        connect(server, &QLocalServer::newConnection, owner, [owner, server] {
            while (QLocalSocket *socket = server->nextPendingConnection()) {
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QLocalSocket::readyRead, owner, [owner, socket] {
                    if (socket->readAll().contains(kShowRequest) && owner->m_onShowRequest) {
                        owner->m_onShowRequest();
                    }
                    socket->disconnectFromServer();
                });
            }
        });
        instance->m_server = server;
    } else {
        qDebug().noquote() << "Instance unique: pas de canal pour montrer la fenêtre:" << server->errorString();
        delete server;
    }
    result.outcome = Outcome::Claimed;
    result.instance = std::move(instance);
    return result;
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
