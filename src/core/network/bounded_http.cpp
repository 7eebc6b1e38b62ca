/*
 * Sends one POST over a socket of its own and reads the answer through AnswerParser, which takes
 * bytes as they arrive, cuts off the head, then gathers the body by Content-Length, by chunks, or
 * up to the connection's end. boundedHttpPost connects the socket's signals and a deadline timer
 * to a local event loop. The first Done, Failed, socket error or time-out sets `outcome` and quits
 * the loop, and later ones are ignored. requestBytes asks the server to close the connection after
 * its answer, which lets a body without framing end with the connection.
 */
#include "core/network/bounded_http.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <optional>

namespace tarvola {

namespace {

// What the system may hand the socket before the parser takes it.
constexpr qint64 kSocketBufferBytes = 16 * 1024;
// The status line and headers of an answer.
constexpr qsizetype kMaxHeadBytes = 32 * 1024;
// A chunk-size line ("1000;name=value").
constexpr qsizetype kMaxChunkLineBytes = 1024;

// The answer read as it arrives: the head, then the body by its framing.
class AnswerParser {
public:
    explicit AnswerParser(qint64 maxBodyBytes) : m_maxBody(maxBodyBytes) {}

    // More: wait for more bytes. Done: answer() is whole. Failed: failure() holds the kind and the
    // reason.
    enum class Step { More, Done, Failed };

    // Feeds bytes received; Done once the body is whole.
    Step feed(const QByteArray &bytes)
    {
        m_pending += bytes;
        // Chunk framing costs bytes too: a body of one-byte chunks is bounded.
        m_received += bytes.size();
        // Every byte fed counts here, the head included. For example, with maxBody 1000 the answer
        // fails once more than 4000 + 32768 = 36768 bytes have arrived, whatever the body holds.
        if (m_received > 4 * m_maxBody + kMaxHeadBytes) {
            return fail(HttpFailure::Kind::TooLarge, QStringLiteral("réponse trop longue"));
        }
        if (!m_headDone) {
            // Until the blank line arrives, the bytes stay in m_pending and are searched again on
            // the next feed.
            const qsizetype end = m_pending.indexOf("\r\n\r\n");
            if (end < 0) {
                return m_pending.size() > kMaxHeadBytes
                           ? fail(HttpFailure::Kind::TooLarge, QStringLiteral("en-têtes trop longs"))
                           : Step::More;
            }
            const QByteArray head = m_pending.left(end);
            // Drops the head and its four-byte CRLFCRLF, so only body bytes (or a following head)
            // remain pending.
            m_pending.remove(0, end + 4);
            // readHead returns More both for an interim 1xx and for a finished head; only a Failed
            // passes straight out.
            if (const Step step = readHead(head); step != Step::More) {
                return step;
            }
            if (!m_headDone) { // an interim 1xx answer: the real one follows
                // Feeding nothing adds no bytes to m_received and only searches the bytes already
                // pending for the next head.
                return feed({});
            }
        }
        return readBody();
    }

    // The connection ended: Done when the body ends with it.
    Step closed()
    {
        // Only an answer with neither chunks nor Content-Length ends with the connection. A
        // closing during an announced length or a chunked body is NoAnswer.
        if (m_headDone && !m_chunked && !m_length) {
            return Step::Done;
        }
        return fail(HttpFailure::Kind::NoAnswer, QStringLiteral("connexion fermée avant la fin de la réponse"));
    }

    HttpAnswer answer() const { return {m_status, m_body}; }
    const HttpFailure &failure() const { return m_failure; }
    bool hasHead() const { return m_headDone; }

private:
    Step fail(HttpFailure::Kind kind, QString reason)
    {
        m_failure = {kind, std::move(reason)};
        return Step::Failed;
    }

