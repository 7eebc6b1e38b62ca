/*
 * Wires two chains over AppDatabase, statistics and the weighings list, each a lazy-singleton data
 * source and repository. Only the statistics side gets a use case, which adds the clock, and a
 * holder built new at each resolution.
 */
#include "app/init_dependencies.h"

#include "core/dependencies/service_locator.h"
#include "features/statistics/data/repositories/statistics_repository.h"
#include "features/statistics/data/repositories/weighings_list_repository.h"
#include "features/statistics/presentation/state/statistics_cubit.h"

namespace tarvola {

void _initStatisticsFeature()
{
    sl.registerLazySingleton<IStatisticsLocalDataSource>(
        [] { return std::make_shared<StatisticsLocalDataSource>(sl.get<AppDatabase>()); });
    sl.registerLazySingleton<IStatisticsRepository>(
        [] { return std::make_shared<StatisticsRepository>(sl.get<IStatisticsLocalDataSource>()); });
    sl.registerLazySingleton<IWeighingsListLocalDataSource>(
        [] { return std::make_shared<WeighingsListLocalDataSource>(sl.get<AppDatabase>()); });
    sl.registerLazySingleton<IWeighingsListRepository>(
        [] { return std::make_shared<WeighingsListRepository>(sl.get<IWeighingsListLocalDataSource>()); });
    // The clock enters at the use case here, since this data source is built without one.
    sl.registerLazySingleton<GetStatisticsUseCase>(
        [] { return std::make_shared<GetStatisticsUseCase>(sl.get<IStatisticsRepository>(), sl.get<Clock>()); });
    sl.registerFactory<StatisticsCubit>(
        [] { return std::make_shared<StatisticsCubit>(sl.get<GetStatisticsUseCase>()); });
}

} // namespace tarvola
