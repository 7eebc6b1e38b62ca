#pragma once

#include "features/statistics/domain/entities/statistics_entity.h"
#include "features/weighings/domain/entities/weighing_entity.h"

#include <QDateTime>
#include <QList>

namespace tarvola {

// The rankings' length and the chart's number of days.
inline constexpr int kStatisticsTopSize = 5;
inline constexpr int kStatisticsChartDays = 30;

// The first local calendar day of each period, for a given "now". A period
// begins at 00:00 of its first day and has no end.
struct StatisticsPeriods {
    QDate today;
    QDate weekStart;  // the Monday of this week
    QDate monthStart; // the first day of this month

    static StatisticsPeriods at(const QDateTime &now);
};

// The statistics of `weighings` as seen at `now`; a pure function of its
// two arguments. In-progress and cancelled weighings are only counted;
// every sum, period, ranking, average and day of the chart is made of
// completed weighings. A missing net weight adds nothing, a missing second
// date puts the weighing in no period and no day, a missing name groups it
// under "Non spécifié". Records of one product (or farmer) id are expected
// to carry one name, as every read from the database gives them.
StatisticsEntity computeStatistics(const QList<WeighingEntity> &weighings, const QDateTime &now);

} // namespace tarvola
