#include "app/init_dependencies.h"

#include "core/common/app_menu_state/app_menu_cubit.h"
#include "core/dependencies/service_locator.h"

namespace tarvola {

// A new menu state holder for each main screen that asks.
void _initAppNavigation()
{
    sl.registerFactory<AppMenuCubit>([] { return std::make_shared<AppMenuCubit>(); });
}

} // namespace tarvola
