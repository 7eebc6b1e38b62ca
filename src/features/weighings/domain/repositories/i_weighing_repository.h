#pragma once

#include "core/errors/result.h"
#include "features/weighings/domain/entities/created_weighing.h"
#include "features/weighings/domain/entities/weighing_entity.h"

namespace tarvola {

// The weighing operations as two-way results: a LocalStorageException from
// the data source becomes a LocalStorageFailure with its message and code.
class IWeighingRepository {
public:
    virtual ~IWeighingRepository() = default;
    virtual Result<QList<WeighingEntity>> getAllWeighings(std::optional<qint64> userId) = 0;
    virtual Result<QList<WeighingEntity>> getPendingWeighings(std::optional<qint64> userId) = 0;
    virtual Result<WeighingEntity> getWeighingById(qint64 id) = 0;
    virtual Result<QString> generateWeighingCode() = 0;
    virtual Result<CreatedWeighing> createWeighing(const WeighingEntity &weighing) = 0;
    virtual Result<Unit> updateWeighing(const WeighingEntity &weighing) = 0;
    // Voids a weighing in progress, recording the reason, when and by whom.
    virtual Result<Unit> cancelWeighing(qint64 id, const QString &reason, const QDateTime &cancelledAt,
                                        std::optional<qint64> cancelledBy) = 0;
    // Notes a ticket issued at `at`: when the first one was, or none when
    // this one is the first.
    virtual Result<std::optional<QDateTime>> recordTicketIssued(qint64 id, const QDateTime &at) = 0;
};

} // namespace tarvola
