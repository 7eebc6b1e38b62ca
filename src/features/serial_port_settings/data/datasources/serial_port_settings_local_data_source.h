#pragma once

#include "core/database/app_database.h"
#include "core/platform/clock.h"
#include "features/serial_port_settings/domain/entities/serial_port_settings_entity.h"

#include <memory>
#include <optional>

namespace tarvola {

class ISerialPortSettingsLocalDataSource {
public:
    virtual ~ISerialPortSettingsLocalDataSource() = default;
    virtual std::optional<SerialPortSettingsEntity> getSerialPortSettings() = 0;
    virtual void updateSerialPortSettings(const SerialPortSettingsEntity &settings) = 0;
};

// Maps the single `serial_port_settings` row to the record and back. Blocking
// (database thread round trip): call from a worker, never the UI thread.
// Database errors pass through unwrapped; the repository's handler turns them
// into an internal failure.
class SerialPortSettingsLocalDataSource final : public ISerialPortSettingsLocalDataSource {
public:
    SerialPortSettingsLocalDataSource(std::shared_ptr<AppDatabase> database, std::shared_ptr<const Clock> clock);

    std::optional<SerialPortSettingsEntity> getSerialPortSettings() override;
    // Writes every column but `id`; `updated_at` is always the clock's now.
    void updateSerialPortSettings(const SerialPortSettingsEntity &settings) override;

private:
    std::shared_ptr<AppDatabase> m_database;
    std::shared_ptr<const Clock> m_clock;
};

} // namespace tarvola
