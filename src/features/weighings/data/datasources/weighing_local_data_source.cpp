/*
 * Reads and writes weighings in the local database. Each public call runs inside
 * guardLocalStorage. Rows read with farmer, user, product and canceller names are mapped to
 * records, and list reads are mapped on the worker pool while the read is still going. Writes
 * build a companion row from the record, leaving out the fields the database or other calls own.
 * Cancellation turns the prior status into a LocalStorageException with code 404 or 409.
 */
#include "features/weighings/data/datasources/weighing_local_data_source.h"

#include "core/errors/local_storage_exception.h"

#include <QtConcurrent/QtConcurrentRun>

#include <vector>

namespace tarvola {

WeighingLocalDataSource::WeighingLocalDataSource(std::shared_ptr<AppDatabase> database)
    : m_database(std::move(database))
{
}

// The row is taken by value so its strings can be moved into the record instead of copied. The
// status text and the custom-fields JSON are decoded into their domain forms.
WeighingEntity WeighingLocalDataSource::mapToEntity(AppDatabase::WeighingWithNames row)
{
    db::Weighing &w = row.weighing;
    WeighingEntity entity;
    entity.id = w.id;
    entity.remoteId = std::move(w.remoteId);
    entity.weighingCode = std::move(w.weighingCode);
    entity.weighingDate1 = w.weighingDate1;
    entity.weight1 = w.weight1;
    entity.weighingDate2 = w.weighingDate2;
    entity.weight2 = w.weight2;
    entity.netWeight = w.netWeight;
    entity.refraction = w.refraction;
    entity.refractedWeight = w.refractedWeight;
    entity.movement = std::move(w.movement);
    entity.origin = std::move(w.origin);
    entity.representative = std::move(w.representative);
    entity.transporter = std::move(w.transporter);
    entity.container = std::move(w.container);
    entity.licensePlate = std::move(w.licensePlate);
    entity.documentReference = std::move(w.documentReference);
    entity.farmerId = w.farmerId;
    entity.farmerName = std::move(row.farmerName);
    entity.userId = w.userId;
    entity.userName = std::move(row.userName);
    entity.productId = w.productId;
    entity.productName = std::move(row.productName);
    entity.productPrice = w.productPrice;
    entity.status = weighingStatusFromText(w.status);
    entity.cancellationReason = std::move(w.cancellationReason);
    entity.cancelledBy = w.cancelledBy;
    entity.cancelledByName = std::move(row.cancelledByName);
    entity.cancelledAt = w.cancelledAt;
    entity.ticketIssuedAt = w.ticketIssuedAt;
    entity.customFields = customFieldsFromJson(w.customFields);
    entity.syncStatus = std::move(w.syncStatus);
    entity.createdAt = w.createdAt;
    entity.updatedAt = w.updatedAt;
    return entity;
}

// id, remoteId, syncStatus, the cancellation author and time, ticketIssuedAt and both timestamps
// are not set here. updateWeighing adds id and updatedAt, and createWeighing also drops the
// cancellation reason.
db::WeighingsCompanion WeighingLocalDataSource::toCompanion(const WeighingEntity &weighing)
{
    db::WeighingsCompanion row;
    row.weighingCode = weighing.weighingCode;
    row.weighingDate1 = weighing.weighingDate1;
    row.weight1 = weighing.weight1;
    row.weighingDate2 = weighing.weighingDate2;
    row.weight2 = weighing.weight2;
    row.netWeight = weighing.netWeight;
    row.refraction = weighing.refraction;
    row.refractedWeight = weighing.refractedWeight;
    row.movement = weighing.movement;
    row.origin = weighing.origin;
    row.representative = weighing.representative;
    row.transporter = weighing.transporter;
    row.container = weighing.container;
    row.licensePlate = weighing.licensePlate;
    row.documentReference = weighing.documentReference;
    row.farmerId = weighing.farmerId;
    row.userId = weighing.userId;
    row.productId = weighing.productId;
    row.productPrice = weighing.productPrice;
    row.status = weighingStatusText(weighing.status);
    row.cancellationReason = weighing.cancellationReason;
    row.customFields = customFieldsToJson(weighing.customFields);
    return row;
}

// Called from pool tasks that capture no object, so this and mapToEntity must stay static.
QList<WeighingEntity> WeighingLocalDataSource::mapAll(QList<AppDatabase::WeighingWithNames> rows)
{
    QList<WeighingEntity> result;
    result.reserve(rows.size());
    for (auto &row : rows) {
        result.push_back(mapToEntity(std::move(row)));
    }
    return result;
}

// The parts list is captured by reference, so the read must finish all its callbacks before it
// returns; the loop below reads parts only after that.
QList<WeighingEntity> WeighingLocalDataSource::_readMapped(std::optional<qint64> userId, bool pendingOnly)
{
    // Rows are mapped to records concurrently with the read: each chunk the
    // database thread hands over is mapped on the worker pool while the next
    // one is read. The list keeps the query's row order.
    std::vector<QFuture<QList<WeighingEntity>>> parts;
    m_database->getWeighingsWithNames(
        userId, pendingOnly, 2048, [&parts](QList<AppDatabase::WeighingWithNames> &&chunk) {
            parts.push_back(QtConcurrent::run([rows = std::move(chunk)]() mutable { return mapAll(std::move(rows)); }));
        });
    QList<WeighingEntity> result;
    for (auto &part : parts) {
        // takeResult() runs a part that the pool has not started yet in this
        // thread, so a busy pool cannot stall the read; and it hands the
        // list over rather than a copy sharing the future's, so appending
        // moves the records instead of copying each one.
        QList<WeighingEntity> mapped = part.takeResult();
        // The first non-empty part is moved in whole, and room is then reserved at 2048 entries
        // per part, the figure passed to the read. For example, three parts reserve 6144 slots. An
        // empty first part leaves result empty, so the next part takes this branch instead.
        if (result.isEmpty()) {
            result = std::move(mapped);
            result.reserve(qsizetype(parts.size()) * 2048);
        } else {
            result.append(std::move(mapped));
        }
    }
    // With no chunk handed over, an empty list is returned.
    return result;
}

QList<WeighingEntity> WeighingLocalDataSource::getAllWeighings(std::optional<qint64> userId)
{
    return guardLocalStorage([&] { return _readMapped(userId, false); });
}

QList<WeighingEntity> WeighingLocalDataSource::getPendingWeighings(std::optional<qint64> userId)
{
    return guardLocalStorage([&] { return _readMapped(userId, true); });
}

WeighingEntity WeighingLocalDataSource::getWeighingById(qint64 id)
{
    return guardLocalStorage([&] {
        auto row = m_database->getWeighingWithNamesById(id);
        if (!row) {
            // A missing id is reported as 404 instead of an empty record.
            throw LocalStorageException(QStringLiteral("Pesée introuvable"), 404);
        }
        return mapToEntity(std::move(*row));
    });
}

QString WeighingLocalDataSource::generateWeighingCode()
{
    return guardLocalStorage([&] { return m_database->generateWeighingCode(); });
}

CreatedWeighing WeighingLocalDataSource::createWeighing(const WeighingEntity &weighing)
{
    return guardLocalStorage([&] {
        db::WeighingsCompanion row = toCompanion(weighing);
        // The insert leaves cancellation_reason to its default, as sync_status.
        row.cancellationReason = db::Value<QString>::absent();
        // The weighing code is produced during the insert itself, and the returned pair gives the
        // new id together with that code.
        const auto [id, code] = m_database->insertWeighingWithNewCode(row);
        return CreatedWeighing{id, code};
    });
}

void WeighingLocalDataSource::updateWeighing(const WeighingEntity &weighing)
{
    guardLocalStorage([&] {
        if (!weighing.id) {
            // Checked inside the guard, so this LocalStorageException (400) passes through it like
            // the database errors do.
            throw LocalStorageException(QStringLiteral("Weighing ID is required for update"), 400);
        }
        db::WeighingsCompanion row = toCompanion(weighing);
        row.id = *weighing.id;
        // Unlike containers, the updatedAt comes from the record passed in, not from a clock.
        row.updatedAt = weighing.updatedAt;
        // A record with no custom value keeps whatever the row holds: a
        // stored text that could not be read as values (and so reached the
        // record as none) is never replaced by NULL.
        if (!weighing.customFields || weighing.customFields->isEmpty()) {
            row.customFields = db::Value<QString>::absent();
        }
        m_database->updateWeighing(row);
    });
}

void WeighingLocalDataSource::cancelWeighing(qint64 id, const QString &reason, const QDateTime &cancelledAt,
                                             std::optional<qint64> cancelledBy)
{
    guardLocalStorage([&] {
        // The call returns the status text the row had before, or nothing when no row has this id.
        const std::optional<QString> before =
            m_database->cancelWeighingInProgress(id, reason, cancelledAt, cancelledBy);
        if (!before) {
            throw LocalStorageException(QStringLiteral("Pesée introuvable"), 404);
        }
        // Only a weighing that was in progress counts as cancelled. A completed or already
        // cancelled one raises 409, each with its own message.
        switch (weighingStatusFromText(*before)) {
        case WeighingStatus::inProgress:
            return;
        case WeighingStatus::completed:
            throw LocalStorageException(QStringLiteral("Une pesée terminée ne peut pas être annulée"), 409);
        case WeighingStatus::cancelled:
            throw LocalStorageException(QStringLiteral("Cette pesée est déjà annulée"), 409);
        }
    });
}

std::optional<QDateTime> WeighingLocalDataSource::recordTicketIssued(qint64 id, const QDateTime &at)
{
    // The database's answer, which may be empty, is passed through as it comes.
    return guardLocalStorage([&] { return m_database->recordTicketIssued(id, at); });
}

} // namespace tarvola
