/*
 * Wires the farmer records chain into `sl`: a local data source over AppDatabase and Clock feeds
 * one repository, five use cases (list, search, create, update, delete) each wrap that same
 * repository, and four state holders wrap the list, create, update and delete use cases. The data
 * source, the repository and the use cases are lazy singletons; the holders are factories.
 */
#include "app/init_dependencies.h"

#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "features/farmers/data/datasources/farmer_local_data_source.h"
#include "features/farmers/data/repositories/farmer_repository.h"
#include "features/farmers/presentation/state/farmer_cubits.h"

namespace tarvola {

void _initFarmersFeature()
{
    sl.registerLazySingleton<IFarmerLocalDataSource>(
        [] { return std::make_shared<FarmerLocalDataSource>(sl.get<AppDatabase>(), sl.get<Clock>()); });
    sl.registerLazySingleton<IFarmerRepository>(
        [] { return std::make_shared<FarmerRepository>(sl.get<IFarmerLocalDataSource>()); });

    sl.registerLazySingleton<GetFarmersUseCase>(
        [] { return std::make_shared<GetFarmersUseCase>(sl.get<IFarmerRepository>()); });
    // Search is a use case of its own, but reads through the same repository instance as the list.
    sl.registerLazySingleton<SearchFarmersUseCase>(
        [] { return std::make_shared<SearchFarmersUseCase>(sl.get<IFarmerRepository>()); });
    sl.registerLazySingleton<CreateFarmerUseCase>(
        [] { return std::make_shared<CreateFarmerUseCase>(sl.get<IFarmerRepository>()); });
    sl.registerLazySingleton<UpdateFarmerUseCase>(
        [] { return std::make_shared<UpdateFarmerUseCase>(sl.get<IFarmerRepository>()); });
    sl.registerLazySingleton<DeleteFarmerUseCase>(
        [] { return std::make_shared<DeleteFarmerUseCase>(sl.get<IFarmerRepository>()); });

    // Factories: each resolution builds a new holder, while the use case and repository behind it
    // stay the single shared instances.
    sl.registerFactory<GetFarmersCubit>([] { return std::make_shared<GetFarmersCubit>(sl.get<GetFarmersUseCase>()); });
    sl.registerFactory<CreateFarmerCubit>(
        [] { return std::make_shared<CreateFarmerCubit>(sl.get<CreateFarmerUseCase>()); });
    sl.registerFactory<UpdateFarmerCubit>(
        [] { return std::make_shared<UpdateFarmerCubit>(sl.get<UpdateFarmerUseCase>()); });
    sl.registerFactory<DeleteFarmerCubit>(
        [] { return std::make_shared<DeleteFarmerCubit>(sl.get<DeleteFarmerUseCase>()); });
}

} // namespace tarvola
