#pragma once

#include "features/weighings/domain/entities/weighing_entity.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace tarvola {

// The result line of the weighings list for one filter: how many weighings
// it selects, by status, and the net weight of the completed ones among
// them (a missing one adds nothing).
struct WeighingsListTotals {
    qint64 total = 0;
    qint64 completed = 0;
    qint64 pending = 0;
    qint64 cancelled = 0;
    double completedNetWeight = 0.0;
    bool operator==(const WeighingsListTotals &) const = default;
};

// Where the next page of a list starts: after the row of this reference date
// (none for the undated rows, which come last) and id.
struct WeighingsListCursor {
    std::optional<qint64> reference; // seconds since 1970
    qint64 id = 0;
    bool operator==(const WeighingsListCursor &) const = default;
};

// Consecutive rows of a filtered list, in the list's order, and where the
// next page starts (none after the last row).
struct WeighingsPage {
    QList<WeighingEntity> rows;
    std::optional<WeighingsListCursor> next;
    bool operator==(const WeighingsPage &) const = default;
};

// The names offered by the farmer and product drop-downs: the distinct
// non-empty names the weighings of the scope point at, in character-code
// order (capitals first).
struct WeighingsListNames {
    QStringList farmers;
    QStringList products;
    // At the head office, the codes of every station (its list's station
    // drop-down); empty at a station.
    QStringList stations;
    bool operator==(const WeighingsListNames &) const = default;
};

// What the list shows first for a filter: its totals and its first page.
struct WeighingsListOpening {
    WeighingsListTotals totals;
    WeighingsPage firstPage;
    bool operator==(const WeighingsListOpening &) const = default;
};

} // namespace tarvola