    // Lines split on '\n' keep their '\r', which trimmed() drops. For example, "HTTP/1.1 200 OK"
    // gives code 200. A code of 100 to 199 returns More without m_headDone, so feed looks for the
    // next head.
    Step readHead(const QByteArray &head)
    {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
        bool ok = false;
        const int code = status.value(1).toInt(&ok);
        if (!status.value(0).startsWith("HTTP/1.") || !ok || code < 100 || code > 999) {
            return fail(HttpFailure::Kind::NoAnswer, QStringLiteral("réponse HTTP illisible"));
        }
        if (code < 200) {
            return Step::More;
        }
        m_status = code;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray &line = lines.at(i);
            const qsizetype colon = line.indexOf(':');
            // Skips lines with no colon or an empty name.
            if (colon <= 0) {
                continue;
            }
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "transfer-encoding" && value.toLower().contains("chunked")) {
                m_chunked = true;
            } else if (name == "content-length") {
                // A second Content-Length replaces the first.
                const qint64 length = value.toLongLong(&ok);
                if (!ok || length < 0) {
                    return fail(HttpFailure::Kind::NoAnswer, QStringLiteral("longueur de réponse illisible"));
                }
                m_length = length;
            }
        }
        if (m_chunked) {
            // Chunked framing takes precedence over any Content-Length.
            m_length.reset(); // the chunks say where the body ends
        }
        // An announced length above the limit fails before any body byte is read.
        if (m_length && *m_length > m_maxBody) {
            return fail(HttpFailure::Kind::TooLarge, QStringLiteral("réponse annoncée de %1 octets").arg(*m_length));
        }
        m_headDone = true;
        // No body for these, whatever the headers say.
        m_noBody = code == 204 || code == 304;
        return Step::More;
    }

    // Appends only when the whole block fits. With a limit of 1000, a body of 900 and 200 more
    // bytes, the result is TooLarge and nothing is appended.
    Step take(QByteArray bytes)
    {
        if (m_body.size() + bytes.size() > m_maxBody) {
            return fail(HttpFailure::Kind::TooLarge, QStringLiteral("réponse de plus de %1 octets").arg(m_maxBody));
        }
        m_body += bytes;
        return Step::More;
    }

    Step readBody()
    {
        if (m_noBody) {
            return Step::Done;
        }
        if (!m_chunked) {
            QByteArray bytes = std::exchange(m_pending, {});
            if (m_length) {
                // For example, with length 10, body 4 and 20 bytes pending, 6 bytes are kept and
                // the rest are dropped.
                bytes.truncate(*m_length - m_body.size()); // nothing after the announced end
            }
            if (take(std::move(bytes)) == Step::Failed) {
                return Step::Failed;
            }
            // Without a length this is always More: only closed() can end such a body.
            return m_length && m_body.size() >= *m_length ? Step::Done : Step::More;
        }
        // m_chunkLeft is what remains unread of the current chunk's data plus its CRLF; at 0 the
        // next size line is expected.
        while (true) {
            if (m_chunkLeft == 0) {
                const qsizetype lineEnd = m_pending.indexOf("\r\n");
                if (lineEnd < 0) {
                    // A size line with no CRLF within 1024 bytes fails instead of growing
                    // m_pending.
                    return m_pending.size() > kMaxChunkLineBytes
                               ? fail(HttpFailure::Kind::NoAnswer, QStringLiteral("morceau illisible"))
                               : Step::More;
                }
                bool ok = false;
                // Hex size before any extension: "1a;x=y" gives 26.
                const qint64 size = m_pending.left(lineEnd).split(';').value(0).trimmed().toLongLong(&ok, 16);
                if (!ok || size < 0) {
                    return fail(HttpFailure::Kind::NoAnswer, QStringLiteral("morceau illisible"));
                }
                if (size == 0) {
                    return Step::Done; // trailers, if any, are not needed
                }
                // The announced chunk is checked before its data arrives.
                if (m_body.size() + size > m_maxBody) {
                    return fail(HttpFailure::Kind::TooLarge,
                                QStringLiteral("réponse de plus de %1 octets").arg(m_maxBody));
                }
                m_pending.remove(0, lineEnd + 2);
                // For example, size 26 gives 28.
                m_chunkLeft = size + 2; // the data and its CRLF
            }
            const qint64 available = std::min<qint64>(m_pending.size(), m_chunkLeft);
            // The CRLF is skipped, not checked. For example, with chunkLeft 28 and 27 bytes
            // pending, 26 data bytes are taken and chunkLeft becomes 1. When only CRLF bytes
            // remain, data is 0 or negative and nothing is taken.
            const qint64 data = std::min<qint64>(available, m_chunkLeft - 2);
            if (data > 0 && take(m_pending.left(data)) == Step::Failed) {
                return Step::Failed;
            }
            m_pending.remove(0, available);
            m_chunkLeft -= available;
            // Pending ran out inside a chunk; otherwise the loop reads the next size line.
            if (m_chunkLeft > 0) {
                return Step::More;
            }
        }
    }

