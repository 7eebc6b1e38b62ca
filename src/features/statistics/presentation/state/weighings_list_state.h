#pragma once

#include "core/errors/failure.h"
#include "features/statistics/domain/entities/weighings_filter.h"

#include <memory>
#include <variant>

namespace tarvola {

struct WeighingsListInitial {
    bool operator==(const WeighingsListInitial &) const = default;
};

struct WeighingsListLoading {
    bool operator==(const WeighingsListLoading &) const = default;
};

// The list as the tab shows it: all records of the last load, the ones the
// filter selects (newest first), the filter used, and the names offered by
// the farmer and product drop-downs (from all records, not only the
// selected ones).
struct WeighingsListSuccess {
    std::shared_ptr<const PreparedWeighings> loaded;
    WeighingsSelection filtered;
    WeighingsFilter filter;

    const QList<WeighingEntity> &allWeighings() const { return loaded->records(); }
    const QStringList &farmerNames() const { return loaded->farmerNames(); }
    const QStringList &productNames() const { return loaded->productNames(); }

    bool operator==(const WeighingsListSuccess &) const = default;
};

struct WeighingsListFailure {
    Failure failure;
    bool operator==(const WeighingsListFailure &) const = default;
};

using WeighingsListState =
    std::variant<WeighingsListInitial, WeighingsListLoading, WeighingsListSuccess, WeighingsListFailure>;

} // namespace tarvola
