#pragma once

#include "core/platform/serial/serial_line.h"
#include "features/serial_port_settings/domain/entities/serial_port_settings_entity.h"
#include "features/weight/data/services/weight_stream_messages.h"
#include "features/weight/domain/entities/weight_data.h"
#include "features/weight/domain/recognition/weight_frame_recognizer.h"

#include <QObject>

#include <memory>
#include <optional>
#include <thread>

namespace tarvola {

// Reads the scale indicator. The input port is held by a worker thread that
// talks to this object only through copied messages; everything else (the
// three channels, the repeater output port, the state below) lives on the
// thread that owns this object, the UI thread. One instance per process.
//
// Channels are Qt signals: weightReceived, connectionStatusChanged and
// errorOccurred. An event emitted while nobody is connected is lost; nothing
// is replayed. channelsClosed() is the end of all three (dispose).
class WeightStreamService : public QObject {
    Q_OBJECT
public:
    explicit WeightStreamService(QObject *parent = nullptr);
    ~WeightStreamService() override;

    // Starts acquisition with the record's input side; in repeater mode with
    // a non-empty output port name, also opens that port for writing. Stops a
    // previous run first. Returns true once the worker exists: whether the
    // input port opened is told later on the status and error channels.
    // Readings are whole frames of the line (see WeightFrameAssembler); the
    // repeater still copies the bytes block by block, exactly as received.
    // When the settings force a format that answers only when asked, the
    // reader sends its request at a steady pace (requestFor()).
    bool start(const SerialPortSettingsEntity &settings);
    // How long the reader waits before it opens a lost port again (tests).
    void setReconnectInterval(std::chrono::milliseconds interval) { m_reconnectInterval = interval; }
    // Ends the worker (the input port is free again when this returns),
    // closes the output port and publishes false on the connection channel.
    // Messages the worker sends while ending are dropped. The last reading is
    // forgotten: it no longer describes what is on the scale.
    void stop();
    // stop(), then ends the channels; the service is not used again.
    void dispose();

    // When the running acquisition reads `portName`: stops it and returns the
    // settings that start() takes to resume it. Otherwise changes nothing.
    // Lets another user of the port (the connection test) have it for a while.
    std::optional<SerialPortSettingsEntity> releasePort(const QString &portName);

    bool isRunning() const { return m_isRunning; }
    // The input port is open and configured (status true received, and no
    // false, stop or new start since).
    bool isConnected() const { return m_isConnected; }
    // The latest reading of the current connection; absent before the first
    // one, and again once the connection is lost, stopped or restarted.
    const std::optional<WeightData> &lastWeight() const { return m_lastWeight; }
    bool repeaterEnabled() const { return m_repeaterEnabled; }
    // The family the last frames of the running acquisition were read as;
    // absent before any frame, while they are read as none, and when idle.
    std::optional<FrameFamily> recognisedFamily() const;
    bool hasOutputPort() const { return m_outputPort != nullptr; }

signals:
    void weightReceived(const tarvola::WeightData &reading);
    void connectionStatusChanged(bool connected);
    void errorOccurred(const QString &message);
    void channelsClosed();
    // The family of the frames changed (recognisedFamily()).
    void recognisedFamilyChanged();
    // The line was lost (or the port would not open): the reader tries to
    // open it again every kReconnectInterval; connectionStatusChanged(true)
    // says when it is back.
    void reconnecting();

private:
    void _handleMessage(quint64 channelId, const IsolateMessage &message);
    bool _setupOutputPort(const SerialPortSettingsEntity &settings);
    void _sendToOutput(const QString &text);
    void _closeOutputPort();

    std::optional<std::thread> m_worker;
    std::shared_ptr<WorkerCommandChannel> m_commandChannel;
    // Identity of the current main channel: messages carry the id of the
    // channel they were sent on and are dropped unless it is still current.
    quint64 m_mainChannelId = 0;
    bool m_hasMainChannel = false;
    quint64 m_lastChannelId = 0;
    bool m_isRunning = false;
    bool m_isConnected = false;
    std::optional<SerialPortSettingsEntity> m_settings; // of the current run
    std::optional<WeightData> m_lastWeight;
    std::optional<WeightFrameRecognizer> m_recognizer; // of the current run
    std::unique_ptr<serial::SerialPortHandle> m_outputPort;
    bool m_repeaterEnabled = false;
    bool m_disposed = false;
    std::chrono::milliseconds m_reconnectInterval = kReconnectInterval;
};

} // namespace tarvola