    qint64 m_maxBody;
    qint64 m_received = 0;
    // Bytes received but not yet consumed as head, size line or body.
    QByteArray m_pending;
    bool m_headDone = false;
    bool m_noBody = false;
    bool m_chunked = false;
    std::optional<qint64> m_length;
    qint64 m_chunkLeft = 0;
    int m_status = 0;
    QByteArray m_body;
    HttpFailure m_failure;
};

QByteArray requestBytes(const QUrl &url, const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) {
        target = "/";
    }
    if (url.hasQuery()) {
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) {
        host = '[' + host + ']'; // an IPv6 address
    }
    if (url.port() != -1 && url.port() != (https ? 443 : 80)) {
        host += ':' + QByteArray::number(url.port());
    }
    QByteArray request = "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto &[name, value] : headers) {
        request += name + ": " + value + "\r\n";
    }
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return request;
}

} // namespace

// Sets the outcome through a single completion path: the parser's Done or Failed, a socket error,
// or the deadline, whichever comes first.
std::expected<HttpAnswer, HttpFailure> boundedHttpPost(const QUrl &url,
                                                       const QList<QPair<QByteArray, QByteArray>> &headers,
                                                       const QByteArray &body, std::chrono::milliseconds timeout,
                                                       qint64 maxBodyBytes)
{
    const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    std::unique_ptr<QTcpSocket> socket = https ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
    // With the read buffer bounded, the socket stops taking data from the system until read()
    // empties it.
    socket->setReadBufferSize(kSocketBufferBytes);
    const QString host = url.host();
    if (QHostAddress(host).isLoopback() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        // A proxy from the environment cannot reach this computer's own server.
        socket->setProxy(QNetworkProxy::NoProxy);
    }

    AnswerParser parser(maxBodyBytes);
    std::optional<std::expected<HttpAnswer, HttpFailure>> outcome;
    QEventLoop loop;
    // Keeps only the first result and quits the loop. A later error or time-out is ignored.
    const auto finish = [&](std::expected<HttpAnswer, HttpFailure> result) {
        if (!outcome) {
            outcome = std::move(result);
            loop.quit();
        }
    };
    const auto step = [&](AnswerParser::Step result) {
        if (result == AnswerParser::Step::Done) {
            finish(parser.answer());
        } else if (result == AnswerParser::Step::Failed) {
            finish(std::unexpected(parser.failure()));
        }
    };
    const QByteArray request = requestBytes(url, headers, body);
    // Connected to `encrypted` for https, so no request byte is written before the TLS handshake
    // ends.
    const auto send = [&] { socket->write(request); };
    if (https) {
        QObject::connect(static_cast<QSslSocket *>(socket.get()), &QSslSocket::encrypted, &loop, send);
    } else {
        QObject::connect(socket.get(), &QTcpSocket::connected, &loop, send);
    }
    QObject::connect(socket.get(), &QTcpSocket::readyRead, &loop, [&] {
        if (!outcome) {
            // The read size equals the buffer size, so each read empties the socket's buffer.
            step(parser.feed(socket->read(kSocketBufferBytes)));
        }
    });
    QObject::connect(socket.get(), &QTcpSocket::disconnected, &loop, [&] {
        // Bytes still buffered when the connection ends are parsed before closed() judges the
        // answer.
        while (!outcome && socket->bytesAvailable() > 0) {
            step(parser.feed(socket->read(kSocketBufferBytes)));
        }
        if (!outcome) {
            step(parser.closed());
        }
    });
    QObject::connect(socket.get(), &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError) {
            return; // `disconnected` decides whether the answer was whole
        }
        finish(std::unexpected(HttpFailure{HttpFailure::Kind::NoAnswer, socket->errorString()}));
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        finish(std::unexpected(HttpFailure{HttpFailure::Kind::TimedOut, QStringLiteral("délai dépassé")}));
    });

    // Started before connecting, so the timeout covers name lookup, the handshake, the sending and
    // the reading.
    deadline.start(timeout);
    const quint16 port = quint16(url.port(https ? 443 : 80));
    if (https) {
        static_cast<QSslSocket *>(socket.get())->connectToHostEncrypted(host, port);
    } else {
        socket->connectToHost(host, port);
    }
    // A result may already exist if an error was signalled during the connect calls; quit() before
    // exec() would not stop the loop.
    if (!outcome) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    deadline.stop();
    // Cuts every handler first, because they capture locals that are about to go. abort() then
    // drops the connection without waiting.
    socket->disconnect(); // no handler may run on the loop's locals any more
    socket->abort();
    // The loop only quits through finish, so `outcome` is set here.
    return std::move(*outcome);
}

} // namespace tarvola
