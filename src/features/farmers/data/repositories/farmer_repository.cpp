/*
 * Turns the throwing data source into Result values. Each method forwards its arguments unchanged
 * inside BaseRepoMixin::handler, so a LocalStorageException becomes a failure Result and nothing
 * escapes. The void operations yield Result<Unit>. The lambdas capture by reference, which holds
 * only because handler runs them before returning.
 */
#include "features/farmers/data/repositories/farmer_repository.h"

#include "core/utils/base_repo_mixin.h"

namespace tarvola {

FarmerRepository::FarmerRepository(std::shared_ptr<IFarmerLocalDataSource> dataSource)
    : m_dataSource(std::move(dataSource))
{
}

Result<QList<FarmerEntity>> FarmerRepository::getFarmers()
{
    return BaseRepoMixin::handler([&] { return m_dataSource->getFarmers(); });
}

Result<QList<FarmerEntity>> FarmerRepository::searchFarmersByName(const FarmerSearch &search)
{
    return BaseRepoMixin::handler([&] { return m_dataSource->searchFarmersByName(search); });
}

Result<Unit> FarmerRepository::createFarmer(const FarmerEntity &farmer)
{
    // The lambda returns nothing, and handler turns that into a Unit success when no exception is
    // raised.
    return BaseRepoMixin::handler([&] { m_dataSource->createFarmer(farmer); });
}

Result<Unit> FarmerRepository::updateFarmer(const FarmerEntity &farmer)
{
    return BaseRepoMixin::handler([&] { m_dataSource->updateFarmer(farmer); });
}

Result<Unit> FarmerRepository::deleteFarmer(const qint64 &id)
{
    return BaseRepoMixin::handler([&] { m_dataSource->deleteFarmer(id); });
}

} // namespace tarvola
