/*
 * Maps daily copy dates to file names and back, and decides from dates alone which daily copies
 * the rotation deletes, keeping the recent ones and one archive per month.
 */
#include "features/backup/domain/entities/backup_entities.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace tarvola {

QString dailyBackupFileName(const QDate &date)
{
    return QStringLiteral("tarvola-") + date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".db");
}

std::optional<QDate> dailyBackupDate(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^tarvola-(\\d{4})-(\\d{2})-(\\d{2})\\.db$"));
    const auto match = pattern.match(fileName);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // The pattern accepts any two digits, so an impossible month or day (month 13, day 00) gives
    // an invalid QDate and the name is not a daily copy.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date;
}

QList<QDate> backupDatesToDelete(QList<QDate> dates, std::optional<QDate> newestGood)
{
    // Newest first; std::unique only drops adjacent repeats, so sorting first leaves each date
    // once.
    std::sort(dates.begin(), dates.end(), std::greater<>());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    if (newestGood) {
        // Dated after the copy just made: kept, out of the ranking.
        dates.erase(std::remove_if(dates.begin(), dates.end(), [&](const QDate &date) { return date > *newestGood; }),
                    dates.end());
    }
    QSet<QDate> kept;
    for (qsizetype i = 0; i < dates.size() && i < kKeptDailyBackups; ++i) {
        kept.insert(dates.at(i));
    }
    // Newest first, so each month's earliest copy is the last one seen.
    QList<QDate> monthly;
    for (const QDate &date : dates) {
        const bool sameMonth =
            !monthly.isEmpty() && monthly.back().year() == date.year() && monthly.back().month() == date.month();
        if (sameMonth) {
            monthly.back() = date;
        } else if (monthly.size() < kKeptMonthlyBackups) {
            monthly.push_back(date);
        } else {
            break;
        }
    }
    for (const QDate &date : monthly) {
        kept.insert(date);
    }
    // With one copy a day from the 1st of a 30-day month to the 15th of the next, the 30 newest
    // reach back to the 16th, the monthly list holds both 1sts, and the 15th down to the 2nd of
    // the first month are returned.
    QList<QDate> deleted;
    for (const QDate &date : dates) {
        if (!kept.contains(date)) {
            deleted.push_back(date);
        }
    }
    return deleted;
}

} // namespace tarvola
