#include "app/init_dependencies.h"
#include "core/dependencies/service_locator.h"
#include "features/client_display/data/services/client_display_service.h"
#include "features/weight/data/services/weight_stream_service.h"
#include "features/weight/presentation/state/weight_cubit.h"

namespace tarvola {

// Registrations of this group, in their fixed order. The two services are the
// process's single instances; WeightCubit is shared by the whole main window.
void _initWeightFeature()
{
    sl.registerLazySingleton<WeightStreamService>([] { return std::make_shared<WeightStreamService>(); });
    sl.registerLazySingleton<ClientDisplayService>([] { return std::make_shared<ClientDisplayService>(); });
    sl.registerLazySingleton<WeightCubit>(
        [] { return std::make_shared<WeightCubit>(sl.get<WeightStreamService>(), sl.get<ClientDisplayService>()); });
}

} // namespace tarvola
