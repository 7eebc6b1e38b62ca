#pragma once

#include <QString>

#include <atomic>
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
struct IsolateCommandChannelMessage {
    std::shared_ptr<WorkerCommandChannel> commandChannel;
};
using IsolateMessage = std::variant<IsolateCommandChannelMessage, IsolateStatusMessage, IsolateErrorMessage,
                                    IsolateDataMessage, IsolateFrameMessage>;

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
};

// The worker's body; runs on its own thread until stopped, or until its port
// failed. Sends its command channel first, then status, error, frame and
// (when asked) data messages. When the line fails it sends the status false
// before the error, so the loss is known before its explanation arrives.
void weightStreamWorkerEntry(IsolateStartMessage start);

} // namespace tarvola
