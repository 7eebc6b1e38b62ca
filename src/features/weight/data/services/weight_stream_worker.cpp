#include "core/errors/failure.h"
#include "core/platform/serial/serial_line.h"
#include "features/weight/data/serial/weight_frame_assembler.h"
#include "features/weight/data/services/weight_stream_messages.h"

#include <QDebug>

#include <chrono>
#include <memory>
#include <thread>

namespace tarvola {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Milliseconds from now to `deadline`, held between 1 and the reader's
// longest wait.
unsigned waitUntil(SteadyClock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return unsigned(std::clamp<qint64>(left.count(), 1, serial::kReaderWaitMs));
}

// The reader's side of frame assembly: every block is fed as it arrives, a
// quiet line may end an unterminated frame, and the waits are cut short so
// that the silence is noticed on time. With a request to send, it goes out
// every kRequestInterval, whatever the indicator answers.
serial::ReaderCallbacks frameReader(const IsolateStartMessage &start, serial::SerialPortHandle &port,
                                    WeightFrameAssembler &assembler, SteadyClock::time_point &nextRequest,
                                    std::optional<QString> &readError)
{
    const auto &send = start.mainChannel;
    const auto sendFrame = [&send](const QByteArray &frame) { send(IsolateFrameMessage{serial::textOfBytes(frame)}); };
    serial::ReaderCallbacks callbacks;
    callbacks.onBlock = [&send, &assembler, sendFrame, sendBlocks = start.sendBlocks](const QByteArray &bytes) {
        if (sendBlocks) {
            send(IsolateDataMessage{serial::textOfBytes(bytes)});
        }
        for (const QByteArray &frame : assembler.feed(bytes, SteadyClock::now())) {
            sendFrame(frame);
        }
    };
    callbacks.onQuiet = [&assembler, sendFrame] {
        if (const auto frame = assembler.endOnSilence(SteadyClock::now())) {
            sendFrame(*frame);
        }
    };
    if (start.request) {
        callbacks.onWake = [&port, &nextRequest, request = *start.request] {
            const auto now = SteadyClock::now();
            if (now >= nextRequest) {
                port.writeNonBlocking(request);
                nextRequest = now + kRequestInterval;
            }
        };
    }
    callbacks.nextWaitMs = [&assembler, &nextRequest, requests = start.request.has_value()]() -> unsigned {
        std::optional<SteadyClock::time_point> deadline = assembler.silenceDeadline();
        if (requests && (!deadline || nextRequest < *deadline)) {
            deadline = nextRequest;
        }
        return deadline ? waitUntil(*deadline) : serial::kReaderWaitMs;
    };
    callbacks.onError = [&readError](const QString &text) { readError = text; };
    return callbacks;
}

// Waits `interval`, in short steps so that "stop" is heard at once. True when
// stopped meanwhile.
bool stoppedWithin(const WorkerCommandChannel &commands, std::chrono::milliseconds interval)
{
    const auto until = SteadyClock::now() + interval;
    while (SteadyClock::now() < until) {
        if (commands.stopRequested().load(std::memory_order_acquire)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return commands.stopRequested().load(std::memory_order_acquire);
}

enum class RunEnd { Stopped, LineLost, Refused };

// One opening of the port, read until "stop" or until the line fails. The
// errors are told only when `tell`: a reconnection attempt that fails again
// says nothing more.
RunEnd readOnce(const IsolateStartMessage &start, WorkerCommandChannel &commands, bool tell)
{
    const auto &send = start.mainChannel;
    std::unique_ptr<serial::SerialPortHandle> port;
    try {
        port = std::make_unique<serial::SerialPortHandle>(start.portName);
        if (!port->open(SP_MODE_READ_WRITE)) {
            if (tell) {
                const QString text = serial::lastErrorText();
                send(IsolateErrorMessage{QStringLiteral("Impossible d'ouvrir le port: ") +
                                         (text.isEmpty() ? QStringLiteral("Erreur inconnue") : text)});
                send(IsolateStatusMessage{false});
            }
            return RunEnd::LineLost;
        }
    } catch (const std::exception &error) {
        if (tell) {
            send(IsolateStatusMessage{false});
            send(IsolateErrorMessage{errorText(QString::fromLocal8Bit(error.what()))});
        }
        return RunEnd::LineLost;
    }
    try {
        port->configure({start.baudRate, start.dataBits, start.stopBits, start.parity});
    } catch (const std::exception &error) {
        port->close();
        send(IsolateStatusMessage{false});
        send(IsolateErrorMessage{errorText(QString::fromLocal8Bit(error.what()))});
        return RunEnd::Refused;
    }
    send(IsolateStatusMessage{true});

    WeightFrameAssembler assembler(SteadyClock::now());
    SteadyClock::time_point nextRequest = SteadyClock::now();
    std::optional<QString> readError;
    const bool stopped =
        serial::runReaderLoop(port->port(), commands.stopRequested(),
                              frameReader(start, *port, assembler, nextRequest, readError), serial::kReaderWaitMs);
    // Either "stop" was received, or the port failed and nothing more can be
    // read from it: in both cases the port is released and the UI side
    // learns that the scale is no longer connected, then why. A frame still
    // being assembled is incomplete and is not sent.
    port->close();
    send(IsolateStatusMessage{false});
    if (readError) {
        send(IsolateErrorMessage{QStringLiteral("Erreur de lecture: ") + *readError});
    }
    return stopped ? RunEnd::Stopped : RunEnd::LineLost;
}

} // namespace

void weightStreamWorkerEntry(IsolateStartMessage start)
{
    const auto &send = start.mainChannel;
    auto commands = start.commandChannel ? start.commandChannel : std::make_shared<WorkerCommandChannel>();
    send(IsolateCommandChannelMessage{commands});

    bool tell = true;
    while (true) {
        const RunEnd end = readOnce(start, *commands, tell);
        if (end != RunEnd::LineLost) {
            return;
        }
        // A cable pulled, an adapter unplugged, a port not there yet: try
        // again until it is back. What went wrong was told once.
        tell = false;
        send(IsolateReconnectingMessage{});
        if (stoppedWithin(*commands, start.reconnectInterval)) {
            return;
        }
    }
}

} // namespace tarvola
