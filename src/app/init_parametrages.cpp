/*
 * Wires the parametrages chain: a local data source over AppDatabase and Clock, one shared
 * repository over it, and a weighing form fields holder built new at each resolution.
 */
#include "app/init_dependencies.h"

#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "features/parametrages/data/datasources/parametrages_local_data_source.h"
#include "features/parametrages/data/repositories/parametrages_repository.h"
#include "features/parametrages/presentation/state/weighing_form_fields_cubit.h"

namespace tarvola {

void _initParametrages()
{
    sl.registerLazySingleton<IParametragesLocalDataSource>(
        [] { return std::make_shared<ParametragesLocalDataSource>(sl.get<AppDatabase>(), sl.get<Clock>()); });
    sl.registerLazySingleton<IParametragesRepository>(
        [] { return std::make_shared<ParametragesRepository>(sl.get<IParametragesLocalDataSource>()); });
    // The holder reads the repository directly; this group registers no use case.
    sl.registerFactory<WeighingFormFieldsCubit>(
        [] { return std::make_shared<WeighingFormFieldsCubit>(sl.get<IParametragesRepository>()); });
}

} // namespace tarvola
