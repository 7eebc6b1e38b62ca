#pragma once

#include <QJsonObject>
#include <QLocalSocket>
#include <QObject>

#include <functional>

namespace tarvola {

// The client display's end of the link to the main window: connects to the
// main window's local server for this window id, hands incoming method calls
// to the registered handler and writes back its answer, and reports window
// operations (title, frame, show, close). When the main window goes away,
// hostGone() is emitted: the display has nothing to show without it.
class ClientDisplayWindowChannel : public QObject {
    Q_OBJECT
public:
    using MethodCallHandler = std::function<QString(const QString &method, const QString &argument)>;

    explicit ClientDisplayWindowChannel(QObject *parent = nullptr);

    void setMethodCallHandler(MethodCallHandler handler) { m_handler = std::move(handler); }
    // Starts connecting; hostGone() follows when that fails.
    void connectToHost(const QString &windowId);

signals:
    void windowOperation(const QString &operation, const QJsonObject &arguments);
    void hostGone();

private:
    void _onReadyRead();
    void _handleLine(const QByteArray &line);

    QLocalSocket m_socket;
    QByteArray m_buffer;
    MethodCallHandler m_handler;
};

} // namespace tarvola
