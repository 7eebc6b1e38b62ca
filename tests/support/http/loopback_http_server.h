#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QThread>
#include <QUrl>

#include <functional>
#include <mutex>

namespace tarvola::testing {

// A tiny HTTP/1.1 server on 127.0.0.1 (a free port), running in its own
// thread so that a test may block its own thread on a request. Each
// connection carries one request; the answer closes it. Requests are
// recorded for the test to inspect.
class LoopbackHttpServer {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        // Keep the connection open and never send a byte.
        bool neverAnswer = false;
        // Send no Content-Length: the body ends when the connection closes.
        bool withoutLength = false;
        // Send `body` as the first chunk of a chunked body that never ends:
        // more chunks follow as fast as the peer reads them, until it closes
        // the connection (or 256 MiB went out).
        bool endlessChunks = false;
        // Send `body` chunked, in pieces of 1000 bytes, then the last chunk.
        bool chunked = false;
    };
    using Handler = std::function<Reply(const Request &)>;

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    void setHandler(Handler handler);
    void answerWith(int status, QByteArray body, QByteArray contentType = "application/json");
    void neverAnswer();

    quint16 port() const { return m_port; }
    QUrl url() const;
    QList<Request> requests() const;
    int connectionCount() const;
    // Body bytes written so far by endless chunked replies.
    qint64 chunkedBytesSent() const;

    // An address on loopback where nothing listens (a port just released).
    static QUrl unreachableUrl();

private:
    class Thread;
    friend class Thread;

    Reply handle(const Request &request);

    mutable std::mutex m_mutex;
    Handler m_handler;
    QList<Request> m_requests;
    int m_connections = 0;
    qint64 m_chunkedBytes = 0;
    quint16 m_port = 0;
    Thread *m_thread = nullptr;
};

} // namespace tarvola::testing
