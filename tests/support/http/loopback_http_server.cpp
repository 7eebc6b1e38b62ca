/*
 * Runs an HTTP/1.1 server on the loopback address in its own thread for tests. The constructor
 * starts a thread whose event loop listens on a free localhost port and passes the port back
 * through a promise, so construction blocks until the server listens. Each connection's bytes are
 * buffered until the headers and the Content-Length body are complete. They are then parsed into a
 * Request, recorded, and given to the current handler, with all shared state under one mutex. The
 * handler's Reply is sent as a plain, chunked, length-less or endless chunked response, or not
 * sent at all.
 */
#include "support/http/loopback_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <future>

namespace tarvola::testing {

namespace {
// Any status not listed gets "Status", including the 404 of the constructor's default handler.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}
} // namespace

class LoopbackHttpServer::Thread : public QThread {
public:
    // m_owner must outlive the thread; the destructor quits and waits for it before deleting it.
    Thread(LoopbackHttpServer *owner, std::promise<quint16> ready) : m_owner(owner), m_ready(std::move(ready)) {}

protected:
    void run() override
    {
        // The server lives on this thread's stack while exec() runs, so the connections and their
        // lambdas run on this thread.
        QTcpServer server;
        // Port 0 lets the system pick a free port, which serverPort() reads back below.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            // Takes every pending connection, since one signal can stand for several.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                {
                    std::lock_guard lock(m_owner->m_mutex);
                    ++m_owner->m_connections;
                }
                // Each connection has its own buffer, shared with its lambda, which gathers bytes
                // over several readyRead signals until a whole request has arrived.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
                    if (headerEnd < 0) {
                        return;
                    }
                    Request request;
                    // Lines are split on '\n', and trimmed() removes the '\r'. For example "GET /a
                    // HTTP/1.1" gives method GET and path /a.
                    const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
                    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                    request.method = first.value(0);
                    request.path = first.value(1);
                    qsizetype length = 0;
                    for (qsizetype i = 1; i < lines.size(); ++i) {
                        const qsizetype colon = lines[i].indexOf(':');
                        if (colon > 0) {
                            // Header names are lowercased, so the Content-Length match and later
                            // lookups ignore case.
                            const QByteArray name = lines[i].left(colon).trimmed().toLower();
                            request.headers.insert(name, lines[i].mid(colon + 1).trimmed());
                            if (name == "content-length") {
                                length = lines[i].mid(colon + 1).trimmed().toLongLong();
                            }
                        }
                    }
                    // For example, with headerEnd = 100 and length = 20, 124 bytes are needed. The
                    // 4 skips the blank line that ends the headers.
                    if (buffer->size() < headerEnd + 4 + length) {
                        return;
                    }
                    request.body = buffer->mid(headerEnd + 4, length);
                    buffer->clear();
                    const Reply reply = m_owner->handle(request);
                    // The socket stays open with nothing written, so the client waits until its
                    // own timeout or until the server is destroyed.
                    if (reply.neverAnswer) {
                        return;
                    }
                    if (reply.endlessChunks) {
                        _sendEndlessChunks(socket, reply);
                        return;
                    }
                    QByteArray answer =
                        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
                    // A 204 reply carries no content headers and no body.
                    if (reply.status != 204) {
                        answer += "Content-Type: " + reply.contentType + "\r\n";
                        if (reply.chunked) {
                            answer += "Transfer-Encoding: chunked\r\n";
                        } else if (!reply.withoutLength) {
                            answer += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
                        }
                    }
                    // Connection: close and disconnectFromHost make each connection serve a single
                    // request.
                    answer += "Connection: close\r\n\r\n";
                    if (reply.status != 204 && reply.chunked) {
                        // Chunks are up to 1000 bytes, each with a hex size and the extension
                        // ";ext=1". A 2500-byte body gives chunks of 3e8, 3e8 and 1f4 bytes, then
                        // the "0" terminator.
                        for (qsizetype at = 0; at < reply.body.size(); at += 1000) {
                            const QByteArray piece = reply.body.mid(at, 1000);
                            answer += QByteArray::number(piece.size(), 16) + ";ext=1\r\n" + piece + "\r\n";
                        }
                        answer += "0\r\n\r\n";
                    } else if (reply.status != 204) {
                        answer += reply.body;
                    }
                    socket->write(answer);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // The value is set only once the signal is connected, and it unblocks the constructor.
        // exec() runs until quit().
        m_ready.set_value(server.serverPort());
        exec();
    }

private:
    // Sends the headers and a first chunk holding the reply body, then 4096-byte filler chunks
    // with no terminating chunk.
    void _sendEndlessChunks(QTcpSocket *socket, const Reply &reply)
    {
        socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) +
                      "\r\nContent-Type: " + reply.contentType + "\r\nTransfer-Encoding: chunked\r\n\r\n");
        const auto chunk = [](const QByteArray &data) {
            return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
        };
        socket->write(chunk(reply.body));
        const QByteArray filler = chunk(QByteArray(4096, 'x'));
        const auto more = [this, socket, filler] {
            // Refills only while under 256 KiB is queued, so memory stays bounded however slowly
            // the client reads. Feeding stops when the socket leaves the connected state.
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024) {
                std::lock_guard lock(m_owner->m_mutex);
                // The 256 MiB cap counts filler from all connections of this server together.
                if (m_owner->m_chunkedBytes > 256LL * 1024 * 1024) {
                    return;
                }
                m_owner->m_chunkedBytes += 4096;
                socket->write(filler);
            }
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        // The first call fills the queue; after that, each bytesWritten signal tops it up.
        more();
    }

    LoopbackHttpServer *m_owner;
    std::promise<quint16> m_ready;
};

LoopbackHttpServer::LoopbackHttpServer()
{
    std::promise<quint16> ready;
    std::future<quint16> port = ready.get_future();
    m_thread = new Thread(this, std::move(ready));
    m_thread->start();
    // Blocks until the server thread is listening and has sent its port.
    m_port = port.get();
    answerWith(404, R"({"message":"Introuvable"})");
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // quit() ends exec(), and wait() makes sure run() has returned before the thread object is
    // deleted.
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void LoopbackHttpServer::setHandler(Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void LoopbackHttpServer::answerWith(int status, QByteArray body, QByteArray contentType)
{
    setHandler([status, body, contentType](const Request &) { return Reply{status, body, contentType, false, false}; });
}

void LoopbackHttpServer::neverAnswer()
{
    setHandler([](const Request &) {
        Reply reply;
        reply.neverAnswer = true;
        return reply;
    });
}

QUrl LoopbackHttpServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int LoopbackHttpServer::connectionCount() const
{
    std::lock_guard lock(m_mutex);
    return m_connections;
}

qint64 LoopbackHttpServer::chunkedBytesSent() const
{
    std::lock_guard lock(m_mutex);
    return m_chunkedBytes;
}

LoopbackHttpServer::Reply LoopbackHttpServer::handle(const Request &request)
{
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        m_requests.append(request);
        // The handler is copied under the lock and called outside it. A test can therefore swap
        // handlers while a request runs, and a handler can call the server's locking methods
        // without deadlocking.
        handler = m_handler;
    }
    return handler(request);
}

// Binds a probe to a free port and closes it when the block ends. The URL then names a port that
// nothing listens on at that moment, though another process could take it later.
QUrl LoopbackHttpServer::unreachableUrl()
{
    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

} // namespace tarvola::testing
