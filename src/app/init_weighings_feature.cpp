/*
 * Wires the weighings chain: a local data source over AppDatabase, one repository over it, and use
 * cases to create, list pending, complete, cancel and number weighings, all lazy singletons
 * sharing that repository. The four state holders are factories. The complete and cancel use cases
 * take the clock, and the create holder combines its use case, the code generator and the clock.
 */
#include "app/init_dependencies.h"

#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "features/weighings/data/repositories/weighing_repository.h"
#include "features/weighings/presentation/state/cancel_weighing_cubit.h"
#include "features/weighings/presentation/state/complete_weighing_cubit.h"
#include "features/weighings/presentation/state/create_weighing_cubit.h"
#include "features/weighings/presentation/state/get_pending_weighings_cubit.h"

namespace tarvola {

void _initWeighingsFeature()
{
    sl.registerLazySingleton<IWeighingLocalDataSource>(
        [] { return std::make_shared<WeighingLocalDataSource>(sl.get<AppDatabase>()); });
    sl.registerLazySingleton<IWeighingRepository>(
        [] { return std::make_shared<WeighingRepository>(sl.get<IWeighingLocalDataSource>()); });
    sl.registerLazySingleton<CreateWeighingUseCase>(
        [] { return std::make_shared<CreateWeighingUseCase>(sl.get<IWeighingRepository>()); });
    sl.registerLazySingleton<GetPendingWeighingsUseCase>(
        [] { return std::make_shared<GetPendingWeighingsUseCase>(sl.get<IWeighingRepository>()); });
    sl.registerLazySingleton<CompleteWeighingUseCase>(
        [] { return std::make_shared<CompleteWeighingUseCase>(sl.get<IWeighingRepository>(), sl.get<Clock>()); });
    sl.registerLazySingleton<GenerateWeighingCodeUseCase>(
        [] { return std::make_shared<GenerateWeighingCodeUseCase>(sl.get<IWeighingRepository>()); });
    // The create holder is the only one here that resolves the code generator.
    sl.registerFactory<CreateWeighingCubit>([] {
        return std::make_shared<CreateWeighingCubit>(sl.get<CreateWeighingUseCase>(),
                                                     sl.get<GenerateWeighingCodeUseCase>(), sl.get<Clock>());
    });
    sl.registerFactory<GetPendingWeighingsCubit>(
        [] { return std::make_shared<GetPendingWeighingsCubit>(sl.get<GetPendingWeighingsUseCase>()); });
    sl.registerFactory<CompleteWeighingCubit>(
        [] { return std::make_shared<CompleteWeighingCubit>(sl.get<CompleteWeighingUseCase>()); });
    // Registered after the factories above; the order within the group does not matter, because
    // each lambda resolves its dependencies only when it runs.
    sl.registerLazySingleton<CancelWeighingUseCase>(
        [] { return std::make_shared<CancelWeighingUseCase>(sl.get<IWeighingRepository>(), sl.get<Clock>()); });
    sl.registerFactory<CancelWeighingCubit>(
        [] { return std::make_shared<CancelWeighingCubit>(sl.get<CancelWeighingUseCase>()); });
}

} // namespace tarvola
