#pragma once

#include "features/weighings/domain/entities/weighing_entity.h"

#include <QDateTime>
#include <QList>

namespace tarvola {

// The pending weighings the home screen lists, and the latest completed.
inline constexpr int kHomePendingShown = 5;
inline constexpr int kHomeRecentShown = 5;

// What the home screen shows of one scope of weighings (all, or one
// operator's) on the day of `now`.
struct HomeSummary {
    // The first kHomePendingShown weighings in progress, the latest first
    // weighing first (equal dates in id order); those without a first date
    // come last. pendingCount counts them all.
    QList<WeighingEntity> pending;
    int pendingCount = 0;
    // The latest completed weighings (at most kHomeRecentShown), the latest
    // second weighing first (equal dates in id order); those without a
    // second date come last.
    QList<WeighingEntity> recent;
    // Completed weighings whose second date is today or later.
    int todayCount = 0;
    double todayWeight = 0.0; // kilograms; a missing net weight adds nothing
    int todayProducts = 0;    // distinct product names among them, unnamed ones not counted

    bool operator==(const HomeSummary &) const = default;
};

// A pure function of its two arguments.
HomeSummary summarizeHome(const QList<WeighingEntity> &weighings, const QDateTime &now);

// "Bonjour" before noon, "Bon après-midi" from 12:00 to 17:59, "Bonsoir"
// from 18:00.
QString greetingAt(const QTime &time);

} // namespace tarvola
