#pragma once

#include "core/utils/operation_cubit.h"
#include "features/serial_port_settings/domain/usecases/get_serial_port_settings_use_case.h"
#include "features/serial_port_settings/domain/usecases/update_serial_port_settings_use_case.h"

#include <optional>

namespace tarvola {

// Reading the settings record: Success carries the record, or nothing when
// none is stored.
struct GetSerialPortSettingsTag {};
using GetSerialPortSettingsInitial = OperationInitial<GetSerialPortSettingsTag>;
using GetSerialPortSettingsLoading = OperationLoading<GetSerialPortSettingsTag>;
using GetSerialPortSettingsSuccess =
    OperationSuccess<GetSerialPortSettingsTag, std::optional<SerialPortSettingsEntity>>;
using GetSerialPortSettingsFailure = OperationFailure<GetSerialPortSettingsTag>;
using GetSerialPortSettingsState = OperationState<GetSerialPortSettingsTag, std::optional<SerialPortSettingsEntity>>;
using GetSerialPortSettingsCubit = OperationCubit<GetSerialPortSettingsTag, std::optional<SerialPortSettingsEntity>,
                                                  Unit, GetSerialPortSettingsUseCase>;

// Saving the settings record.
struct UpdateSerialPortSettingsTag {};
using UpdateSerialPortSettingsInitial = OperationInitial<UpdateSerialPortSettingsTag>;
using UpdateSerialPortSettingsLoading = OperationLoading<UpdateSerialPortSettingsTag>;
using UpdateSerialPortSettingsSuccess = OperationSuccess<UpdateSerialPortSettingsTag, Unit>;
using UpdateSerialPortSettingsFailed = OperationFailure<UpdateSerialPortSettingsTag>;
using UpdateSerialPortSettingsState = OperationState<UpdateSerialPortSettingsTag, Unit>;
using UpdateSerialPortSettingsCubit =
    OperationCubit<UpdateSerialPortSettingsTag, Unit, SerialPortSettingsEntity, UpdateSerialPortSettingsUseCase>;

} // namespace tarvola
