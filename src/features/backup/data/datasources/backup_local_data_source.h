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
    // today's copy and the rotation of the older ones. A file of today's
    // name counts as today's copy only when this program could have made it
    // today (a regular file of this user, owner-only, modified since the
    // start of the day, passing the quick check); any other is replaced by
    // a fresh copy. The report also tells of a clock that looks wrong and of
    // a nearly full disk. Never raises.
    virtual DailyBackupReport runDailyBackup() = 0;
    // Today's copy written again with the current data (at sign-out), then
    // the rotation; a copy that fails its check leaves the older one. Never
    // raises.
    virtual DailyBackupReport refreshTodayBackup() = 0;
    // The time of the newest daily copy, none when there is none.
    virtual std::optional<QDateTime> lastBackupTime() const = 0;
    // Whether the folder of the daily copies holds copies of this program
    // (daily ones, or data set aside by a restore).
    virtual bool hasCopies() const = 0;
    // Reads a file offered for a restore: a SQLite file of this program, of
    // a version it can open, that passes the integrity check and, once
    // brought to the current schema in a private copy, holds every table
    // and column the program reads and an enabled administrator.
    virtual BackupFileInfo inspectBackup(const QString &path) = 0;
    // Replaces the current data with the file's, checked again first as
    // inspectBackup does, on a staged copy (an older file is brought to the
    // current schema there, never on the live file, and a file saved in WAL
    // mode is turned back to a rollback journal); the current data is copied
    // beside the daily copies before anything is replaced.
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
    bool hasCopies() const override;
    BackupFileInfo inspectBackup(const QString &path) override;
    RestoreReport restoreBackup(const QString &path) override;

    // "ok" problems of the live database's PRAGMA quick_check: empty when
    // it passed. Runs on the database thread.
    QStringList quickCheck();
    // Deletes the daily copies that the rotation no longer keeps, given the
    // date of the copy just written (backupDatesToDelete). Call with no
    // copy running.
    void rotateBackups(const QDate &newestGood);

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
    // The backups' folder, created owner-only (or made so); raises with the
    // reason when it cannot be.
    QString _preparedBackupDirectory();
    // Once per process, with m_mutex held: removes what a copy or a restore
    // cut short left in the backups' folder (".partiel" copies, the staged
    // restore file).
    void _clearLeftoversOnce();
    // Empty when `path` counts as today's copy, else why not.
    QString _whyNotTodaysCopy(const QString &path, const QDate &today);
    std::optional<QDate> _newestCopyDateAfter(const QDate &today) const;
    std::optional<qint64> _lowDiskSpace() const;
    // The checks of a file offered for a restore that read it as it is.
    BackupFileInfo _readOffered(const QString &path);
    // The offered file copied into the private staging file and brought to
    // the current schema there, then checked (tables and columns, an
    // enabled administrator); returns the staging file's path. Raises with
    // the reason, and removes the staging file, when the file is refused.
    QString _stageChecked(const BackupFileInfo &offered);

    std::shared_ptr<AppDatabase> m_database;
    std::shared_ptr<const Clock> m_clock;
    DirectoryResolver m_backupDirectory;
    // One copy or restore at a time: they share temporary names and the
    // live connection.
    std::mutex m_mutex;
    bool m_leftoversCleared = false; // with m_mutex
};

} // namespace tarvola
