#pragma once

#include "features/weight/domain/entities/weight_data.h"
#include "features/weight/domain/services/i_client_display.h"

#include <QJsonObject>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarvola {

// Owns the client display window: a second process of the same executable,
// started with "multi_window <id> <arguments JSON>", which connects back to
// an owner-only local server of this object and receives its method calls.
// Lives on the UI thread; nothing here blocks on the display (calls are
// written without waiting for their answers), except closeWindow(), which
// waits briefly for the process to end. Failures are written to the
// diagnostic output only; the main window carries on.
class ClientDisplayService : public QObject, public IClientDisplay {
    Q_OBJECT
public:
    // `program` is the executable to start; empty means this application's.
    explicit ClientDisplayService(QString program = {}, QObject *parent = nullptr);
    ~ClientDisplayService() override; // closes the window

    // Shows the open window again, or starts a new one with the company name
    // ("" when absent). Returns false when the process cannot be started.
    bool openWindow(const std::optional<QString> &companyName) override;
    // Sends the reading. A window found closed (by the user) is logged and
    // forgotten: nothing more is sent until the next openWindow().
    void updateWeight(const WeightData &reading) override;
    // Tells the window that the scale connection was lost.
    void updateConnectionStatus() override;
    // Asks the window to close, waits for its process, forgets it.
    void closeWindow();
    // The main window's outer frame, read when a window opens: the display
    // is placed so as not to cover it (sent as "avoid" with the frame).
    void setMainWindowFrame(std::function<QRect()> mainWindowFrame) { m_mainWindowFrame = std::move(mainWindowFrame); }

    bool isWindowOpen() const { return m_isWindowOpen; }
    bool hasWindow() const { return m_window != nullptr; }
    QString windowId() const;
    // Process id of the window's process, 0 without one.
    qint64 windowProcessId() const;
    // Answers received from the display so far (one per delivered call).
    int answersReceived() const { return m_answersReceived; }

    // Creation arguments and the two payloads, in the members' order. A
    // reading's payload ends with "stable", its stability flag.
    static QByteArray creationArguments(const std::optional<QString> &companyName);
    static QByteArray readingPayload(const WeightData &reading);
    static QByteArray disconnectedPayload();

private:
    struct Window;
    // Queues or writes one line to the window; throws std::runtime_error when
    // the window is known to be gone.
    void _send(const QByteArray &line, bool isCall);
    void _callUpdateWeight(const QByteArray &payload);
    void _onNewConnection();
    void _onReadyRead();

    QString m_program;
    std::function<QRect()> m_mainWindowFrame;
    std::unique_ptr<Window> m_window;
    bool m_isWindowOpen = false;
    qint64 m_nextCallId = 0;
    int m_answersReceived = 0;
};

} // namespace tarvola
