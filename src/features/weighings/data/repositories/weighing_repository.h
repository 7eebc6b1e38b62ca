/*
 * Declares the concrete weighing repository, which forwards each IWeighingRepository operation to
 * one IWeighingLocalDataSource call and turns a storage exception into a failure result.
 */
#pragma once

#include "features/weighings/data/datasources/weighing_local_data_source.h"
#include "features/weighings/domain/repositories/i_weighing_repository.h"

#include <memory>

namespace tarvola {

class WeighingRepository final : public IWeighingRepository {
public:
    explicit WeighingRepository(std::shared_ptr<IWeighingLocalDataSource> dataSource);

    Result<QList<WeighingEntity>> getAllWeighings(std::optional<qint64> userId) override;
    Result<QList<WeighingEntity>> getPendingWeighings(std::optional<qint64> userId) override;
    Result<WeighingEntity> getWeighingById(qint64 id) override;
    Result<QString> generateWeighingCode() override;
    Result<CreatedWeighing> createWeighing(const WeighingEntity &weighing) override;
    Result<Unit> updateWeighing(const WeighingEntity &weighing) override;
    Result<Unit> cancelWeighing(qint64 id, const QString &reason, const QDateTime &cancelledAt,
                                std::optional<qint64> cancelledBy) override;
    Result<std::optional<QDateTime>> recordTicketIssued(qint64 id, const QDateTime &at) override;

private:
    // Shared with whoever built it and dereferenced by every method, so it must not be null.
    std::shared_ptr<IWeighingLocalDataSource> m_dataSource;
};

} // namespace tarvola
