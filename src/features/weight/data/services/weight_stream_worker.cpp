#include "core/errors/failure.h"
#include "core/platform/serial/serial_line.h"
#include "features/weight/data/serial/weight_frame_assembler.h"
#include "features/weight/data/services/weight_stream_messages.h"

#include <chrono>
#include <memory>

namespace tarvola {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The reader's side of frame assembly: every block is fed as it arrives, a
// quiet line may end an unterminated frame, and the waits are cut short so
// that the silence is noticed on time.
serial::ReaderCallbacks frameReader(const IsolateStartMessage &start, WeightFrameAssembler &assembler,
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
    callbacks.nextWaitMs = [&assembler]() -> unsigned {
        const auto deadline = assembler.silenceDeadline();
        if (!deadline) {
            return serial::kReaderWaitMs;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now());
        return unsigned(std::clamp<qint64>(left.count(), 1, serial::kReaderWaitMs));
    };
    callbacks.onError = [&readError](const QString &text) { readError = text; };
    return callbacks;
}

} // namespace

void weightStreamWorkerEntry(IsolateStartMessage start)
{
    const auto &send = start.mainChannel;
    auto commands = start.commandChannel ? start.commandChannel : std::make_shared<WorkerCommandChannel>();
    send(IsolateCommandChannelMessage{commands});

    std::unique_ptr<serial::SerialPortHandle> port;
    try {
        port = std::make_unique<serial::SerialPortHandle>(start.portName);
        if (!port->open(SP_MODE_READ_WRITE)) {
            const QString text = serial::lastErrorText();
            send(IsolateErrorMessage{QStringLiteral("Impossible d'ouvrir le port: ") +
                                     (text.isEmpty() ? QStringLiteral("Erreur inconnue") : text)});
            send(IsolateStatusMessage{false});
            return;
        }
        port->configure({start.baudRate, start.dataBits, start.stopBits, start.parity});
        send(IsolateStatusMessage{true});

        WeightFrameAssembler assembler(SteadyClock::now());
        std::optional<QString> readError;
        serial::runReaderLoop(port->port(), commands->stopRequested(), frameReader(start, assembler, readError),
                              serial::kReaderWaitMs);
        // Either "stop" was received, or the port failed and nothing more can
        // be read from it: in both cases the port is released and the UI side
        // learns that the scale is no longer connected, then why. A frame
        // still being assembled is incomplete and is not sent.
        port->close();
        send(IsolateStatusMessage{false});
        if (readError) {
            send(IsolateErrorMessage{QStringLiteral("Erreur de lecture: ") + *readError});
        }
    } catch (const std::exception &error) {
        if (port) {
            port->close();
        }
        send(IsolateStatusMessage{false});
        send(IsolateErrorMessage{errorText(QString::fromLocal8Bit(error.what()))});
    }
}

} // namespace tarvola
