#pragma once

#include "features/statistics/domain/entities/statistics_entity.h"
#include "features/weighings/domain/entities/weighing_entity.h"

#include <QDateTime>
#include <QList>

namespace tarvola {

// The start of each period, in local time, for a given "now".
struct StatisticsPeriods {
    QDateTime todayStart; // today at 00:00
    QDateTime weekStart;  // the Monday of this week at 00:00
    QDateTime monthStart; // the first day of this month at 00:00

    static StatisticsPeriods at(const QDateTime &now);
};

// The statistics of `weighings` as seen at `now`; a pure function of its
// two arguments. In-progress and cancelled weighings are only counted;
// every sum, period, ranking, average and day of the chart is made of
// completed weighings. A missing net weight adds nothing, a missing second
// date puts the weighing in no period and no day, a missing name groups it
// under "Non spécifié".
StatisticsEntity computeStatistics(const QList<WeighingEntity> &weighings, const QDateTime &now);

} // namespace tarvola
