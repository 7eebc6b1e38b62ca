#pragma once

#include "core/usecases/repository_use_case.h"
#include "features/backup/domain/repositories/i_backup_repository.h"

namespace tarvola {

using RunDailyBackupUseCase =
    RepositoryQueryUseCase<IBackupRepository, DailyBackupReport, &IBackupRepository::runDailyBackup>;
using RefreshTodayBackupUseCase =
    RepositoryQueryUseCase<IBackupRepository, DailyBackupReport, &IBackupRepository::refreshTodayBackup>;
using GetLastBackupTimeUseCase =
    RepositoryQueryUseCase<IBackupRepository, std::optional<QDateTime>, &IBackupRepository::getLastBackupTime>;
using BackupNowUseCase = RepositoryCommandUseCase<IBackupRepository, QString, QString, &IBackupRepository::backupNow>;
using InspectBackupUseCase =
    RepositoryCommandUseCase<IBackupRepository, BackupFileInfo, QString, &IBackupRepository::inspectBackup>;
using RestoreBackupUseCase =
    RepositoryCommandUseCase<IBackupRepository, RestoreReport, QString, &IBackupRepository::restoreBackup>;

} // namespace tarvola
