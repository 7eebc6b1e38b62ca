#include "features/statistics/domain/statistics_computation.h"

#include <QHash>

#include <algorithm>

namespace tarvola {

namespace {

constexpr int kTopSize = 5;
constexpr int kChartDays = 30;

// Groups of completed weighings by name, in the order the names first
// appear, so that equal totals keep a stable order.
class RankedGroups {
public:
    void add(const std::optional<QString> &name, double netWeight)
    {
        const QString &key = name && !name->isEmpty() ? *name : kUnspecifiedName;
        auto found = m_indexByName.constFind(key);
        qsizetype index;
        if (found == m_indexByName.constEnd()) {
            index = m_groups.size();
            m_indexByName.insert(key, index);
            m_groups.append(RankedStat{key, 0.0, 0});
        } else {
            index = *found;
        }
        RankedStat &group = m_groups[index];
        group.totalWeight += netWeight;
        ++group.count;
    }

    // The heaviest groups, at most kTopSize.
    QList<RankedStat> top() const
    {
        QList<RankedStat> sorted = m_groups;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const RankedStat &a, const RankedStat &b) { return a.totalWeight > b.totalWeight; });
        if (sorted.size() > kTopSize) {
            sorted.resize(kTopSize);
        }
        return sorted;
    }

private:
    QHash<QString, qsizetype> m_indexByName;
    QList<RankedStat> m_groups;
};

} // namespace

StatisticsPeriods StatisticsPeriods::at(const QDateTime &now)
{
    const QDate today = now.date();
    const QTime midnight(0, 0);
    // Calendar days, not multiples of 24 hours: where the clocks change,
    // the week still begins on Monday at 00:00.
    return StatisticsPeriods{
        QDateTime(today, midnight),
        QDateTime(today.addDays(1 - today.dayOfWeek()), midnight),
        QDateTime(QDate(today.year(), today.month(), 1), midnight),
    };
}

StatisticsEntity computeStatistics(const QList<WeighingEntity> &weighings, const QDateTime &now)
{
    const StatisticsPeriods periods = StatisticsPeriods::at(now);
    // Compared as instants (milliseconds since 1970): one conversion per
    // record instead of one per comparison.
    const qint64 todayStart = periods.todayStart.toMSecsSinceEpoch();
    const qint64 weekStart = periods.weekStart.toMSecsSinceEpoch();
    const qint64 monthStart = periods.monthStart.toMSecsSinceEpoch();
    const QDate today = now.date();
    const QDate firstChartDay = today.addDays(1 - kChartDays);
    const qint64 chartStart = QDateTime(firstChartDay, QTime(0, 0)).toMSecsSinceEpoch();
    const qint64 chartEnd = QDateTime(today.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();

    StatisticsEntity stats;
    stats.lastDays.reserve(kChartDays);
    for (int offset = 0; offset < kChartDays; ++offset) {
        stats.lastDays.append(DailyNetWeight{firstChartDay.addDays(offset), 0.0, 0});
    }
    RankedGroups products;
    RankedGroups farmers;
    double refractionSum = 0.0;
    int refractionCount = 0;

    for (const WeighingEntity &weighing : weighings) {
        if (weighing.status == WeighingStatus::inProgress) {
            ++stats.pendingCount;
            continue;
        }
        if (weighing.status == WeighingStatus::cancelled) {
            ++stats.cancelledCount;
            continue;
        }
        const double net = weighing.netWeight.value_or(0.0);
        ++stats.completedCount;
        stats.totalNetWeight += net;
        if (weighing.weighingDate2) {
            const qint64 completedAt = weighing.weighingDate2->toMSecsSinceEpoch();
            if (completedAt >= monthStart) {
                stats.monthNetWeight += net;
                ++stats.monthCount;
            }
            if (completedAt >= weekStart) {
                stats.weekNetWeight += net;
                ++stats.weekCount;
            }
            if (completedAt >= todayStart) {
                stats.todayNetWeight += net;
                ++stats.todayCount;
            }
            if (completedAt >= chartStart && completedAt < chartEnd) {
                const qint64 offset = firstChartDay.daysTo(weighing.weighingDate2->date());
                if (offset >= 0 && offset < kChartDays) {
                    DailyNetWeight &day = stats.lastDays[offset];
                    day.netWeight += net;
                    ++day.count;
                }
            }
        }
        products.add(weighing.productName, net);
        farmers.add(weighing.farmerName, net);
        if (weighing.refraction && *weighing.refraction > 0) {
            refractionSum += *weighing.refraction;
            ++refractionCount;
        }
    }

    stats.topProducts = products.top();
    stats.topFarmers = farmers.top();
    if (refractionCount > 0) {
        stats.averageRefraction = refractionSum / refractionCount;
    }
    return stats;
}

} // namespace tarvola
