#include "app/init_dependencies.h"

#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "core/platform/clock.h"
#include "core/platform/preferences_store.h"
#include "features/sync/presentation/state/sync_service.h"

namespace tarvola {

// The sender to the head office's database: one for the process, started
// with the main window (it does nothing without the network setting).
void _initSyncFeature()
{
    sl.registerLazySingleton<sync::SyncService>([] {
        return std::make_shared<sync::SyncService>(sl.get<AppDatabase>(), sl.get<PreferencesStore>(), sl.get<Clock>());
    });
}

} // namespace tarvola
