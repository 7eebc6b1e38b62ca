/*
 * The display process's end of the line protocol. It connects to the server named from the window
 * id, splits the incoming bytes into JSON lines, emits window operations as signals, and passes
 * method calls to the registered handler, replying with the call's id and the handler's answer.
 * hostGone is emitted on disconnection, or on an error that leaves the socket unconnected, such as
 * a failed connection.
 */
#include "features/client_display/data/services/client_display_window_channel.h"

#include "features/client_display/data/services/client_display_protocol.h"

#include <QJsonDocument>

namespace tarvola {

ClientDisplayWindowChannel::ClientDisplayWindowChannel(QObject *parent) : QObject(parent), m_socket(this)
{
    connect(&m_socket, &QLocalSocket::readyRead, this, &ClientDisplayWindowChannel::_onReadyRead);
    connect(&m_socket, &QLocalSocket::disconnected, this, &ClientDisplayWindowChannel::hostGone);
    // Errors while the socket stays connected are ignored; only those leaving it unconnected, as
    // when connecting fails without any disconnected signal, report the host as gone.
    connect(&m_socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError) {
        if (m_socket.state() == QLocalSocket::UnconnectedState) {
            emit hostGone();
        }
    });
}

void ClientDisplayWindowChannel::connectToHost(const QString &windowId)
{
    m_socket.connectToServer(client_display::serverNameForWindowId(windowId));
}

void ClientDisplayWindowChannel::_onReadyRead()
{
    m_buffer += m_socket.readAll();
    qsizetype newline;
    // Same framing as the host side: split on newlines, with any partial line kept for the next
    // read.
    while ((newline = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(newline);
        m_buffer.remove(0, newline + 1);
        _handleLine(line);
    }
    // A partial line over the limit drops the buffer and aborts the connection.
    if (m_buffer.size() > client_display::kMaxLineLength) {
        m_buffer.clear();
        m_socket.abort();
    }
}

void ClientDisplayWindowChannel::_handleLine(const QByteArray &line)
{
    // A line that is not an object gives an empty kind, so it is ignored.
    const QJsonObject message = QJsonDocument::fromJson(line).object();
    const QString kind = message.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("window")) {
        emit windowOperation(message.value(QStringLiteral("op")).toString(), message);
    } else if (kind == QLatin1String("call")) {
        QString answer;
        // Without a handler the answer is empty, but a reply is still written, so the host counts
        // every delivered call.
        if (m_handler) {
            answer = m_handler(message.value(QStringLiteral("method")).toString(),
                               message.value(QStringLiteral("argument")).toString());
        }
        m_socket.write(client_display::encodeLine({{QStringLiteral("kind"), QStringLiteral("reply")},
                                                   {QStringLiteral("id"), message.value(QStringLiteral("id"))},
                                                   {QStringLiteral("result"), answer}}));
    }
}

} // namespace tarvola
