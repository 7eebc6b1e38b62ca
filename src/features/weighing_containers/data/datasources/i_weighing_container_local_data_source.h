#pragma once

#include "features/weighing_containers/domain/entities/weighing_container_entity.h"

#include <QList>

namespace tarvola {

// Weighing containers in the local database. Errors are raised as they come
// from the database (not wrapped into LocalStorageException), so the
// repository reports them as internal failures. Blocking: call it from a
// worker thread.
class IWeighingContainerLocalDataSource {
public:
    virtual ~IWeighingContainerLocalDataSource() = default;
    virtual QList<WeighingContainerEntity> getWeighingContainers() = 0;
    virtual WeighingContainerEntity createWeighingContainer(const WeighingContainerEntity &container) = 0;
    // std::runtime_error "Cannot update container without id" without id.
    virtual void updateWeighingContainer(const WeighingContainerEntity &container) = 0;
    // A missing id is not an error.
    virtual void deleteWeighingContainer(qint64 id) = 0;
};

} // namespace tarvola
