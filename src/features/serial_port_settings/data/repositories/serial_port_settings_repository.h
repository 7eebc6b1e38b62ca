/*
 * Adapts the local data source to the domain repository interface. Each call runs inside
 * BaseRepoMixin's handler, so an error thrown by the data source comes back as a failed Result
 * instead of propagating to the caller.
 */
#pragma once

#include "core/utils/base_repo_mixin.h"
#include "features/serial_port_settings/data/datasources/serial_port_settings_local_data_source.h"
#include "features/serial_port_settings/domain/repositories/i_serial_port_settings_repository.h"

#include <memory>

namespace tarvola {

class SerialPortSettingsRepository final : public ISerialPortSettingsRepository, private BaseRepoMixin {
public:
    explicit SerialPortSettingsRepository(std::shared_ptr<ISerialPortSettingsLocalDataSource> dataSource)
        : m_dataSource(std::move(dataSource))
    {
    }

    Result<std::optional<SerialPortSettingsEntity>> getSerialPortSettings() override
    {
        return handler([&] { return m_dataSource->getSerialPortSettings(); });
    }

    Result<Unit> updateSerialPortSettings(const SerialPortSettingsEntity &settings) override
    {
        // The lambda returns nothing; the handler yields Result<Unit> for it.
        return handler([&] { m_dataSource->updateSerialPortSettings(settings); });
    }

private:
    std::shared_ptr<ISerialPortSettingsLocalDataSource> m_dataSource;
};

} // namespace tarvola
