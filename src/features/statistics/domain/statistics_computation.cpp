#include "features/statistics/domain/statistics_computation.h"

#include <QHash>

#include <algorithm>

namespace tarvola {

namespace {

constexpr int kTopSize = kStatisticsTopSize;
constexpr int kChartDays = kStatisticsChartDays;

// Groups of completed weighings by name. A list read from the database
// gives every record of one product (or farmer) id the same looked-up name,
// so records are first summed by id, which reads no text per record, and
// the sums are then merged by name; records without an id are summed by
// their name directly. Groups keep the order in which their names first
// appear, so equal totals keep a stable order.
class RankedGroups {
public:
    void add(std::optional<qint64> id, const std::optional<QString> &name, double netWeight)
    {
        if (id) {
            auto found = m_indexById.constFind(*id);
            if (found == m_indexById.constEnd()) {
                found = m_indexById.insert(*id, _groupOf(name));
            }
            _count(*found, netWeight);
        } else {
            _count(_groupOf(name), netWeight);
        }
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
    qsizetype _groupOf(const std::optional<QString> &name)
    {
        const QString &key = name && !name->isEmpty() ? *name : kUnspecifiedName;
        auto found = m_indexByName.constFind(key);
        if (found != m_indexByName.constEnd()) {
            return *found;
        }
        m_groups.append(RankedStat{key, 0.0, 0});
        m_indexByName.insert(key, m_groups.size() - 1);
        return m_groups.size() - 1;
    }

    void _count(qsizetype group, double netWeight)
    {
        RankedStat &stat = m_groups[group];
        stat.totalWeight += netWeight;
        ++stat.count;
    }

    QHash<qint64, qsizetype> m_indexById;
    QHash<QString, qsizetype> m_indexByName;
    QList<RankedStat> m_groups;
};

} // namespace

StatisticsPeriods StatisticsPeriods::at(const QDateTime &now)
{
    const QDate today = now.date();
    // Calendar days, not multiples of 24 hours: where the clocks change,
    // the week still begins on Monday at 00:00.
    return StatisticsPeriods{today, today.addDays(1 - today.dayOfWeek()), QDate(today.year(), today.month(), 1)};
}

StatisticsEntity computeStatistics(const QList<WeighingEntity> &weighings, const QDateTime &now)
{
    // Every period begins at 00:00 of a day, so a weighing belongs to it
    // exactly when its local calendar day is that day or later: comparing
    // days needs no time-zone conversion per record.
    const auto [today, weekStart, monthStart] = StatisticsPeriods::at(now);
    const QDate firstChartDay = today.addDays(1 - kChartDays);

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
            const QDate completedOn = weighing.weighingDate2->date();
            if (completedOn >= monthStart) {
                stats.monthNetWeight += net;
                ++stats.monthCount;
            }
            if (completedOn >= weekStart) {
                stats.weekNetWeight += net;
                ++stats.weekCount;
            }
            if (completedOn >= today) {
                stats.todayNetWeight += net;
                ++stats.todayCount;
            }
            const qint64 chartIndex = firstChartDay.daysTo(completedOn);
            if (chartIndex >= 0 && chartIndex < kChartDays) {
                DailyNetWeight &day = stats.lastDays[chartIndex];
                day.netWeight += net;
                ++day.count;
            }
        }
        products.add(weighing.productId, weighing.productName, net);
        farmers.add(weighing.farmerId, weighing.farmerName, net);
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
