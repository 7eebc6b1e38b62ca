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

// The outcome of the daily backup (or of its refresh at sign-out).
struct DailyBackupReport {
    DailyBackupStatus status = DailyBackupStatus::AlreadyDone;
    QString path;                            // today's copy (Written, AlreadyDone)
    QString message;                         // why, in French (DatabaseDamaged, Failed)
    std::optional<QDateTime> lastGoodBackup; // the newest verified daily copy
    bool operator==(const DailyBackupReport &) const = default;

    bool isProblem() const
    {
        return status == DailyBackupStatus::DatabaseDamaged || status == DailyBackupStatus::Failed;
    }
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

// The daily copies to delete among `dates`: all but the 30 most recent and,
// for each of the 12 most recent months that have a copy, the earliest copy
// of that month (the month's archive). In any order.
QList<QDate> backupDatesToDelete(QList<QDate> dates);

} // namespace tarvola
