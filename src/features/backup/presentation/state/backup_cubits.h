#pragma once

#include "core/utils/operation_cubit.h"
#include "features/backup/domain/usecases/backup_use_cases.h"

namespace tarvola {

struct BackupNowTag {};
struct InspectBackupTag {};
struct RestoreBackupTag {};
struct GetLastBackupTimeTag {};

// A verified copy written where the administrator chose; Success carries
// its path.
using BackupNowCubit = OperationCubit<BackupNowTag, QString, QString, BackupNowUseCase>;
// The checks of a file offered for a restore; Success carries what it holds.
using InspectBackupCubit = OperationCubit<InspectBackupTag, BackupFileInfo, QString, InspectBackupUseCase>;
// The restore itself; Success carries where the replaced data was kept.
using RestoreBackupCubit = OperationCubit<RestoreBackupTag, RestoreReport, QString, RestoreBackupUseCase>;
using GetLastBackupTimeCubit =
    OperationCubit<GetLastBackupTimeTag, std::optional<QDateTime>, Unit, GetLastBackupTimeUseCase>;

} // namespace tarvola
