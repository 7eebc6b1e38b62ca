#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace tarvola {

// Symbols of the reporting screens (dashboard, home), drawn in code in the
// colour of their meaning.
enum class ReportIcon {
    Today,
    DateRange,
    Month,
    Hourglass,
    Check,
    Cancel,
    Percent,
    Inventory,
    People,
    Analytics,
    Dashboard,
    List,
    Error,
    Scale,
    Trend,
    Lightning,
    History,
    Calendar,
    Forward,
    PersonAdd,
    Chart,
};

// The symbol at `size` logical pixels (sharp on high-density screens).
QPixmap reportPixmap(ReportIcon kind, const QColor &color, int size = 24);
QIcon reportIcon(ReportIcon kind, const QColor &color);

} // namespace tarvola
