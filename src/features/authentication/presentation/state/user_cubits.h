#pragma once

#include "core/utils/operation_cubit.h"
#include "features/authentication/domain/usecases/create_local_user_usecase.h"
#include "features/authentication/domain/usecases/delete_user_usecase.h"
#include "features/authentication/domain/usecases/get_users_usecase.h"
#include "features/authentication/domain/usecases/update_user_usecase.h"

#include <QList>

namespace tarvola {

// The state holders of operators management. Each is made new for the tab
// that uses it and compares its states by value.

struct GetUsersTag {};
using GetUsersCubit = OperationCubit<GetUsersTag, QList<UserEntity>, Unit, GetUsersUseCase>;
using GetUsersInitial = GetUsersCubit::Initial;
using GetUsersLoading = GetUsersCubit::Loading;
using GetUsersSuccess = GetUsersCubit::Success;
using GetUsersFailure = GetUsersCubit::Failed;

struct CreateUserTag {};
class CreateUserCubit : public OperationCubit<CreateUserTag, Unit, UserEntity, CreateLocalUserUseCase> {
public:
    using OperationCubit::OperationCubit;
    // `user.passwordHash` carries the clear password; it is stored hashed.
    void createLocalOperator(const UserEntity &user) { call(user); }
};
using CreateUserInitial = CreateUserCubit::Initial;
using CreateUserLoading = CreateUserCubit::Loading;
using CreateUserSuccess = CreateUserCubit::Success;
using CreateUserFailed = CreateUserCubit::Failed;

struct UpdateUserTag {};
class UpdateUserCubit : public OperationCubit<UpdateUserTag, Unit, UserEntity, UpdateUserUseCase> {
public:
    using OperationCubit::OperationCubit;
    // Stores the same record with its active flag inverted.
    void toggleActivation(const UserEntity &user)
    {
        UserEntity toggled = user;
        toggled.isActive = !user.isActive;
        call(toggled);
    }
};
using UpdateUserInitial = UpdateUserCubit::Initial;
using UpdateUserLoading = UpdateUserCubit::Loading;
using UpdateUserSuccess = UpdateUserCubit::Success;
using UpdateUserFailed = UpdateUserCubit::Failed;

struct DeleteUserTag {};
using DeleteUserCubit = OperationCubit<DeleteUserTag, Unit, qint64, DeleteUserUseCase>;
using DeleteUserInitial = DeleteUserCubit::Initial;
using DeleteUserLoading = DeleteUserCubit::Loading;
using DeleteUserSuccess = DeleteUserCubit::Success;
using DeleteUserFailed = DeleteUserCubit::Failed;

} // namespace tarvola
