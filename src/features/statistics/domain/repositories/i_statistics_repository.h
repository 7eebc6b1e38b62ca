#pragma once

#include "core/errors/result.h"
#include "features/statistics/domain/entities/statistics_entity.h"

#include <QDateTime>

#include <optional>

namespace tarvola {

// The reporting figures as two-way results, computed where the weighings
// are stored. A storage error becomes a LocalStorageFailure.
class IStatisticsRepository {
public:
    virtual ~IStatisticsRepository() = default;
    // The statistics of all weighings (no user id) or of `userId`'s, as seen
    // at `now`: the same figures as computeStatistics over those records.
    virtual Result<StatisticsEntity> getStatistics(std::optional<qint64> userId, const QDateTime &now) = 0;
};

} // namespace tarvola
