/*
 * Declares the container repository, which owns a shared pointer to the local data source and
 * keeps no other state; its methods mirror the data-source calls, each returning a Result.
 */
#pragma once

#include "features/weighing_containers/data/datasources/i_weighing_container_local_data_source.h"
#include "features/weighing_containers/domain/repositories/i_weighing_container_repository.h"

#include <memory>

namespace tarvola {

// Runs each data-source operation inside BaseRepoMixin::handler.
class WeighingContainerRepository final : public IWeighingContainerRepository {
public:
    explicit WeighingContainerRepository(std::shared_ptr<IWeighingContainerLocalDataSource> dataSource);

    Result<QList<WeighingContainerEntity>> getWeighingContainers() override;
    Result<WeighingContainerEntity> createWeighingContainer(const WeighingContainerEntity &container) override;
    Result<Unit> updateWeighingContainer(const WeighingContainerEntity &container) override;
    Result<Unit> deleteWeighingContainer(const qint64 &id) override;

private:
    // Shared ownership lets the same data source also be held elsewhere, for example by whoever
    // builds this repository.
    std::shared_ptr<IWeighingContainerLocalDataSource> m_dataSource;
};

} // namespace tarvola
