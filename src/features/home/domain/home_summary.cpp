#include "features/home/domain/home_summary.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <vector>

namespace tarvola {

namespace {

constexpr qsizetype kRecentSize = kHomeRecentShown;

// A record's position in the list with its sort date as a moment
// (milliseconds since 1970, so the hour repeated when the clocks go back
// sorts by what happened first); records without the date sort after every
// dated one.
struct SortKey {
    qint64 instant;
    qsizetype index;
    qint64 id;
};

qint64 instantOf(const std::optional<QDateTime> &date)
{
    if (!date) {
        return std::numeric_limits<qint64>::min();
    }
    return date->toMSecsSinceEpoch();
}

// Newest first; equal dates in id order (the table's order), then in the
// list's order.
bool newerFirst(const SortKey &a, const SortKey &b)
{
    if (a.instant != b.instant) {
        return a.instant > b.instant;
    }
    return a.id != b.id ? a.id < b.id : a.index < b.index;
}

} // namespace

HomeSummary summarizeHome(const QList<WeighingEntity> &weighings, const QDateTime &now)
{
    const QDate today = now.date();
    std::vector<SortKey> pending;
    std::vector<SortKey> completed;
    QSet<QString> todayProductNames;
    HomeSummary summary;

    for (qsizetype index = 0; index < weighings.size(); ++index) {
        const WeighingEntity &weighing = weighings.at(index);
        if (weighing.status == WeighingStatus::inProgress) {
            pending.push_back({instantOf(weighing.weighingDate1), index, weighing.id.value_or(0)});
        } else if (weighing.status == WeighingStatus::completed) {
            completed.push_back({instantOf(weighing.weighingDate2), index, weighing.id.value_or(0)});
            if (weighing.weighingDate2 && weighing.weighingDate2->date() >= today) {
                ++summary.todayCount;
                summary.todayWeight += weighing.netWeight.value_or(0.0);
                if (weighing.productName && !weighing.productName->isEmpty()) {
                    todayProductNames.insert(*weighing.productName);
                }
            }
        }
    }
    summary.todayProducts = int(todayProductNames.size());

    summary.pendingCount = int(pending.size());
    const auto pendingEnd = pending.begin() + std::min<qsizetype>(kHomePendingShown, qsizetype(pending.size()));
    std::partial_sort(pending.begin(), pendingEnd, pending.end(), newerFirst);
    for (auto key = pending.begin(); key != pendingEnd; ++key) {
        summary.pending.append(weighings.at(key->index));
    }

    const auto recentEnd = completed.begin() + std::min<qsizetype>(kRecentSize, qsizetype(completed.size()));
    std::partial_sort(completed.begin(), recentEnd, completed.end(), newerFirst);
    for (auto key = completed.begin(); key != recentEnd; ++key) {
        summary.recent.append(weighings.at(key->index));
    }
    return summary;
}

QString greetingAt(const QTime &time)
{
    if (time.hour() < 12) {
        return QStringLiteral("Bonjour");
    }
    if (time.hour() < 18) {
        return QStringLiteral("Bon après-midi");
    }
    return QStringLiteral("Bonsoir");
}

} // namespace tarvola
