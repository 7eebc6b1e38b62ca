#include "app/init_dependencies.h"

#include "core/dependencies/service_locator.h"
#include "features/statistics/presentation/state/statistics_cubit.h"

namespace tarvola {

void _initStatisticsFeature()
{
    sl.registerLazySingleton<GetStatisticsUseCase>(
        [] { return std::make_shared<GetStatisticsUseCase>(sl.get<IWeighingRepository>(), sl.get<Clock>()); });
    sl.registerFactory<StatisticsCubit>(
        [] { return std::make_shared<StatisticsCubit>(sl.get<GetStatisticsUseCase>()); });
}

} // namespace tarvola
