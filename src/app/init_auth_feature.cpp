/*
 * Wires the sign-in and user-account chain into `sl`. A local data source over the database and
 * clock and a remote one over ApiClient feed a single AuthRepo, which also gets the preferences
 * store, and four user use cases wrap that repository. The data sources, the repository, the
 * session holder and the use cases are lazy singletons, built at first resolution and then shared.
 * The account-screen holders are factories, built new each time. Each lambda resolves its own
 * dependencies only when it runs, so registering builds nothing.
 */
#include "app/init_dependencies.h"

#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "core/network/api_client.h"
#include "core/platform/clock.h"
#include "core/platform/preferences_store.h"
#include "features/authentication/data/datasources/auth_local_data_source.h"
#include "features/authentication/data/datasources/auth_remote_data_source.h"
#include "features/authentication/data/repositories/auth_repository.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/authentication/presentation/state/user_cubits.h"

namespace tarvola {

// Users, sign-in and operators management. AuthCubit is shared by the whole
// main window; the operators' state holders are made new for each tab.
void _initAuthFeature()
{
    sl.registerLazySingleton<IAuthLocalDataSource>(
        [] { return std::make_shared<AuthLocalDataSource>(sl.get<AppDatabase>(), sl.get<Clock>()); });
    sl.registerLazySingleton<AuthRemoteDataSource>(
        [] { return std::make_shared<AuthRemoteDataSourceImpl>(sl.get<ApiClient>()); });
    // Both data sources meet here, so AuthCubit and all four use cases work on this one repository
    // instance.
    sl.registerLazySingleton<IAuthRepo>([] {
        return std::make_shared<AuthRepo>(sl.get<IAuthLocalDataSource>(), sl.get<AuthRemoteDataSource>(),
                                          sl.get<PreferencesStore>());
    });
    sl.registerLazySingleton<AuthCubit>([] { return std::make_shared<AuthCubit>(sl.get<IAuthRepo>()); });
    sl.registerLazySingleton<CreateLocalUserUseCase>(
        [] { return std::make_shared<CreateLocalUserUseCase>(sl.get<IAuthRepo>()); });
    sl.registerLazySingleton<GetUsersUseCase>([] { return std::make_shared<GetUsersUseCase>(sl.get<IAuthRepo>()); });
    sl.registerLazySingleton<UpdateUserUseCase>(
        [] { return std::make_shared<UpdateUserUseCase>(sl.get<IAuthRepo>()); });
    sl.registerLazySingleton<DeleteUserUseCase>(
        [] { return std::make_shared<DeleteUserUseCase>(sl.get<IAuthRepo>()); });
    sl.registerFactory<CreateUserCubit>(
        [] { return std::make_shared<CreateUserCubit>(sl.get<CreateLocalUserUseCase>()); });
    sl.registerFactory<GetUsersCubit>([] { return std::make_shared<GetUsersCubit>(sl.get<GetUsersUseCase>()); });
    // The accounts screen may not lower, disable or delete the signed-in
    // user's own account: both holders ask the session who that is.
    const auto signedInUser = [] {
        // Each call of signedInUser resolves AuthCubit and returns a getter that asks it again on
        // every call, so an update or delete holder reads whoever is signed in when it checks, not
        // who was signed in when it was built.
        return [auth = sl.get<AuthCubit>()]() -> std::optional<UserEntity> { return auth->signedInUser(); };
    };
    sl.registerFactory<UpdateUserCubit>(
        [signedInUser] { return std::make_shared<UpdateUserCubit>(sl.get<UpdateUserUseCase>(), signedInUser()); });
    sl.registerFactory<DeleteUserCubit>(
        [signedInUser] { return std::make_shared<DeleteUserCubit>(sl.get<DeleteUserUseCase>(), signedInUser()); });
}

} // namespace tarvola
