/*
 * Runs the client display as a second process and talks to it through a local server created for
 * each window, writing one JSON object per line. openWindow builds a Window (server, process,
 * queued lines), and _send either writes a line to the attached socket or queues it until
 * _onNewConnection attaches the display and writes the queue in order. When the process finishes
 * or the socket disconnects, the window is marked gone, so the next _send throws; updateWeight
 * then drops the window until openWindow starts a new one. Replies read by _onReadyRead are only
 * counted, and closeWindow or the destructor ask the display to close, wait, then end its process.
 */
#include "features/client_display/data/services/client_display_service.h"

#include "features/client_display/data/services/client_display_protocol.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QUuid>

#include <stdexcept>

namespace tarvola {

namespace {
// Bound for each blocking wait on close: the close request's write, the wait for a voluntary exit,
// the wait after terminate(), and the wait after kill() in ~Window. closeWindow can therefore
// block for several multiples of it.
constexpr int kCloseWaitMs = 3000;
} // namespace

// All state of one display window. It is replaced as a whole on reopen, so the signal lambdas that
// capture a raw Window pointer compare it with m_window and ignore signals from a window that has
// been replaced.
struct ClientDisplayService::Window {
    QString id;
    QProcess *process = nullptr;    // owned by the service (QObject child)
    QLocalServer *server = nullptr; // owned by the service (QObject child)
    // Null until the display connects; while it is null, _send queues lines instead of writing
    // them.
    QPointer<QLocalSocket> socket;
    // Received bytes after the last newline, kept until the rest of their line arrives.
    QByteArray readBuffer;
    // Lines written before the display connected: window operations in
    // order, and only the latest method call (older readings are stale).
    QList<QByteArray> pendingOperations;
    // A single slot: each queued call overwrites the previous one, and it is written after
    // pendingOperations when the display connects.
    QByteArray pendingCall;
    // Set by the process's finished signal, by the socket's disconnected signal, or by _send
    // finding the socket no longer connected. Once it is set, every _send throws.
    bool gone = false;
    QString goneReason;

    // Signals are disconnected first, so the finished and disconnected lambdas cannot run against
    // a Window being destroyed. A process still running is killed and waited for up to
    // kCloseWaitMs, and each object's deletion is deferred to the event loop.
    ~Window()
    {
        if (socket) {
            // Disconnecting every signal also stops readyRead from reaching _onReadyRead for this
            // socket.
            socket->disconnect();
            socket->deleteLater();
        }
        if (server) {
            server->close();
            server->deleteLater();
        }
        if (process) {
            process->disconnect();
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(kCloseWaitMs);
            }
            process->deleteLater();
        }
    }
};

ClientDisplayService::ClientDisplayService(QString program, QObject *parent)
    : QObject(parent), m_program(std::move(program))
{
}

ClientDisplayService::~ClientDisplayService()
{
    closeWindow();
}

QString ClientDisplayService::windowId() const
{
    // Empty string while no window exists.
    return m_window ? m_window->id : QString();
}

qint64 ClientDisplayService::windowProcessId() const
{
    // 0 both without a window and when QProcess reports no running process.
    return m_window && m_window->process ? m_window->process->processId() : 0;
}

namespace {
// A JSON string literal for `text` (quotes included).
QByteArray jsonString(const QString &text)
{
    // Serialising a one-element array compactly gives ["..."] with the text escaped; dropping the
    // first and last byte leaves the quoted string. For example, a"b becomes ["a\"b"], then
    // "a\"b".
    return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}
} // namespace

// Payloads are written by hand to keep the members in their documented order
// (QJsonObject sorts its keys).
QByteArray ClientDisplayService::creationArguments(const std::optional<QString> &companyName)
{
    // An absent name is sent as an empty string, e.g. nullopt gives
    // {"windowType":"clientDisplay","companyName":""}.
    return "{\"windowType\":\"clientDisplay\",\"companyName\":" + jsonString(companyName.value_or(QString())) + '}';
}

