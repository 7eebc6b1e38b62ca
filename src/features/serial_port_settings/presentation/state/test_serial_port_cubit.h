#pragma once

#include "core/utils/cubit.h"
#include "features/serial_port_settings/data/services/serial_port_service.h"

#include <memory>
#include <variant>

namespace tarvola {

struct TestSerialPortInitial {
    bool operator==(const TestSerialPortInitial &) const = default;
};
struct TestSerialPortConnecting {
    bool operator==(const TestSerialPortConnecting &) const = default;
};
struct TestSerialPortConnected {
    bool operator==(const TestSerialPortConnected &) const = default;
};
struct TestSerialPortDataReceived {
    QString data;    // the latest block
    QString allData; // everything received since the start
    bool operator==(const TestSerialPortDataReceived &) const = default;
};
struct TestSerialPortError {
    Failure failure;
    bool operator==(const TestSerialPortError &) const = default;
};
struct TestSerialPortClosed {
    bool operator==(const TestSerialPortClosed &) const = default;
};
using TestSerialPortState = std::variant<TestSerialPortInitial, TestSerialPortConnecting, TestSerialPortConnected,
                                         TestSerialPortDataReceived, TestSerialPortError, TestSerialPortClosed>;

// Drives one connection test (one per dialog). UI thread only.
class TestSerialPortCubit : public Cubit<TestSerialPortState> {
public:
    explicit TestSerialPortCubit(std::shared_ptr<ISerialPortService> service, QObject *parent = nullptr);
    ~TestSerialPortCubit() override;

    void startTest(const SerialPortSettingsEntity &settings);
    void stopTest();
    // stopTest(), then ends the holder (the dialog is closing).
    void close() override;

    const QString &allData() const { return m_allData; }
    // The test holds the port that the scale's live reading was using: that
    // reading is paused until the test ends.
    bool pausedAcquisition() const { return m_channel && m_channel->pausedAcquisition(); }

private:
    void _cancelSubscription();

    std::shared_ptr<ISerialPortService> m_service;
    std::shared_ptr<SerialTestChannel> m_channel;
    QList<QMetaObject::Connection> m_subscription;
    QString m_allData;
};

} // namespace tarvola
