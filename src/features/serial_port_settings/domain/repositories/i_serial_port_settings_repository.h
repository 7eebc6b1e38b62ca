#pragma once

#include "core/errors/result.h"
#include "features/serial_port_settings/domain/entities/serial_port_settings_entity.h"

#include <optional>

namespace tarvola {

class ISerialPortSettingsRepository {
public:
    virtual ~ISerialPortSettingsRepository() = default;
    // The stored record, or nothing when the table is empty.
    virtual Result<std::optional<SerialPortSettingsEntity>> getSerialPortSettings() = 0;
    // Inserts the record when none is stored, otherwise updates the stored one.
    virtual Result<Unit> updateSerialPortSettings(const SerialPortSettingsEntity &settings) = 0;
};

} // namespace tarvola
