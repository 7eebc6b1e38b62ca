/*
 * Saves the serial-port settings by forwarding the entity to the repository. The repository
 * inserts or updates the record, and its failure comes back unchanged in the Result.
 */
#pragma once

#include "core/usecases/use_case.h"
#include "features/serial_port_settings/domain/repositories/i_serial_port_settings_repository.h"

#include <memory>

namespace tarvola {

class UpdateSerialPortSettingsUseCase : public IUseCaseWithParamsForFutureResult<Unit, SerialPortSettingsEntity> {
public:
    explicit UpdateSerialPortSettingsUseCase(std::shared_ptr<ISerialPortSettingsRepository> repository)
        : m_repository(std::move(repository))
    {
    }
    Result<Unit> call(const SerialPortSettingsEntity &settings) override
    {
        return m_repository->updateSerialPortSettings(settings);
    }

private:
    std::shared_ptr<ISerialPortSettingsRepository> m_repository;
};

} // namespace tarvola
