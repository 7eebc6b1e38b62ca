/*
 * Runs scale acquisition on a worker thread and turns its messages into Qt signals on the owning
 * thread. start() checks the settings, may open the repeater output port, and launches the worker
 * with a callback. That callback queues each message back here, tagged with a per-run channel id.
 * _handleMessage drops messages whose id is stale. It feeds frames to the run's recognizer, copies
 * data blocks to the output port, and mirrors status and errors. stop() raises "stop" on the
 * shared command channel, joins the thread and clears per-run state. It must finish before another
 * run can start.
 */
#include "features/weight/data/services/weight_stream_service.h"

#include <QDebug>
#include <QPointer>

namespace tarvola {

WeightStreamService::WeightStreamService(QObject *parent) : QObject(parent)
{
    // Registers WeightData with Qt's meta-type system so it can travel through queued signal
    // connections.
    qRegisterMetaType<WeightData>();
}

WeightStreamService::~WeightStreamService()
{
    // The worker posts to this object: it must have ended before we go.
    if (m_commandChannel) {
        // Only the worker is ended here; unlike stop(), no state is reset and no signal is
        // emitted.
        m_commandChannel->send(QStringLiteral("stop"));
    }
    if (m_worker && m_worker->joinable()) {
        m_worker->join();
    }
}

bool WeightStreamService::start(const SerialPortSettingsEntity &settings)
{
    // After dispose() a start is refused silently, since the channels are already disconnected.
    if (m_disposed) {
        return false;
    }
    // Any leftover of a previous run is stopped first, so its worker is joined before a new one
    // exists.
    if (m_isRunning || m_worker || m_hasMainChannel || m_outputPort) {
        stop();
    }
    m_lastWeight.reset();
    // An empty port name or an inactive record emits an error and starts no worker.
    if (settings.portName.isEmpty() || !settings.isActive) {
        emit errorOccurred(QStringLiteral("Port série non configuré ou inactif"));
        return false;
    }
    m_repeaterEnabled = settings.isRepeaterMode();
    // In repeater mode with no output port name, the run has no output port, and blocks are not
    // requested.
    if (m_repeaterEnabled && !settings.outputPortName.isEmpty()) {
        if (!_setupOutputPort(settings)) {
            emit errorOccurred(QStringLiteral("Impossible d'ouvrir le port de sortie"));
            return false;
        }
    }

    try {
        // Ids only grow. For example, start gives 1, stop, then start gives 2, and a message
        // tagged 1 that is still queued is then ignored.
        const quint64 channelId = ++m_lastChannelId;
        m_mainChannelId = channelId;
        m_hasMainChannel = true;

        IsolateStartMessage startMessage;
        // Called on the worker thread: posts a copy of the message to this
        // object's thread. The destructor joins the worker, so `this` outlives
        // every call.
        startMessage.mainChannel = [this, channelId](IsolateMessage message) {
            QMetaObject::invokeMethod(
                this, [this, channelId, message = std::move(message)] { _handleMessage(channelId, message); },
                Qt::QueuedConnection);
        };
        m_commandChannel = std::make_shared<WorkerCommandChannel>();
        startMessage.commandChannel = m_commandChannel;
        startMessage.portName = settings.portName;
        startMessage.baudRate = settings.baudRate;
        startMessage.dataBits = settings.dataBits;
        startMessage.stopBits = settings.stopBits;
        startMessage.parity = settings.parity;
        startMessage.sendBlocks = m_outputPort != nullptr;
        startMessage.request = requestFor(familyFromKey(settings.frameFormat));
        startMessage.reconnectInterval = m_reconnectInterval;
        // Constructing std::thread can throw std::system_error, which the catch below reports.
        m_worker.emplace(weightStreamWorkerEntry, std::move(startMessage));
    } catch (const std::exception &error) {
        // Marks the channel as gone so nothing from this failed attempt is accepted.
        m_hasMainChannel = false;
        emit errorOccurred(QStringLiteral("Erreur lors du démarrage: ") + QString::fromLocal8Bit(error.what()));
        return false;
    }
    // Set only after launch; messages are queued to this thread, so none is handled before start()
    // returns.
    m_settings = settings;
    m_recognizer.emplace(familyFromKey(settings.frameFormat));
    m_isRunning = true;
    return true;
}

std::optional<SerialPortSettingsEntity> WeightStreamService::releasePort(const QString &portName)
{
    if (!m_worker || !m_settings || m_settings->portName != portName) {
        return std::nullopt;
    }
    // Copied before stop() clears m_settings.
    const SerialPortSettingsEntity settings = *m_settings;
    stop();
    return settings;
}

void WeightStreamService::stop()
{
    if (m_commandChannel) {
        m_commandChannel->send(QStringLiteral("stop"));
    }
    if (m_worker && m_worker->joinable()) {
        // Within one reader wait: the worker checks for "stop" between waits.
        m_worker->join();
    }
    m_worker.reset();
    m_commandChannel.reset();
    // Clearing this makes _handleMessage drop messages the joined worker queued before ending.
    m_hasMainChannel = false;
    m_isRunning = false;
    m_isConnected = false;
    m_settings.reset();
    m_lastWeight.reset();
    // Read before the recognizer is reset, so the change signal fires only if a family had been
    // recognised.
    const bool hadFamily = recognisedFamily().has_value();
    m_recognizer.reset();
    // Emitted on every stop, even when the line was already down.
    emit connectionStatusChanged(false);
    if (hadFamily) {
        emit recognisedFamilyChanged();
    }
    _closeOutputPort();
}

std::optional<FrameFamily> WeightStreamService::recognisedFamily() const
{
    return m_recognizer ? m_recognizer->recognisedFamily() : std::nullopt;
}

void WeightStreamService::dispose()
{
    if (m_disposed) {
        return;
    }
    stop();
    m_disposed = true;
    // Emitted before the disconnects below, so listeners still receive it.
    emit channelsClosed();
    disconnect(this, &WeightStreamService::weightReceived, nullptr, nullptr);
    disconnect(this, &WeightStreamService::connectionStatusChanged, nullptr, nullptr);
    disconnect(this, &WeightStreamService::errorOccurred, nullptr, nullptr);
}

void WeightStreamService::_handleMessage(quint64 channelId, const IsolateMessage &message)
{
    if (!m_hasMainChannel || channelId != m_mainChannelId) {
        return;
    }
    if (const auto *frame = std::get_if<IsolateFrameMessage>(&message)) {
        if (!m_recognizer) {
            return;
        }
        // Compared before and after, so recognisedFamilyChanged fires only on an actual change.
        const std::optional<FrameFamily> before = m_recognizer->recognisedFamily();
        // The reading is timestamped when the message is handled on this thread.
        std::optional<WeightData> reading = m_recognizer->recognise(frame->frame, QDateTime::currentDateTime());
        if (m_recognizer->recognisedFamily() != before) {
            emit recognisedFamilyChanged();
        }
        if (!reading) {
            return; // a tare line, or a frame of another format not yet confirmed
        }
        m_lastWeight = std::move(reading);
        emit weightReceived(*m_lastWeight);
    } else if (const auto *data = std::get_if<IsolateDataMessage>(&message)) {
        // Blocks are copied only while repeating with an open output port.
        if (m_repeaterEnabled && m_outputPort) {
            _sendToOutput(data->data);
        }
    } else if (const auto *error = std::get_if<IsolateErrorMessage>(&message)) {
        emit errorOccurred(error->message);
    } else if (const auto *status = std::get_if<IsolateStatusMessage>(&message)) {
        // A false status also makes isRunning() false, although the worker keeps trying to reopen
        // the port.
        m_isRunning = status->connected;
        m_isConnected = status->connected;
        if (!status->connected) {
            m_lastWeight.reset();
        }
        emit connectionStatusChanged(status->connected);
    } else if (std::holds_alternative<IsolateReconnectingMessage>(message)) {
        emit reconnecting();
    } else if (const auto *channel = std::get_if<IsolateCommandChannelMessage>(&message)) {
        // The worker's own channel replaces the one made in start().
        m_commandChannel = channel->commandChannel;
    }
}

bool WeightStreamService::_setupOutputPort(const SerialPortSettingsEntity &settings)
{
    try {
        m_outputPort = std::make_unique<serial::SerialPortHandle>(settings.outputPortName);
        // A port that fails to open, or any exception, leaves m_outputPort null and returns false.
        if (!m_outputPort->open(SP_MODE_WRITE)) {
            m_outputPort.reset();
            return false;
        }
        m_outputPort->configure(
            {settings.outputBaudRate, settings.outputDataBits, settings.outputStopBits, settings.outputParity});
        return true;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Output port setup failed:" << error.what();
        m_outputPort.reset();
        return false;
    }
}

void WeightStreamService::_sendToOutput(const QString &text)
{
    if (!m_outputPort) {
        return;
    }
    // Non-blocking: a slow or absent receiver never holds up the readings. A
    // failed or short write loses the block for the output only.
    m_outputPort->writeNonBlocking(serial::bytesOfText(text));
}

void WeightStreamService::_closeOutputPort()
{
    // After this, hasOutputPort() is false and _sendToOutput does nothing.
    m_outputPort.reset();
}

} // namespace tarvola