QByteArray ClientDisplayService::readingPayload(const WeightData &reading)
{
    // A frame that shows no weight (over range, unreadable) shows no figure
    // and no stability to the customer.
    if (!reading.weight) {
        // This payload has no "stable" member. The display cannot parse "---" as a number, so it
        // shows "---".
        return "{\"weight\":\"---\",\"unit\":" + jsonString(reading.unit) +
               ",\"connected\":true,\"raw\":" + jsonString(reading.raw) + '}';
    }
    // The weight is sent as a string with three decimals, e.g. 12.5 becomes "12.500". The member
    // "stable" comes last.
    return "{\"weight\":" + jsonString(QString::number(*reading.weight, 'f', 3)) +
           ",\"unit\":" + jsonString(reading.unit) + ",\"connected\":true,\"raw\":" + jsonString(reading.raw) +
           ",\"stable\":" + (reading.isStable ? "true" : "false") + '}';
}

QByteArray ClientDisplayService::disconnectedPayload()
{
    // With "connected" false, the display also drops any stability it showed.
    return QByteArrayLiteral("{\"weight\":\"---\",\"unit\":\"kg\",\"connected\":false}");
}

bool ClientDisplayService::openWindow(const std::optional<QString> &companyName)
{
    // Reuse path: only when open and not already known to be gone. If the display has not
    // connected yet, the "show" line is queued and true is still returned. If _send throws, it
    // falls through to start a new process.
    if (m_isWindowOpen && m_window && !m_window->gone) {
        try {
            _send(client_display::encodeLine({{QStringLiteral("kind"), QStringLiteral("window")},
                                              {QStringLiteral("op"), QStringLiteral("show")}}),
                  false);
            return true;
        } catch (const std::exception &) {
            // Gone since the last reading: start a new one below.
        }
    }
    try {
        // The old window's destructor runs here, killing its process if still running, before the
        // new one is set up.
        m_window.reset();
        m_isWindowOpen = false;
        auto window = std::make_unique<Window>();
        // The Id128 form has no braces or dashes. The same id goes to the child as an argument and
        // names the server, so both ends derive the same server name.
        window->id = QUuid::createUuid().toString(QUuid::Id128);

        window->server = new QLocalServer(this);
        // Only this user's processes may connect; the name is random per window.
        window->server->setSocketOptions(QLocalServer::UserAccessOption);
        const QString serverName = client_display::serverNameForWindowId(window->id);
        // Clears a leftover server with the same name, so that listen() below does not fail on it.
        QLocalServer::removeServer(serverName);
        if (!window->server->listen(serverName)) {
            throw std::runtime_error(window->server->errorString().toStdString());
        }
        // _onNewConnection checks that the emitting server is still the current window's, so
        // connections to an earlier server are turned away.
        connect(window->server, &QLocalServer::newConnection, this, &ClientDisplayService::_onNewConnection);

        window->process = new QProcess(this);
        // The child's standard output and error go to this process's own channels.
        window->process->setProcessChannelMode(QProcess::ForwardedChannels);
        const QString program = m_program.isEmpty() ? QCoreApplication::applicationFilePath() : m_program;
        // The window becomes current before the process starts, so _send and the finished lambda
        // can find it. If a step below throws, it stays in m_window with m_isWindowOpen false
        // until the next openWindow or closeWindow resets it.
        m_window = std::move(window);
        Window *current = m_window.get();
        connect(current->process, &QProcess::finished, this, [this, current] {
            if (m_window.get() == current) {
                current->gone = true;
                current->goneReason = QStringLiteral("la fenêtre d'affichage client est fermée");
            }
        });
        // Three arguments: "multi_window", the window id, and the creation JSON as a single
        // argument.
        current->process->start(
            program, {QStringLiteral("multi_window"), current->id, QString::fromUtf8(creationArguments(companyName))});
        // Blocks the calling thread for up to 10 s.
        if (!current->process->waitForStarted(10000)) {
            throw std::runtime_error(current->process->errorString().toStdString());
        }

        // While no socket is attached, these three window lines go to pendingOperations and reach
        // the display in this order once it connects.
        _send(client_display::encodeLine({{QStringLiteral("kind"), QStringLiteral("window")},
                                          {QStringLiteral("op"), QStringLiteral("setTitle")},
                                          {QStringLiteral("title"), QStringLiteral("Tarvola - Affichage client")}}),
              false);
        // Default frame: 800x600 at (100,100).
        QJsonObject frame{{QStringLiteral("kind"), QStringLiteral("window")},
                          {QStringLiteral("op"), QStringLiteral("setFrame")},
                          {QStringLiteral("x"), 100},
                          {QStringLiteral("y"), 100},
                          {QStringLiteral("width"), 800},
                          {QStringLiteral("height"), 600}};
        // The display places itself within its screens (it knows them),
        // away from the main window's frame.
        if (const QRect avoid = m_mainWindowFrame ? m_mainWindowFrame() : QRect(); !avoid.isEmpty()) {
            frame.insert(QStringLiteral("avoid"), QJsonObject{{QStringLiteral("x"), avoid.x()},
                                                              {QStringLiteral("y"), avoid.y()},
                                                              {QStringLiteral("width"), avoid.width()},
                                                              {QStringLiteral("height"), avoid.height()}});
        }
        _send(client_display::encodeLine(frame), false);
        _send(client_display::encodeLine(
                  {{QStringLiteral("kind"), QStringLiteral("window")}, {QStringLiteral("op"), QStringLiteral("show")}}),
              false);
        // Set only after every step above has succeeded, so updateWeight sends nothing to a window
        // that failed to start.
        m_isWindowOpen = true;
        return true;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Error opening client display window: " + QString::fromLocal8Bit(error.what());
        return false;
    }
}

