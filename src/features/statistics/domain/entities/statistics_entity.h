#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace tarvola {

// The name a product or farmer group takes when the record has none.
inline const QString kUnspecifiedName = QStringLiteral("Non spécifié");

// One group of completed weighings sharing a product or farmer name: the
// sum of their net weights (kilograms) and their number.
struct RankedStat {
    QString name;
    double totalWeight = 0.0;
    int count = 0;

    bool operator==(const RankedStat &) const = default;
};
using ProductStat = RankedStat;
using FarmerStat = RankedStat;

// The completed weighings of one calendar day: net weight and number.
struct DailyNetWeight {
    QDate day;
    double netWeight = 0.0;
    int count = 0;

    bool operator==(const DailyNetWeight &) const = default;
};

// What the statistics dashboard shows for one scope of weighings (all, or
// one operator's). Weights are kilograms; counts are numbers of weighings.
// Periods count completed weighings by their second weighing's date and
// have no upper bound.
struct StatisticsEntity {
    double todayNetWeight = 0.0;
    int todayCount = 0;
    double weekNetWeight = 0.0;
    int weekCount = 0;
    double monthNetWeight = 0.0;
    int monthCount = 0;
    double totalNetWeight = 0.0;
    int completedCount = 0;
    int pendingCount = 0;
    int cancelledCount = 0;
    QList<ProductStat> topProducts; // at most 5, heaviest first
    QList<FarmerStat> topFarmers;   // at most 5, heaviest first
    // Mean refraction percentage of the completed weighings whose refraction
    // is above zero; none when there is no such weighing.
    std::optional<double> averageRefraction;
    // The last 30 calendar days, oldest first and ending today, every day
    // present (zero when nothing was completed that day).
    QList<DailyNetWeight> lastDays;

    bool operator==(const StatisticsEntity &) const = default;
};

} // namespace tarvola
