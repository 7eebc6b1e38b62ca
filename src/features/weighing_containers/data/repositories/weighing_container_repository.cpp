/*
 * Adapts the throwing container data source to the Result-returning domain contract: each method
 * forwards to the data source inside BaseRepoMixin::handler and adds no logic of its own.
 */
#include "features/weighing_containers/data/repositories/weighing_container_repository.h"

#include "core/utils/base_repo_mixin.h"

namespace tarvola {

WeighingContainerRepository::WeighingContainerRepository(
    std::shared_ptr<IWeighingContainerLocalDataSource> dataSource)
    : m_dataSource(std::move(dataSource))
{
}

Result<QList<WeighingContainerEntity>> WeighingContainerRepository::getWeighingContainers()
{
    // The lambdas capture by reference, so handler must run them before it returns.
    return BaseRepoMixin::handler([&] { return m_dataSource->getWeighingContainers(); });
}

Result<WeighingContainerEntity> WeighingContainerRepository::createWeighingContainer(
    const WeighingContainerEntity &container)
{
    return BaseRepoMixin::handler([&] { return m_dataSource->createWeighingContainer(container); });
}

Result<Unit> WeighingContainerRepository::updateWeighingContainer(const WeighingContainerEntity &container)
{
    // The forwarded call returns nothing; handler turns its normal completion into a Result<Unit>.
    return BaseRepoMixin::handler([&] { m_dataSource->updateWeighingContainer(container); });
}

Result<Unit> WeighingContainerRepository::deleteWeighingContainer(const qint64 &id)
{
    return BaseRepoMixin::handler([&] { m_dataSource->deleteWeighingContainer(id); });
}

} // namespace tarvola
