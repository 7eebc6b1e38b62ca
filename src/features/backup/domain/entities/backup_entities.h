#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tarvola {

// What a backup file holds, read before it may replace the current data.
struct BackupFileInfo {
    QString path;
    QDateTime savedAt; // the file's last modification
    int schemaVersion = 0;
    qint64 weighingCount = 0;
    std::optional<QDateTime> lastWeighingAt; // the latest weighing date it holds
    bool operator==(const BackupFileInfo &) const = default;
};

enum class DailyBackupStatus {
    Written,         // today's copy written and verified
    AlreadyDone,     // today's copy existed; nothing written
    DatabaseDamaged, // the quick check of the database failed; nothing written, nothing rotated
    Failed,          // the copy could not be written or verified; the older copies are untouched
};

// Free space under which an administrator is warned: the disk of the
// database is nearly full (about 100 MB left).
inline constexpr qint64 kLowDiskSpaceBytes = 100LL * 1024 * 1024;

// The outcome of the daily backup (or of its refresh at sign-out).
struct DailyBackupReport {
    DailyBackupStatus status = DailyBackupStatus::AlreadyDone;
    QString path;                            // today's copy (Written, AlreadyDone)
    QString message;                         // why, in French (DatabaseDamaged, Failed)
    std::optional<QDateTime> lastGoodBackup; // the newest verified daily copy
    // Set when the newest daily copy is dated after today by the clock: the
    // clock is wrong now, or was when that copy was made. The copies dated
    // after today are then left out of the rotation.
    struct ClockDoubt {
        QDate today;
        QDate newestCopy;
        bool operator==(const ClockDoubt &) const = default;
    };
    std::optional<ClockDoubt> clockDoubt;
    // The bytes left on the disk of the database, when fewer than
    // kLowDiskSpaceBytes.
    std::optional<qint64> lowDiskSpaceBytes;
    bool operator==(const DailyBackupReport &) const = default;

    bool isProblem() const
    {
        return status == DailyBackupStatus::DatabaseDamaged || status == DailyBackupStatus::Failed;
    }
    // Something an administrator should know, whatever the status.
    bool hasWarning() const { return clockDoubt.has_value() || lowDiskSpaceBytes.has_value(); }
    bool needsAttention() const { return isProblem() || hasWarning(); }
};

// Outcome of a restore: the copy of the data it replaced.
struct RestoreReport {
    QString previousDataCopy;
    bool operator==(const RestoreReport &) const = default;
};

// "tarvola-yyyy-MM-dd.db": the name of the daily copy of `date`.
QString dailyBackupFileName(const QDate &date);
// The date of a daily copy's file name; none for any other name.
std::optional<QDate> dailyBackupDate(const QString &fileName);

// How many daily copies and monthly copies are kept.
inline constexpr int kKeptDailyBackups = 30;
inline constexpr int kKeptMonthlyBackups = 12;

// The daily copies to delete among `dates`, ranked by their dates relative
// to each other and to `newestGood`, the copy just written and verified
// (today's by the clock; the latest of `dates` when none is given):
//  - copies dated after `newestGood` are kept and take no place in the
//    ranking: the clock is wrong now or was when they were made, so their
//    dates say nothing of their age; a wrong clock never makes the rotation
//    delete a copy;
//  - among the others, `newestGood` comes first and is never deleted; all
//    but the 30 most recent are deleted except, for each of the 12 most
//    recent months that have a copy, the earliest copy of that month (the
//    month's archive).
// In any order.
QList<QDate> backupDatesToDelete(QList<QDate> dates, std::optional<QDate> newestGood = std::nullopt);

} // namespace tarvola
