/*
 * Wires three station features into `sl`: the weighing ticket, the backups and the about screen.
 * The ticket use case gathers the weighing, company settings, parametrages and product
 * repositories with the clock, all registered by other groups. The backups run from one data
 * source over AppDatabase, the clock and a directory function, through one repository to six use
 * cases, a monitor and four holders. The about repository reuses that same backup data source. The
 * use cases, the repositories and the monitor are lazy singletons; the holders are factories.
 */
#include "app/init_dependencies.h"

#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "core/platform/clock.h"
#include "core/platform/documents_directory.h"
#include "features/about/data/repositories/about_repository.h"
#include "features/about/presentation/state/about_cubits.h"
#include "features/backup/data/repositories/backup_repository.h"
#include "features/backup/presentation/state/backup_cubits.h"
#include "features/backup/presentation/state/backup_monitor.h"
#include "features/company_settings/domain/repositories/i_company_settings_repository.h"
#include "features/parametrages/domain/repositories/i_parametrages_repository.h"
#include "features/products/domain/repositories/i_product_repository.h"
#include "features/ticket/presentation/state/weighing_ticket_cubit.h"

#include <QDir>

namespace tarvola {

void _initTicketFeature()
{
    // The repositories it names are resolved only when this use case is first built, so they need
    // only be registered by then.
    sl.registerLazySingleton<GetWeighingTicketUseCase>([] {
        return std::make_shared<GetWeighingTicketUseCase>(
            sl.get<IWeighingRepository>(), sl.get<ICompanySettingsRepository>(), sl.get<IParametragesRepository>(),
            sl.get<IProductRepository>(), sl.get<Clock>());
    });
    sl.registerFactory<GetWeighingTicketCubit>(
        [] { return std::make_shared<GetWeighingTicketCubit>(sl.get<GetWeighingTicketUseCase>()); });
}

// Joins Tarvola/Sauvegardes onto the documents directory at each call.
QString _backupDirectory()
{
    return QDir(platform::documentsDirectory()).filePath(QStringLiteral("Tarvola/Sauvegardes"));
}

void _initBackupFeature()
{
    sl.registerLazySingleton<IBackupLocalDataSource>([] {
        // The directory is passed as a function, so the data source gets the path when it calls it
        // rather than once at construction.
        return std::make_shared<BackupLocalDataSource>(sl.get<AppDatabase>(), sl.get<Clock>(), &_backupDirectory);
    });
    sl.registerLazySingleton<IBackupRepository>(
        [] { return std::make_shared<BackupRepository>(sl.get<IBackupLocalDataSource>()); });
    sl.registerLazySingleton<RunDailyBackupUseCase>(
        [] { return std::make_shared<RunDailyBackupUseCase>(sl.get<IBackupRepository>()); });
    sl.registerLazySingleton<RefreshTodayBackupUseCase>(
        [] { return std::make_shared<RefreshTodayBackupUseCase>(sl.get<IBackupRepository>()); });
    sl.registerLazySingleton<GetLastBackupTimeUseCase>(
        [] { return std::make_shared<GetLastBackupTimeUseCase>(sl.get<IBackupRepository>()); });
    sl.registerLazySingleton<BackupNowUseCase>(
        [] { return std::make_shared<BackupNowUseCase>(sl.get<IBackupRepository>()); });
    sl.registerLazySingleton<InspectBackupUseCase>(
        [] { return std::make_shared<InspectBackupUseCase>(sl.get<IBackupRepository>()); });
    sl.registerLazySingleton<RestoreBackupUseCase>(
        [] { return std::make_shared<RestoreBackupUseCase>(sl.get<IBackupRepository>()); });
    // One monitor for the process, over the daily and today's-refresh use cases and the shared
    // AuthCubit from the auth group.
    sl.registerLazySingleton<BackupMonitor>([] {
        return std::make_shared<BackupMonitor>(sl.get<RunDailyBackupUseCase>(), sl.get<RefreshTodayBackupUseCase>(),
                                               sl.get<AuthCubit>());
    });
    sl.registerFactory<GetLastBackupTimeCubit>(
        [] { return std::make_shared<GetLastBackupTimeCubit>(sl.get<GetLastBackupTimeUseCase>()); });
    sl.registerFactory<BackupNowCubit>([] { return std::make_shared<BackupNowCubit>(sl.get<BackupNowUseCase>()); });
    sl.registerFactory<InspectBackupCubit>(
        [] { return std::make_shared<InspectBackupCubit>(sl.get<InspectBackupUseCase>()); });
    sl.registerFactory<RestoreBackupCubit>(
        [] { return std::make_shared<RestoreBackupCubit>(sl.get<RestoreBackupUseCase>()); });
}

void _initAboutFeature()
{
    // Takes the same backup data source instance that the backup repository uses, since both come
    // from one lazy singleton.
    sl.registerLazySingleton<IAboutRepository>(
        [] { return std::make_shared<AboutRepository>(sl.get<AppDatabase>(), sl.get<IBackupLocalDataSource>()); });
    sl.registerLazySingleton<GetAboutInfoUseCase>(
        [] { return std::make_shared<GetAboutInfoUseCase>(sl.get<IAboutRepository>()); });
    sl.registerFactory<GetAboutInfoCubit>(
        [] { return std::make_shared<GetAboutInfoCubit>(sl.get<GetAboutInfoUseCase>()); });
}

} // namespace tarvola
