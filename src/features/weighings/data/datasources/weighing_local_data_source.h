#pragma once

#include "core/database/app_database.h"
#include "features/weighings/domain/entities/created_weighing.h"
#include "features/weighings/domain/entities/weighing_entity.h"

#include <QList>

#include <memory>

namespace tarvola {

// Local data source of weighings. Synchronous (call off the UI thread);
// every error is raised as LocalStorageException (500 with the error's text
// unless stated).
class IWeighingLocalDataSource {
public:
    virtual ~IWeighingLocalDataSource() = default;
    // All weighings, or those recorded by `userId`, in table order.
    virtual QList<WeighingEntity> getAllWeighings(std::optional<qint64> userId) = 0;
    // In progress with a first weight; only `userId`'s when given.
    virtual QList<WeighingEntity> getPendingWeighings(std::optional<qint64> userId) = 0;
    // The stored weighing `id` with its names (404 when there is none).
    virtual WeighingEntity getWeighingById(qint64 id) = 0;
    virtual QString generateWeighingCode() = 0;
    // Stores a first weighing. The code is computed and the row inserted in
    // one job on the database thread, so two weighings saved at the same
    // moment never get the same code; the record's own code is replaced by
    // the one stored, which is returned.
    virtual CreatedWeighing createWeighing(const WeighingEntity &weighing) = 0;
    // Rewrites the row of `weighing.id` ("Weighing ID is required for
    // update", 400, without an id). A record without custom values leaves
    // the row's custom_fields as stored.
    virtual void updateWeighing(const WeighingEntity &weighing) = 0;
    // Voids the weighing `id` if it is still in progress: status cancelled,
    // the reason and `cancelledAt` as updated_at, nothing else. A weighing
    // already completed or voided is refused (409), an unknown id too (404).
    virtual void cancelWeighing(qint64 id, const QString &reason, const QDateTime &cancelledAt,
                                std::optional<qint64> cancelledBy) = 0;
    // When the ticket was first issued, or none when this one is the first.
    virtual std::optional<QDateTime> recordTicketIssued(qint64 id, const QDateTime &at) = 0;
};

class WeighingLocalDataSource final : public IWeighingLocalDataSource {
public:
    explicit WeighingLocalDataSource(std::shared_ptr<AppDatabase> database);

    QList<WeighingEntity> getAllWeighings(std::optional<qint64> userId) override;
    QList<WeighingEntity> getPendingWeighings(std::optional<qint64> userId) override;
    WeighingEntity getWeighingById(qint64 id) override;
    QString generateWeighingCode() override;
    CreatedWeighing createWeighing(const WeighingEntity &weighing) override;
    void updateWeighing(const WeighingEntity &weighing) override;
    void cancelWeighing(qint64 id, const QString &reason, const QDateTime &cancelledAt,
                        std::optional<qint64> cancelledBy) override;
    std::optional<QDateTime> recordTicketIssued(qint64 id, const QDateTime &at) override;

    static WeighingEntity mapToEntity(AppDatabase::WeighingWithNames row);
    static QList<WeighingEntity> mapAll(QList<AppDatabase::WeighingWithNames> rows);
    // The columns written by both writes: weighing_code .. custom_fields,
    // absent values as NULL.
    static db::WeighingsCompanion toCompanion(const WeighingEntity &weighing);

private:
    QList<WeighingEntity> _readMapped(std::optional<qint64> userId, bool pendingOnly);

    std::shared_ptr<AppDatabase> m_database;
};

} // namespace tarvola
