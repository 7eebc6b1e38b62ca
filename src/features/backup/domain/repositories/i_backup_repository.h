#pragma once

#include "core/errors/result.h"
#include "features/backup/domain/entities/backup_entities.h"

namespace tarvola {

// The backup operations as two-way results (see IBackupLocalDataSource).
class IBackupRepository {
public:
    virtual ~IBackupRepository() = default;
    virtual Result<DailyBackupReport> runDailyBackup() = 0;
    virtual Result<DailyBackupReport> refreshTodayBackup() = 0;
    // Writes a verified copy at `destination`; the result is that path.
    virtual Result<QString> backupNow(const QString &destination) = 0;
    virtual Result<std::optional<QDateTime>> getLastBackupTime() = 0;
    virtual Result<BackupFileInfo> inspectBackup(const QString &path) = 0;
    virtual Result<RestoreReport> restoreBackup(const QString &path) = 0;
};

} // namespace tarvola
