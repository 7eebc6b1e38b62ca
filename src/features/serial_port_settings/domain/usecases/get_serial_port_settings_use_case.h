/*
 * Reads the stored serial-port settings by forwarding to the repository. Success carries the
 * record, or nothing when none is stored; repository failures are returned unchanged.
 */
#pragma once

#include "core/usecases/use_case.h"
#include "features/serial_port_settings/domain/repositories/i_serial_port_settings_repository.h"

#include <memory>

namespace tarvola {

class GetSerialPortSettingsUseCase : public IUseCaseNoParamsForFutureResult<std::optional<SerialPortSettingsEntity>> {
public:
    explicit GetSerialPortSettingsUseCase(std::shared_ptr<ISerialPortSettingsRepository> repository)
        : m_repository(std::move(repository))
    {
    }
    Result<std::optional<SerialPortSettingsEntity>> call() override { return m_repository->getSerialPortSettings(); }

private:
    std::shared_ptr<ISerialPortSettingsRepository> m_repository;
};

} // namespace tarvola
