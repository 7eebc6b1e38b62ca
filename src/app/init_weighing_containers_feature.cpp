/*
 * Wires the weighing containers chain into `sl`: a local data source over AppDatabase and Clock
 * feeds one repository, four use cases (list, create, update, delete) wrap that repository, and a
 * state holder wraps each use case. The data source, the repository and the use cases are lazy
 * singletons; the holders are factories, built new at each resolution.
 */
#include "app/init_dependencies.h"

#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "features/weighing_containers/data/datasources/weighing_container_local_data_source.h"
#include "features/weighing_containers/data/repositories/weighing_container_repository.h"
#include "features/weighing_containers/presentation/state/weighing_container_cubits.h"

namespace tarvola {

void _initWeighingContainersFeature()
{
    sl.registerLazySingleton<IWeighingContainerLocalDataSource>(
        [] { return std::make_shared<WeighingContainerLocalDataSource>(sl.get<AppDatabase>(), sl.get<Clock>()); });
    sl.registerLazySingleton<IWeighingContainerRepository>(
        [] { return std::make_shared<WeighingContainerRepository>(sl.get<IWeighingContainerLocalDataSource>()); });

    // The four use cases are built at first resolution and then shared by every holder that asks
    // for them.
    sl.registerLazySingleton<GetWeighingContainersUseCase>(
        [] { return std::make_shared<GetWeighingContainersUseCase>(sl.get<IWeighingContainerRepository>()); });
    sl.registerLazySingleton<CreateWeighingContainerUseCase>(
        [] { return std::make_shared<CreateWeighingContainerUseCase>(sl.get<IWeighingContainerRepository>()); });
    sl.registerLazySingleton<UpdateWeighingContainerUseCase>(
        [] { return std::make_shared<UpdateWeighingContainerUseCase>(sl.get<IWeighingContainerRepository>()); });
    sl.registerLazySingleton<DeleteWeighingContainerUseCase>(
        [] { return std::make_shared<DeleteWeighingContainerUseCase>(sl.get<IWeighingContainerRepository>()); });

    // Factories: each resolution gives a new holder over the shared use case.
    sl.registerFactory<GetWeighingContainersCubit>(
        [] { return std::make_shared<GetWeighingContainersCubit>(sl.get<GetWeighingContainersUseCase>()); });
    sl.registerFactory<CreateWeighingContainerCubit>(
        [] { return std::make_shared<CreateWeighingContainerCubit>(sl.get<CreateWeighingContainerUseCase>()); });
    sl.registerFactory<UpdateWeighingContainerCubit>(
        [] { return std::make_shared<UpdateWeighingContainerCubit>(sl.get<UpdateWeighingContainerUseCase>()); });
    sl.registerFactory<DeleteWeighingContainerCubit>(
        [] { return std::make_shared<DeleteWeighingContainerCubit>(sl.get<DeleteWeighingContainerUseCase>()); });
}

} // namespace tarvola
