#include "core/errors/failure.h"
#include "features/weight/data/serial/serial_line.h"
#include "features/weight/data/services/weight_stream_messages.h"

#include <memory>

namespace tarvola {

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

        serial::ReaderCallbacks callbacks;
        callbacks.onBlock = [&send](const QByteArray &bytes) { send(IsolateDataMessage{serial::textOfBytes(bytes)}); };
        callbacks.onError = [&send](const QString &text) {
            send(IsolateErrorMessage{QStringLiteral("Erreur de lecture: ") + text});
        };
        serial::runReaderLoop(port->port(), commands->stopRequested(), callbacks, serial::kReaderWaitMs);
        // Either "stop" was received, or the port failed and nothing more can
        // be read from it: in both cases the port is released and the UI side
        // learns that the scale is no longer connected.
        port->close();
        send(IsolateStatusMessage{false});
    } catch (const std::exception &error) {
        send(IsolateErrorMessage{errorText(QString::fromLocal8Bit(error.what()))});
        send(IsolateStatusMessage{false});
        if (port) {
            port->close();
        }
    }
}

} // namespace tarvola
