#include "app/init_dependencies.h"

#include "core/dependencies/service_locator.h"
#include "features/home/presentation/state/home_cubit.h"

namespace tarvola {

void _initHomeFeature()
{
    sl.registerFactory<HomeCubit>([] {
        return std::make_shared<HomeCubit>(sl.get<IWeighingRepository>(), sl.get<GetCompanySettingsUseCase>(),
                                           sl.get<Clock>());
    });
}

} // namespace tarvola
