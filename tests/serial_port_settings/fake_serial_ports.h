/*
 * Stands in for the serial-port service: tests set the port list and an optional failure, then
 * read back the settings tried and how often ports were listed and connections closed. Each test
 * connection first calls closeConnection, which ends and drops any open channel.
 */
#pragma once

#include "features/serial_port_settings/data/services/serial_port_service.h"

namespace tarvola::testing {

// A serial-port service whose ports and test connections the test decides.
class FakeSerialPorts : public ISerialPortService {
public:
    QStringList ports;
    std::optional<Failure> nextFailure;
    std::shared_ptr<SerialTestChannel> channel;
    QList<SerialPortSettingsEntity> tested;
    int closes = 0;
    int listings = 0;

    QStringList getAvailablePorts() override
    {
        ++listings;
        return ports;
    }
    Result<std::shared_ptr<SerialTestChannel>> testConnection(const SerialPortSettingsEntity &settings) override
    {
        closeConnection();
        tested.append(settings);
        if (nextFailure) {
            return std::unexpected(*nextFailure);
        }
        channel = std::make_shared<SerialTestChannel>();
        return channel;
    }
    void closeConnection() override
    {
        ++closes;
        if (channel) {
            channel->end();
            channel.reset();
        }
    }
};

} // namespace tarvola::testing
