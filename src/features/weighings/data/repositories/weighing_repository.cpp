/*
 * Adapts the throwing weighing data source to repository calls that return results. Each method
 * runs exactly one data-source call inside toResult with WeighingStorageFailures. A
 * LocalStorageException from that call comes back as the failure built by
 * RepositoryFailures::fromStorage; otherwise the call's value, or Unit for the calls that return
 * nothing, comes back as the success. The repository keeps no state of its own beside the shared
 * data source.
 */
#include "features/weighings/data/repositories/weighing_repository.h"

#include "core/utils/base_repo_mixin.h"

namespace tarvola {

namespace {
// Storage errors become LocalStorageFailure with their message and code;
// any other error is not this repository's to explain and passes on.
struct WeighingStorageFailures {
    // Selects the conversion of storage exceptions alone; fromStorage below supplies the failure
    // value for each of them.
    static constexpr ConvertedErrors converted = ConvertedErrors::StorageOnly;
    static Failure fromStorage(const LocalStorageException &error) { return RepositoryFailures::fromStorage(error); }
};
} // namespace

WeighingRepository::WeighingRepository(std::shared_ptr<IWeighingLocalDataSource> dataSource)
    : m_dataSource(std::move(dataSource))
{
}

Result<QList<WeighingEntity>> WeighingRepository::getAllWeighings(std::optional<qint64> userId)
{
    return toResult<WeighingStorageFailures>([&] { return m_dataSource->getAllWeighings(userId); });
}

Result<QList<WeighingEntity>> WeighingRepository::getPendingWeighings(std::optional<qint64> userId)
{
    return toResult<WeighingStorageFailures>([&] { return m_dataSource->getPendingWeighings(userId); });
}

Result<WeighingEntity> WeighingRepository::getWeighingById(qint64 id)
{
    return toResult<WeighingStorageFailures>([&] { return m_dataSource->getWeighingById(id); });
}

Result<QString> WeighingRepository::generateWeighingCode()
{
    return toResult<WeighingStorageFailures>([&] { return m_dataSource->generateWeighingCode(); });
}

Result<CreatedWeighing> WeighingRepository::createWeighing(const WeighingEntity &weighing)
{
    return toResult<WeighingStorageFailures>([&] { return m_dataSource->createWeighing(weighing); });
}

Result<Unit> WeighingRepository::updateWeighing(const WeighingEntity &weighing)
{
    // The lambda returns nothing, so the Result<Unit> return type carries success as Unit.
    return toResult<WeighingStorageFailures>([&] { m_dataSource->updateWeighing(weighing); });
}

Result<Unit> WeighingRepository::cancelWeighing(qint64 id, const QString &reason, const QDateTime &cancelledAt,
                                                std::optional<qint64> cancelledBy)
{
    // The 409 for a weighing no longer in progress and the 404 for an unknown id are raised by the
    // data source, so they arrive here as failures carrying those codes.
    return toResult<WeighingStorageFailures>(
        [&] { m_dataSource->cancelWeighing(id, reason, cancelledAt, cancelledBy); });
}

Result<std::optional<QDateTime>> WeighingRepository::recordTicketIssued(qint64 id, const QDateTime &at)
{
    // A success holding an empty optional means this issue was the first one; it is not a failure.
    return toResult<WeighingStorageFailures>([&] { return m_dataSource->recordTicketIssued(id, at); });
}

} // namespace tarvola
