#pragma once

#include "core/errors/result.h"
#include "core/platform/serial/serial_line.h"
#include "features/serial_port_settings/domain/entities/serial_port_settings_entity.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace tarvola {

// The received data of one connection test, delivered on the UI thread: one
// text per received block (one character per byte), read errors as the
// library's text, and the end of the test. Subscribers present at the moment
// get each event; nothing is replayed.
class SerialTestChannel : public QObject {
    Q_OBJECT
public:
    // The scale's live reading was holding this port and is paused while
    // the test has it.
    bool pausedAcquisition() const { return m_pausedAcquisition; }
    void setPausedAcquisition(bool paused) { m_pausedAcquisition = paused; }
    bool isEnded() const { return m_ended; }
    void end()
    {
        if (!m_ended) {
            m_ended = true;
            emit ended();
        }
    }

signals:
    void textReceived(const QString &text);
    void errorReceived(const QString &error);
    void ended();

private:
    bool m_ended = false;
    bool m_pausedAcquisition = false;
};

class ISerialPortService {
public:
    virtual ~ISerialPortService() = default;
    // Port names as the system enumerates them.
    virtual QStringList getAvailablePorts() = 0;
    // Opens the settings' input port for a test and returns, at once, the
    // source of what it receives; or a SerialPortFailure.
    virtual Result<std::shared_ptr<SerialTestChannel>> testConnection(const SerialPortSettingsEntity &settings) = 0;
    // Ends the current test connection, if any: the port is closed and the
    // channel ends.
    virtual void closeConnection() = 0;
};

// Holds at most one test connection. The port is opened and configured on
// the UI thread; only the reader's waiting runs on a thread of its own, whose
// blocks are posted back to the UI thread. A test connection ends by itself
// `testDuration` after it opened; that timer ends only its own connection,
// never a later one.
//
// Ports are not opened exclusively, so a test of the port that the scale's
// live reading holds would share its bytes with it (and leave the port at
// the test's line settings). The live reading is therefore paused on that
// port for the test's duration, through `releasePort`, and resumed with its
// own settings when the test connection ends (closed, timed out, or replaced
// by a test of another port).
class SerialPortService : public QObject, public ISerialPortService {
    Q_OBJECT
public:
    // Given a port name: when something holds that port, lets it go and
    // returns how to take it back; otherwise returns an empty function.
    using PortRelease = std::function<std::function<void()>(const QString &portName)>;

    explicit SerialPortService(std::chrono::milliseconds testDuration = std::chrono::seconds(10),
                               PortRelease releasePort = {}, QObject *parent = nullptr);
    ~SerialPortService() override;

    QStringList getAvailablePorts() override;
    Result<std::shared_ptr<SerialTestChannel>> testConnection(const SerialPortSettingsEntity &settings) override;
    void closeConnection() override;

    bool hasOpenTestPort() const { return m_testPort && m_testPort->isOpen(); }

private:
    void _stopReader();
    void _endTest();
    void _resumeAcquisition();

    std::chrono::milliseconds m_testDuration;
    PortRelease m_releasePort;
    std::function<void()> m_resumeAcquisition;
    QString m_pausedPort;
    std::unique_ptr<serial::SerialPortHandle> m_testPort;
    std::optional<std::thread> m_testReader;
    std::shared_ptr<std::atomic<bool>> m_readerStop;
    std::shared_ptr<SerialTestChannel> m_testChannel;
    // Identity of the current connection: late posts from an ended reader,
    // and the timer of an earlier test, are recognised by it and ignored.
    quint64 m_connectionId = 0;
};

} // namespace tarvola
