#pragma once

#include "core/usecases/repository_use_case.h"
#include "features/weighing_containers/domain/repositories/i_weighing_container_repository.h"

namespace tarvola {

using GetWeighingContainersUseCase =
    RepositoryQueryUseCase<IWeighingContainerRepository, QList<WeighingContainerEntity>,
                           &IWeighingContainerRepository::getWeighingContainers>;
using CreateWeighingContainerUseCase =
    RepositoryCommandUseCase<IWeighingContainerRepository, WeighingContainerEntity, WeighingContainerEntity,
                             &IWeighingContainerRepository::createWeighingContainer>;
using UpdateWeighingContainerUseCase =
    RepositoryCommandUseCase<IWeighingContainerRepository, Unit, WeighingContainerEntity,
                             &IWeighingContainerRepository::updateWeighingContainer>;
using DeleteWeighingContainerUseCase = RepositoryCommandUseCase<IWeighingContainerRepository, Unit, qint64,
                                                                &IWeighingContainerRepository::deleteWeighingContainer>;

} // namespace tarvola
