#pragma once

#include <QString>

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace tarvola {

// Commands from the UI thread to the acquisition worker. The worker hands it
// over in its first message; the UI side only sends. It is made before the
// worker starts (and given to it in the start message) so that a stop sent
// before that first message has been delivered still reaches the worker.
class WorkerCommandChannel {
public:
    void send(const QString &command)
    {
        if (command == QLatin1String("stop")) {
            m_stopRequested.store(true, std::memory_order_release);
        }
    }
    const std::atomic<bool> &stopRequested() const { return m_stopRequested; }

private:
    std::atomic<bool> m_stopRequested{false};
};

// Messages from the worker to the UI thread. Values, copied across threads.
struct IsolateStatusMessage {
    bool connected = false;
};
struct IsolateErrorMessage {
    QString message;
};
// One block of bytes as the port delivered it (one character per byte), for
// the repeater; sent only when the start message asks for blocks.
struct IsolateDataMessage {
    QString data;
};
// One whole frame of the scale (one character per byte, line end removed).
struct IsolateFrameMessage {
    QString frame;
};
// The line was lost or the port could not be opened: the worker tries again
// every kReconnectInterval until it opens or is stopped.
struct IsolateReconnectingMessage {};
struct IsolateCommandChannelMessage {
    std::shared_ptr<WorkerCommandChannel> commandChannel;
};
using IsolateMessage = std::variant<IsolateCommandChannelMessage, IsolateStatusMessage, IsolateErrorMessage,
                                    IsolateDataMessage, IsolateFrameMessage, IsolateReconnectingMessage>;

// How long the worker waits before it opens a lost port again.
inline constexpr std::chrono::milliseconds kReconnectInterval{2000};
// How often a request is sent to an indicator that answers only when asked.
inline constexpr std::chrono::milliseconds kRequestInterval{200};

// What the worker is given to start: where to send, and what to open.
struct IsolateStartMessage {
    std::function<void(IsolateMessage)> mainChannel; // callable from the worker thread
    std::shared_ptr<WorkerCommandChannel> commandChannel;
    QString portName;
    int baudRate = 9600;
    int dataBits = 8;
    int stopBits = 1;
    QString parity = QStringLiteral("none");
    // Also send every received block as it came (repeater mode).
    bool sendBlocks = false;
    // Sent every kRequestInterval to an indicator that answers only when
    // asked; absent for indicators that send on their own.
    std::optional<QByteArray> request;
    std::chrono::milliseconds reconnectInterval = kReconnectInterval;
};

// The worker's body; runs on its own thread until stopped. Sends its command
// channel first, then status, error, frame and (when asked) data messages.
// When the line fails it sends the status false before the error, so the
// loss is known before its explanation arrives; then it says it reconnects
// and opens the port again every reconnectInterval (silently: the error was
// told once) until it opens or "stop" comes. Line settings the port refuses
// end the worker: trying them again would not help.
void weightStreamWorkerEntry(IsolateStartMessage start);

} // namespace tarvola
