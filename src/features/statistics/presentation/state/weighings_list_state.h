#pragma once

#include "core/errors/failure.h"
#include "features/statistics/domain/entities/weighings_filter.h"
#include "features/statistics/domain/entities/weighings_list_page.h"
#include "features/statistics/presentation/state/weighings_list_rows.h"

#include <memory>
#include <variant>

namespace tarvola {

struct WeighingsListInitial {
    bool operator==(const WeighingsListInitial &) const = default;
};

struct WeighingsListLoading {
    bool operator==(const WeighingsListLoading &) const = default;
};

// The list as the tab shows it: the filter used, its totals (the result
// line), the number of all the weighings of the scope, the names offered by
// the farmer and product drop-downs (from all of them, not only the
// selected ones; the same object until the next load), and the selected
// rows, read page by page as the view scrolls.
struct WeighingsListSuccess {
    WeighingsFilter filter;
    WeighingsListTotals totals;
    qint64 scopeTotal = 0;
    std::shared_ptr<const WeighingsListNames> names;
    std::shared_ptr<WeighingsListRows> rows;

    const QStringList &farmerNames() const { return names->farmers; }
    const QStringList &productNames() const { return names->products; }

    bool operator==(const WeighingsListSuccess &) const = default;
};

struct WeighingsListFailure {
    Failure failure;
    bool operator==(const WeighingsListFailure &) const = default;
};

using WeighingsListState =
    std::variant<WeighingsListInitial, WeighingsListLoading, WeighingsListSuccess, WeighingsListFailure>;

} // namespace tarvola