void ClientDisplayService::updateWeight(const WeightData &reading)
{
    // Readings before a successful openWindow, or after a failure dropped the window, are ignored.
    if (!m_isWindowOpen || !m_window) {
        return;
    }
    try {
        _callUpdateWeight(readingPayload(reading));
    } catch (const std::exception &error) {
        qDebug().noquote() << "Error updating weight display: " + QString::fromLocal8Bit(error.what());
        m_isWindowOpen = false;
        m_window.reset();
    }
}

void ClientDisplayService::updateConnectionStatus()
{
    if (!m_isWindowOpen || !m_window) {
        return;
    }
    try {
        // Unlike updateWeight, a failure here is only logged and the window is kept; the next
        // updateWeight hits the same failure and drops it.
        _callUpdateWeight(disconnectedPayload());
    } catch (const std::exception &error) {
        qDebug().noquote() << "Error updating connection status: " + QString::fromLocal8Bit(error.what());
    }
}

void ClientDisplayService::closeWindow()
{
    if (!m_window) {
        m_isWindowOpen = false;
        return;
    }
    Window *window = m_window.get();
    // The close request goes only to a connected display. The lines still queued for one that
    // never connected are discarded with the window.
    if (window->socket && window->socket->state() == QLocalSocket::ConnectedState) {
        window->socket->write(client_display::encodeLine(
            {{QStringLiteral("kind"), QStringLiteral("window")}, {QStringLiteral("op"), QStringLiteral("close")}}));
        window->socket->flush();
        // Waits for the request to leave before waiting on the process, so the display can act on
        // it.
        window->socket->waitForBytesWritten(kCloseWaitMs);
    }
    if (window->process && window->process->state() != QProcess::NotRunning) {
        // A display that has not connected yet, or ignores the request, is
        // ended by its process: it has no data of its own to lose.
        if (!window->process->waitForFinished(kCloseWaitMs)) {
            window->process->terminate();
            window->process->waitForFinished(kCloseWaitMs);
        }
    }
    m_window.reset();
    m_isWindowOpen = false;
}

