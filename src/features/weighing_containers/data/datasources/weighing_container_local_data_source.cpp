/*
 * Converts weighing containers between the domain record and the database row, and runs their
 * reads and writes on the shared database. Every write goes through toCompanion, which rejects an
 * unweighable tare with a LocalStorageException (code 400) before any row is built. Creates let
 * the database assign the id and return the input record carrying it. Updates add the id and an
 * updatedAt read from the injected clock.
 */
#include "features/weighing_containers/data/datasources/weighing_container_local_data_source.h"

#include "core/errors/local_storage_exception.h"
#include "core/utils/weighable_range.h"

#include <stdexcept>

namespace tarvola {

namespace {

QString tareOutOfRangeMessage()
{
    return QStringLiteral("La tare ne peut pas dépasser %1 : aucune balance ne pèse au-delà.").arg(maxWeighableText());
}

// Refuses, before anything is written, a tare no scale could weigh (one of
// 1e23 kg typed by a slip of the finger).
db::WeighingContainersCompanion toCompanion(const WeighingContainerEntity &container)
{
    // The tare is checked before any field is copied, so an out-of-range value never reaches the
    // database on create or update.
    if (!isWeighableKilograms(container.tareWeight)) {
        throw LocalStorageException(tareOutOfRangeMessage(), 400);
    }
    // id, remoteId, createdAt and updatedAt are not set here; updateWeighingContainer fills id and
    // updatedAt itself.
    db::WeighingContainersCompanion row;
    row.name = container.name;
    row.description = container.description;
    row.tareWeight = container.tareWeight;
    row.isActive = container.isActive;
    row.syncStatus = container.syncStatus;
    return row;
}

} // namespace

WeighingContainerLocalDataSource::WeighingContainerLocalDataSource(std::shared_ptr<AppDatabase> database,
                                                                   std::shared_ptr<const Clock> clock)
    : m_database(std::move(database)), m_clock(std::move(clock))
{
}

QList<WeighingContainerEntity> WeighingContainerLocalDataSource::getWeighingContainers()
{
    QList<WeighingContainerEntity> containers;
    // Every stored column is copied, including remoteId, syncStatus and both timestamps, so a
    // record read here can be written back unchanged.
    for (const auto &row : m_database->getAllWeighingContainers()) {
        containers.push_back(WeighingContainerEntity{row.id, row.remoteId, row.name, row.description, row.tareWeight,
                                                     row.isActive, row.syncStatus, row.createdAt, row.updatedAt});
    }
    return containers;
}

WeighingContainerEntity
WeighingContainerLocalDataSource::createWeighingContainer(const WeighingContainerEntity &container)
{
    const qint64 id = m_database->insertWeighingContainer(toCompanion(container));
    // The result is not reread from the database: apart from the new id, it holds exactly what the
    // caller passed in, including its createdAt and updatedAt.
    return container.copyWith(id);
}

void WeighingContainerLocalDataSource::updateWeighingContainer(const WeighingContainerEntity &container)
{
    // The id is checked before toCompanion, so a record lacking both an id and a valid tare
    // reports the missing id.
    if (!container.id) {
        throw std::runtime_error("Cannot update container without id");
    }
    auto row = toCompanion(container);
    row.id = *container.id;
    row.updatedAt = m_clock->now();
    m_database->updateWeighingContainer(row);
}

void WeighingContainerLocalDataSource::deleteWeighingContainer(qint64 id)
{
    m_database->deleteWeighingContainer(id);
}

} // namespace tarvola
