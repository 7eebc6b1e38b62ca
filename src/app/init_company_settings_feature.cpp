/*
 * Wires the company settings chain into `sl`: a local data source over AppDatabase and Clock, one
 * repository over it, a read and an update use case over that repository, and a state holder over
 * each use case. All but the two holders are lazy singletons shared by every caller; the holders
 * are factories, so each screen that resolves one gets its own.
 */
#include "app/init_dependencies.h"

#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "features/company_settings/data/datasources/company_settings_local_data_source.h"
#include "features/company_settings/data/repositories/company_settings_repository.h"
#include "features/company_settings/presentation/state/company_settings_cubits.h"

namespace tarvola {

void _initCompanySettingsFeature()
{
    sl.registerLazySingleton<ICompanySettingsLocalDataSource>(
        [] { return std::make_shared<CompanySettingsLocalDataSource>(sl.get<AppDatabase>(), sl.get<Clock>()); });
    sl.registerLazySingleton<ICompanySettingsRepository>(
        [] { return std::make_shared<CompanySettingsRepository>(sl.get<ICompanySettingsLocalDataSource>()); });

    sl.registerLazySingleton<GetCompanySettingsUseCase>(
        [] { return std::make_shared<GetCompanySettingsUseCase>(sl.get<ICompanySettingsRepository>()); });
    sl.registerLazySingleton<UpdateCompanySettingsUseCase>(
        [] { return std::make_shared<UpdateCompanySettingsUseCase>(sl.get<ICompanySettingsRepository>()); });

    // New at each resolution, over the shared use case.
    sl.registerFactory<GetCompanySettingsCubit>(
        [] { return std::make_shared<GetCompanySettingsCubit>(sl.get<GetCompanySettingsUseCase>()); });
    sl.registerFactory<UpdateCompanySettingsCubit>(
        [] { return std::make_shared<UpdateCompanySettingsCubit>(sl.get<UpdateCompanySettingsUseCase>()); });
}

} // namespace tarvola
