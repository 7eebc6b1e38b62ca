/*
 * Domain contract for weighing containers: each operation returns a Result, with Unit for update
 * and delete, since these carry no value back.
 */
#pragma once

#include "core/errors/result.h"
#include "features/weighing_containers/domain/entities/weighing_container_entity.h"

#include <QList>

namespace tarvola {

class IWeighingContainerRepository {
public:
    virtual ~IWeighingContainerRepository() = default;
    virtual Result<QList<WeighingContainerEntity>> getWeighingContainers() = 0;
    // The stored record, with its new id.
    virtual Result<WeighingContainerEntity> createWeighingContainer(const WeighingContainerEntity &container) = 0;
    virtual Result<Unit> updateWeighingContainer(const WeighingContainerEntity &container) = 0;
    // The id is taken by const reference, matching the parameter type the delete use case binds
    // to.
    virtual Result<Unit> deleteWeighingContainer(const qint64 &id) = 0;
};

} // namespace tarvola
