#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <expected>

namespace tarvola {

struct HttpAnswer {
    int statusCode = 0;
    QByteArray body; // decoded (chunked bodies joined)
};

struct HttpFailure {
    enum class Kind { NoAnswer, TimedOut, TooLarge };
    Kind kind = Kind::NoAnswer;
    QString reason; // the system's or the parser's text, for the diagnostic output
};

// One HTTP/1.1 POST over its own socket in the calling thread (https through
// TLS with the system's certificate checks), answered with the status and
// the body. The socket takes at most a few kilobytes from the system before
// they are read, and every body byte received counts, whatever the framing
// (Content-Length, chunked, or up to the connection's end): past
// `maxBodyBytes` the connection is closed and the request fails as TooLarge,
// so a server cannot make the process hold more than about that much.
// `timeout` bounds the whole exchange. A loopback host is reached without a
// proxy. Blocks the calling thread on a local event loop.
std::expected<HttpAnswer, HttpFailure> boundedHttpPost(const QUrl &url,
                                                       const QList<QPair<QByteArray, QByteArray>> &headers,
                                                       const QByteArray &body, std::chrono::milliseconds timeout,
                                                       qint64 maxBodyBytes);

} // namespace tarvola
