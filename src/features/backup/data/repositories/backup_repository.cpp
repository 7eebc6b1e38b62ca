/*
 * Adapts the synchronous backup data source to the Result-returning repository: each method runs
 * one data source call inside BaseRepoMixin::handler and adds no locking or threading, so callers
 * must still keep these calls off the UI thread.
 */
#include "features/backup/data/repositories/backup_repository.h"

#include "core/utils/base_repo_mixin.h"

namespace tarvola {

BackupRepository::BackupRepository(std::shared_ptr<IBackupLocalDataSource> dataSource)
    : m_dataSource(std::move(dataSource))
{
}

Result<DailyBackupReport> BackupRepository::runDailyBackup()
{
    return BaseRepoMixin::handler([&] { return m_dataSource->runDailyBackup(); });
}

Result<DailyBackupReport> BackupRepository::refreshTodayBackup()
{
    return BaseRepoMixin::handler([&] { return m_dataSource->refreshTodayBackup(); });
}

Result<QString> BackupRepository::backupNow(const QString &destination)
{
    // backupTo returns nothing, so the lambda hands back the destination path itself to give the
    // Result a value to carry.
    return BaseRepoMixin::handler([&] {
        m_dataSource->backupTo(destination);
        return destination;
    });
}

Result<std::optional<QDateTime>> BackupRepository::getLastBackupTime()
{
    return BaseRepoMixin::handler([&] { return m_dataSource->lastBackupTime(); });
}

Result<BackupFileInfo> BackupRepository::inspectBackup(const QString &path)
{
    return BaseRepoMixin::handler([&] { return m_dataSource->inspectBackup(path); });
}

Result<RestoreReport> BackupRepository::restoreBackup(const QString &path)
{
    return BaseRepoMixin::handler([&] { return m_dataSource->restoreBackup(path); });
}

} // namespace tarvola