void ClientDisplayService::_callUpdateWeight(const QByteArray &payload)
{
    // Ids count up from 1, one per call. The payload travels as a JSON string inside the call, so
    // the display parses it a second time.
    QJsonObject call{{QStringLiteral("kind"), QStringLiteral("call")},
                     {QStringLiteral("id"), ++m_nextCallId},
                     {QStringLiteral("method"), QStringLiteral("updateWeight")},
                     {QStringLiteral("argument"), QString::fromUtf8(payload)}};
    // As a call, it replaces any earlier unsent reading instead of queueing behind it.
    _send(client_display::encodeLine(call), true);
}

void ClientDisplayService::_send(const QByteArray &line, bool isCall)
{
    Window *window = m_window.get();
    if (window == nullptr) {
        throw std::runtime_error("aucune fenêtre");
    }
    if (window->gone) {
        throw std::runtime_error(window->goneReason.toStdString());
    }
    if (window->socket) {
        // A socket that exists but is no longer connected marks the window gone, so later sends
        // fail at the check above without touching the socket.
        if (window->socket->state() != QLocalSocket::ConnectedState) {
            window->gone = true;
            throw std::runtime_error("la connexion à la fenêtre d'affichage client est fermée");
        }
        // Any short write counts as a failure.
        if (window->socket->write(line) != line.size()) {
            throw std::runtime_error(window->socket->errorString().toStdString());
        }
        return;
    }
    // Before the display connects, window operations accumulate in order, while only the newest
    // call is kept.
    if (isCall) {
        window->pendingCall = line;
    } else {
        window->pendingOperations.append(line);
    }
}

void ClientDisplayService::_onNewConnection()
{
    Window *window = m_window.get();
    // The server that emitted newConnection; it may belong to a window that has been replaced
    // since.
    auto *server = qobject_cast<QLocalServer *>(sender());
    if (server == nullptr) {
        return;
    }
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        // Turned away when no window exists, when the server is not the current window's, or when
        // a display is already attached.
        if (window == nullptr || window->server != server || window->socket) {
            // One display per window; anything else is turned away.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        window->socket = socket;
        // Sockets from nextPendingConnection are children of the server; reparenting to the
        // service keeps the socket alive when the server is deleted.
        socket->setParent(this);
        // Stops listening; the accepted socket stays connected.
        server->close(); // nobody else may connect to this window
        connect(socket, &QLocalSocket::readyRead, this, &ClientDisplayService::_onReadyRead);
        // Same guard as the process's finished lambda: a disconnect from a window that has been
        // replaced changes nothing.
        connect(socket, &QLocalSocket::disconnected, this, [this, window] {
            if (m_window.get() == window) {
                window->gone = true;
                window->goneReason = QStringLiteral("la fenêtre d'affichage client est fermée");
            }
        });
        // Queued operations go first, in order, then the one latest call, so the display is set up
        // before it shows a reading.
        for (const QByteArray &line : std::as_const(window->pendingOperations)) {
            socket->write(line);
        }
        window->pendingOperations.clear();
        if (!window->pendingCall.isEmpty()) {
            socket->write(window->pendingCall);
            window->pendingCall.clear();
        }
    }
}

void ClientDisplayService::_onReadyRead()
{
    Window *window = m_window.get();
    if (window == nullptr || !window->socket) {
        return;
    }
    // Lines may arrive split across reads; each complete line is taken out of the buffer and the
    // rest is kept for the next read.
    window->readBuffer += window->socket->readAll();
    qsizetype newline;
    while ((newline = window->readBuffer.indexOf('\n')) >= 0) {
        const QByteArray line = window->readBuffer.left(newline);
        window->readBuffer.remove(0, newline + 1);
        // A line that is not a JSON object yields an empty object, which is ignored.
        const QJsonObject reply = QJsonDocument::fromJson(line).object();
        if (reply.value(QStringLiteral("kind")).toString() == QLatin1String("reply")) {
            // Replies are only counted; their ids are not matched against the calls sent.
            ++m_answersReceived;
        }
    }
    // After all complete lines are taken, a remainder longer than kMaxLineLength with no newline
    // is discarded and the connection is aborted.
    if (window->readBuffer.size() > client_display::kMaxLineLength) {
        window->readBuffer.clear();
        window->socket->abort();
    }
}

} // namespace tarvola
