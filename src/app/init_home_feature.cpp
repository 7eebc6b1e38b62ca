/*
 * Wires the home screen: a local data source over AppDatabase, one shared repository over it, and
 * a HomeCubit built new at each resolution.
 */
#include "app/init_dependencies.h"

#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "features/home/data/repositories/home_repository.h"
#include "features/home/presentation/state/home_cubit.h"

namespace tarvola {

void _initHomeFeature()
{
    sl.registerLazySingleton<IHomeLocalDataSource>(
        [] { return std::make_shared<HomeLocalDataSource>(sl.get<AppDatabase>()); });
    sl.registerLazySingleton<IHomeRepository>(
        [] { return std::make_shared<HomeRepository>(sl.get<IHomeLocalDataSource>()); });
    // HomeCubit also takes the company settings use case from that feature's group and the clock;
    // both are resolved only when a HomeCubit is built.
    sl.registerFactory<HomeCubit>([] {
        // Read again after any write through the database's connection.
        return std::make_shared<HomeCubit>(
            sl.get<IHomeRepository>(), sl.get<GetCompanySettingsUseCase>(), sl.get<Clock>(),
            [connection = sl.get<AppDatabase>()->connection()] { return connection->dataRevision(); });
    });
}

} // namespace tarvola
