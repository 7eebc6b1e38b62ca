/*
 * Declares the repository that forwards every backup operation to a shared IBackupLocalDataSource
 * and reports each outcome as a Result.
 */
#pragma once

#include "features/backup/data/datasources/backup_local_data_source.h"
#include "features/backup/domain/repositories/i_backup_repository.h"

#include <memory>

namespace tarvola {

class BackupRepository final : public IBackupRepository {
public:
    explicit BackupRepository(std::shared_ptr<IBackupLocalDataSource> dataSource);

    Result<DailyBackupReport> runDailyBackup() override;
    Result<DailyBackupReport> refreshTodayBackup() override;
    Result<QString> backupNow(const QString &destination) override;
    Result<std::optional<QDateTime>> getLastBackupTime() override;
    Result<BackupFileInfo> inspectBackup(const QString &path) override;
    Result<RestoreReport> restoreBackup(const QString &path) override;

private:
    // Shared with whoever built it; set once in the constructor and never reassigned.
    std::shared_ptr<IBackupLocalDataSource> m_dataSource;
};

} // namespace tarvola
