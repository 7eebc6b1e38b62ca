#pragma once

#include "core/errors/result.h"
#include "features/home/domain/home_summary.h"

#include <QDateTime>

#include <optional>

namespace tarvola {

// The home screen's summary as a two-way result, computed where the
// weighings are stored. A storage error becomes a LocalStorageFailure.
class IHomeRepository {
public:
    virtual ~IHomeRepository() = default;
    // The summary of all weighings (no user id) or of `userId`'s on the day
    // of `now`: the same as summarizeHome over those records.
    virtual Result<HomeSummary> getSummary(std::optional<qint64> userId, const QDateTime &now) = 0;
};

} // namespace tarvola
