/*
 * Turns one serial-port test into published states. It publishes Connecting, then Connected or
 * Error, then DataReceived per block with the running total, Error for read errors, and Closed
 * when the channel ends or the test is stopped. The cubit holds the channel and its three signal
 * connections, and cuts them before any new test, on stop and on destruction.
 */
#include "features/serial_port_settings/presentation/state/test_serial_port_cubit.h"

namespace tarvola {

TestSerialPortCubit::TestSerialPortCubit(std::shared_ptr<ISerialPortService> service, QObject *parent)
    : Cubit<TestSerialPortState>(TestSerialPortInitial{}, StateEquality::ByValue, parent), m_service(std::move(service))
{
}

TestSerialPortCubit::~TestSerialPortCubit()
{
    _cancelSubscription();
}

void TestSerialPortCubit::startTest(const SerialPortSettingsEntity &settings)
{
    // A test still running is left without telling this holder: its end must
    // not show as the end of the new one.
    _cancelSubscription();
    publish(TestSerialPortConnecting{});
    // Cleared before the new test's connections exist, so its first block starts a fresh total.
    m_allData.clear();
    const auto result = m_service->testConnection(settings);
    if (!result) {
        publish(TestSerialPortError{result.error()});
        return;
    }
    m_channel = *result;
    publish(TestSerialPortConnected{});
    SerialTestChannel *channel = m_channel.get();
    m_subscription.append(connect(channel, &SerialTestChannel::textReceived, this, [this](const QString &text) {
        // The total grows block by block: "12" then "34" publishes data "34" with allData "1234".
        m_allData += text;
        publish(TestSerialPortDataReceived{text, m_allData});
    }));
    m_subscription.append(connect(channel, &SerialTestChannel::errorReceived, this, [this](const QString &error) {
        publish(TestSerialPortError{SerialPortFailure(QStringLiteral("Erreur de lecture: ") + error, 500)});
    }));
    m_subscription.append(
        connect(channel, &SerialTestChannel::ended, this, [this] { publish(TestSerialPortClosed{}); }));
}

void TestSerialPortCubit::stopTest()
{
    // The connections are cut before the service ends the test, so ended does not publish a second
    // Closed. Exactly one Closed comes from the next line.
    _cancelSubscription();
    m_service->closeConnection();
    publish(TestSerialPortClosed{});
}

void TestSerialPortCubit::close()
{
    // A second close returns here and does not stop the test or close the base again.
    if (isClosed()) {
        return;
    }
    stopTest();
    Cubit<TestSerialPortState>::close();
}

void TestSerialPortCubit::_cancelSubscription()
{
    for (const auto &connection : std::as_const(m_subscription)) {
        disconnect(connection);
    }
    m_subscription.clear();
    m_channel.reset();
}

} // namespace tarvola
