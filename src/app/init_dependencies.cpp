#include "app/init_dependencies.h"

#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "core/platform/clock.h"
#include "core/platform/documents_directory.h"
#include "core/platform/preferences_store.h"

#include <QThreadPool>

#include <algorithm>

namespace tarvola {

void initDependancies()
{
    _initCore();
    _initNetwork();
    _initDatabase();
    _initAppNavigation();
    _initAuthFeature();
    _initParametrages();
    _initProductsFeature();
    _initFarmersFeature();
    _initCompanySettingsFeature();
    _initWeighingContainersFeature();
    _initSerialPortSettingsFeature();
    _initWeightFeature();
    _initWeighingsFeature();
    _initStatisticsFeature();
    _initHomeFeature();
    _initTicketFeature();
    _initBackupFeature();
    _initAboutFeature();
    _initSyncFeature();
}

void _initCore()
{
    // The worker pool is sized by the number of cores, but its tasks mostly
    // wait: on the database thread, the disk, a server. A long export or a
    // slow server must not hold back a sign-in or a page of the list on a
    // machine with one or two cores.
    constexpr int kMinimumWorkers = 4;
    QThreadPool *workers = QThreadPool::globalInstance();
    workers->setMaxThreadCount(std::max(kMinimumWorkers, workers->maxThreadCount()));

    // Obtained before registration, as the store must be usable (and its
    // failure reported) before anything else starts.
    std::shared_ptr<PreferencesStore> preferences = createPreferencesStore();
    sl.registerLazySingleton<PreferencesStore>([preferences] { return preferences; });
    sl.registerLazySingleton<Clock>([] { return std::make_shared<SystemClock>(); });
}

std::shared_ptr<db::DatabaseConnection> _openConnection()
{
    return std::make_shared<db::DatabaseConnection>([] { return platform::documentsDirectory(); });
}

void _initDatabase()
{
    sl.registerLazySingleton<AppDatabase>(
        [] { return std::make_shared<AppDatabase>(_openConnection(), sl.get<Clock>()); });
}

} // namespace tarvola
