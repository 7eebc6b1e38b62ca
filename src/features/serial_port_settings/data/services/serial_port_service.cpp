/*
 * Runs at most one serial-port test at a time. testConnection opens and configures the port on the
 * calling thread. It starts a reader thread that posts each block and error back as a queued call
 * onto the channel, and arms a timer that ends the test after testDuration. Every test gets a
 * fresh connection id, and _endTest bumps it first, so late posts and stale timers no longer
 * match. When live acquisition held the port, releasePort pauses it, and the stored resume
 * function restores it after the test.
 */
#include "features/serial_port_settings/data/services/serial_port_service.h"

#include <QTimer>

namespace tarvola {

SerialPortService::SerialPortService(std::chrono::milliseconds testDuration, PortRelease releasePort, QObject *parent)
    : QObject(parent), m_testDuration(testDuration), m_releasePort(std::move(releasePort))
{
}

SerialPortService::~SerialPortService()
{
    closeConnection();
}

void SerialPortService::_resumeAcquisition()
{
    // The member is emptied before resume runs, so a second call, even from inside resume, finds
    // nothing to resume.
    if (auto resume = std::exchange(m_resumeAcquisition, {})) {
        m_pausedPort.clear();
        resume();
    }
}

QStringList SerialPortService::getAvailablePorts()
{
    return serial::availablePortNames();
}

Result<std::shared_ptr<SerialTestChannel>> SerialPortService::testConnection(const SerialPortSettingsEntity &settings)
{
    // Any earlier test is fully ended before a new port is opened: its reader is joined, its port
    // closed and its channel ended.
    _endTest();
    // A pause kept for a different port is undone first. A pause for the same port is kept, so
    // testing COM3 twice in a row does not resume and re-release COM3 in between.
    if (m_resumeAcquisition && m_pausedPort != settings.portName) {
        _resumeAcquisition();
    }
    // releasePort returns an empty function when nothing holds the port. In that case m_pausedPort
    // stays empty.
    if (!m_resumeAcquisition && m_releasePort) {
        m_resumeAcquisition = m_releasePort(settings.portName);
        if (m_resumeAcquisition) {
            m_pausedPort = settings.portName;
        }
    }
    // _endTest has already incremented the id once, so consecutive tests differ by two. Only
    // equality with the current id is ever checked.
    const quint64 connectionId = ++m_connectionId;
    try {
        m_testPort = std::make_unique<serial::SerialPortHandle>(settings.portName);
        if (!m_testPort->open(SP_MODE_READ_WRITE)) {
            const QString text = serial::lastErrorText();
            closeConnection(); // the live reading paused for the test resumes
            return failureOf<std::shared_ptr<SerialTestChannel>>(
                SerialPortFailure(QStringLiteral("Impossible d'ouvrir le port: ") +
                                  (text.isEmpty() ? QStringLiteral("Erreur inconnue") : text)));
        }
        m_testPort->configure({settings.baudRate, settings.dataBits, settings.stopBits, settings.parity});

        m_testChannel = std::make_shared<SerialTestChannel>();
        // Lets the screen tell the user that the live reading is paused for this test.
        m_testChannel->setPausedAcquisition(bool(m_resumeAcquisition));
        m_readerStop = std::make_shared<std::atomic<bool>>(false);
        std::weak_ptr<SerialTestChannel> channel = m_testChannel;
        // Posts from the reader thread to this object's thread; the reader is
        // joined before this object or the connection goes away.
        auto post = [this, connectionId, channel](auto emitter) {
            // Runs on this object's thread. The emitter fires only if the channel still exists,
            // its test is still the current connection, and it has not ended.
            QMetaObject::invokeMethod(
                this,
                [this, connectionId, channel, emitter] {
                    const auto target = channel.lock();
                    if (target && connectionId == m_connectionId && !target->isEnded()) {
                        emitter(*target);
                    }
                },
                Qt::QueuedConnection);
        };
        serial::ReaderCallbacks callbacks;
        // Bytes are turned into text on the reader thread, so only the QString crosses to the UI
        // thread.
        callbacks.onBlock = [post](const QByteArray &bytes) {
            const QString text = serial::textOfBytes(bytes);
            post([text](SerialTestChannel &target) { emit target.textReceived(text); });
        };
        callbacks.onError = [post](const QString &error) {
            post([error](SerialTestChannel &target) { emit target.errorReceived(error); });
        };
        // The thread gets the raw port pointer. m_testPort must therefore outlive the thread,
        // which _endTest ensures by stopping the reader before resetting the port.
        sp_port *port = m_testPort->port();
        // The thread holds its own reference to the stop flag, so the flag stays valid even after
        // m_readerStop is reset.
        auto stop = m_readerStop;
        m_testReader.emplace(
            [port, stop, callbacks] { serial::runReaderLoop(port, *stop, callbacks, serial::kReaderWaitMs); });

        // The timer is tied to this object and closes only the connection it was armed for. A
        // later test has a different id and is left alone.
        QTimer::singleShot(m_testDuration, this, [this, connectionId] {
            if (connectionId == m_connectionId) {
                closeConnection();
            }
        });
        return m_testChannel;
    } catch (const std::exception &error) {
        // Whatever was already set up (port, channel, thread, paused acquisition) is undone before
        // the failure is returned.
        closeConnection();
        return failureOf<std::shared_ptr<SerialTestChannel>>(
            SerialPortFailure(QStringLiteral("Erreur de connexion: ") + QString::fromLocal8Bit(error.what())));
    }
}

void SerialPortService::_stopReader()
{
    if (m_readerStop) {
        // The reader loop reads this flag; joining below then waits for the loop to see it and
        // return.
        m_readerStop->store(true, std::memory_order_release);
    }
    if (m_testReader && m_testReader->joinable()) {
        m_testReader->join();
    }
    m_testReader.reset();
    m_readerStop.reset();
}

void SerialPortService::_endTest()
{
    // Bumped first, so any queued post already in the event queue is dropped when it runs.
    ++m_connectionId;
    _stopReader();
    m_testPort.reset();
    // m_testChannel is emptied before end(), and end() emits ended only once. ended handlers
    // therefore never see this channel as current.
    if (auto channel = std::move(m_testChannel)) {
        channel->end();
    }
}

void SerialPortService::closeConnection()
{
    // The test port is closed before acquisition resumes, so the live reading reopens a port the
    // test no longer holds.
    _endTest();
    _resumeAcquisition();
}

} // namespace tarvola
