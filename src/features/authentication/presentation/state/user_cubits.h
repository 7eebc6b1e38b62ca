#pragma once

#include "core/utils/operation_cubit.h"
#include "features/authentication/domain/own_account_rules.h"
#include "features/authentication/domain/usecases/create_local_user_use_case.h"
#include "features/authentication/domain/usecases/delete_user_use_case.h"
#include "features/authentication/domain/usecases/get_users_use_case.h"
#include "features/authentication/domain/usecases/update_user_use_case.h"

#include <QList>

#include <functional>
#include <optional>

namespace tarvola {

// The state holders of operators management. Each is made new for the tab
// that uses it and compares its states by value.

struct GetUsersTag {};
using GetUsersCubit = OperationCubit<GetUsersTag, QList<UserEntity>, Unit, GetUsersUseCase>;
using GetUsersLoading = GetUsersCubit::Loading;
using GetUsersSuccess = GetUsersCubit::Success;

struct CreateUserTag {};
class CreateUserCubit : public OperationCubit<CreateUserTag, Unit, UserEntity, CreateLocalUserUseCase> {
public:
    using OperationCubit::OperationCubit;
    // `user.passwordHash` carries the clear password; it is stored hashed.
    void createLocalOperator(const UserEntity &user) { call(user); }
};
using CreateUserLoading = CreateUserCubit::Loading;
using CreateUserSuccess = CreateUserCubit::Success;
using CreateUserFailed = CreateUserCubit::Failed;

// Who is signed in, asked at each change (on the UI thread) so that a user
// cannot lower, disable or delete their own account (see own_account_rules.h).
using SignedInUserQuery = std::function<std::optional<UserEntity>()>;

struct UpdateUserTag {};
class UpdateUserCubit : public OperationCubit<UpdateUserTag, Unit, UserEntity, UpdateUserUseCase> {
public:
    UpdateUserCubit(std::shared_ptr<UpdateUserUseCase> useCase, SignedInUserQuery signedInUser,
                    QObject *parent = nullptr)
        : OperationCubit(std::move(useCase), parent), m_signedInUser(std::move(signedInUser))
    {
    }
    // Stores `user`, unless it lowers the signed-in user's own role or
    // disables their own account: then Loading and Failed with the refusal.
    void call(const UserEntity &user)
    {
        if (auto refusal = ownAccountChangeRefusal(m_signedInUser(), user)) {
            publish(Loading{});
            publish(Failed{*refusal});
            return;
        }
        OperationCubit::call(user);
    }
    // Stores the same record with its active flag inverted.
    void toggleActivation(const UserEntity &user)
    {
        UserEntity toggled = user;
        toggled.isActive = !user.isActive;
        call(toggled);
    }

private:
    SignedInUserQuery m_signedInUser;
};
using UpdateUserLoading = UpdateUserCubit::Loading;
using UpdateUserSuccess = UpdateUserCubit::Success;
using UpdateUserFailed = UpdateUserCubit::Failed;

struct DeleteUserTag {};
class DeleteUserCubit : public OperationCubit<DeleteUserTag, Unit, qint64, DeleteUserUseCase> {
public:
    DeleteUserCubit(std::shared_ptr<DeleteUserUseCase> useCase, SignedInUserQuery signedInUser,
                    QObject *parent = nullptr)
        : OperationCubit(std::move(useCase), parent), m_signedInUser(std::move(signedInUser))
    {
    }
    // Deletes the account `id`, unless it is the signed-in user's own.
    void call(qint64 id)
    {
        if (auto refusal = ownAccountDeletionRefusal(m_signedInUser(), id)) {
            publish(Loading{});
            publish(Failed{*refusal});
            return;
        }
        OperationCubit::call(id);
    }

private:
    SignedInUserQuery m_signedInUser;
};
using DeleteUserLoading = DeleteUserCubit::Loading;
using DeleteUserSuccess = DeleteUserCubit::Success;
using DeleteUserFailed = DeleteUserCubit::Failed;

} // namespace tarvola
