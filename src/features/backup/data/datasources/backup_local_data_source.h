#pragma once

#include "core/database/app_database.h"
#include "core/platform/clock.h"
#include "features/backup/domain/entities/backup_entities.h"

#include <functional>
#include <memory>
#include <mutex>

namespace SQLite {
class Database;
}

namespace tarvola {

// Copies of the database file, made and read back with SQLite's online
// backup API (never a plain file copy of the live file). Synchronous: call
// it from the worker pool, never from the UI thread. Errors are raised as
// LocalStorageException with a French message; a refused or failed
// operation never changes the current data nor an existing good copy.
class IBackupLocalDataSource {
public:
    virtual ~IBackupLocalDataSource() = default;
    // Where the daily copies live.
    virtual QString backupDirectory() const = 0;
    // A verified copy of the current data at `destination`, replacing a file
    // of that name only once the copy passed the integrity check.
    virtual void backupTo(const QString &destination) = 0;
    // At the first start of a day: the quick check of the database, then
    // today's copy and the rotation of the older ones. Never raises.
    virtual DailyBackupReport runDailyBackup() = 0;
    // Today's copy written again with the current data (at sign-out), then
    // the rotation; a copy that fails its check leaves the older one. Never
    // raises.
    virtual DailyBackupReport refreshTodayBackup() = 0;
    // The time of the newest daily copy, none when there is none.
    virtual std::optional<QDateTime> lastBackupTime() const = 0;
    // Reads a file offered for a restore: a SQLite file of this program, of
    // a version it can open, that passes the integrity check.
    virtual BackupFileInfo inspectBackup(const QString &path) = 0;
    // Replaces the current data with the file's, checked again first; the
    // current data is copied beside the daily copies before anything is
    // replaced. An older file is brought to the current schema on a staged
    // copy, never on the live file.
    virtual RestoreReport restoreBackup(const QString &path) = 0;
};

class BackupLocalDataSource final : public IBackupLocalDataSource {
public:
    using DirectoryResolver = std::function<QString()>;

    // `backupDirectory` resolves the folder of the daily copies (created
    // when needed).
    BackupLocalDataSource(std::shared_ptr<AppDatabase> database, std::shared_ptr<const Clock> clock,
                          DirectoryResolver backupDirectory);

    QString backupDirectory() const override;
    void backupTo(const QString &destination) override;
    DailyBackupReport runDailyBackup() override;
    DailyBackupReport refreshTodayBackup() override;
    std::optional<QDateTime> lastBackupTime() const override;
    BackupFileInfo inspectBackup(const QString &path) override;
    RestoreReport restoreBackup(const QString &path) override;

    // "ok" problems of the live database's PRAGMA quick_check: empty when
    // it passed. Runs on the database thread.
    QStringList quickCheck();
    // Deletes the daily copies that the rotation no longer keeps, and the
    // unfinished copies an interruption left. Call with no copy running.
    void rotateBackups();

    // Pages copied per turn on the database thread: other statements run
    // between two turns, so a copy never holds the database for long.
    static constexpr int kPagesPerStep = 512;

private:
    // Both with m_mutex held. `requireIntegrity`: the copy is renamed into
    // place only if it passes the integrity check.
    void _backupToLocked(const QString &destination, bool requireIntegrity);
    void _copyLiveInto(SQLite::Database &destination);
    // The quick check's report lines; an error that means a damaged file
    // counts as one; any other error is raised.
    QStringList _quickCheckProblems();
    DailyBackupReport _writeToday(bool quickCheckFirst, bool keepExisting);

    std::shared_ptr<AppDatabase> m_database;
    std::shared_ptr<const Clock> m_clock;
    DirectoryResolver m_backupDirectory;
    // One copy or restore at a time: they share temporary names and the
    // live connection.
    std::mutex m_mutex;
};

} // namespace tarvola
