#pragma once

#include "core/usecases/repository_use_case.h"
#include "features/farmers/domain/repositories/i_farmer_repository.h"

namespace tarvola {

using GetFarmersUseCase =
    RepositoryQueryUseCase<IFarmerRepository, QList<FarmerEntity>, &IFarmerRepository::getFarmers>;
using SearchFarmersUseCase = RepositoryCommandUseCase<IFarmerRepository, QList<FarmerEntity>, FarmerSearch,
                                                      &IFarmerRepository::searchFarmersByName>;
using CreateFarmerUseCase =
    RepositoryCommandUseCase<IFarmerRepository, Unit, FarmerEntity, &IFarmerRepository::createFarmer>;
using UpdateFarmerUseCase =
    RepositoryCommandUseCase<IFarmerRepository, Unit, FarmerEntity, &IFarmerRepository::updateFarmer>;
using DeleteFarmerUseCase = RepositoryCommandUseCase<IFarmerRepository, Unit, qint64, &IFarmerRepository::deleteFarmer>;

} // namespace tarvola
