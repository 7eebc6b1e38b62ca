/*
 * Builds one authentication stack over a TestDatabase in the given directory: a local data source,
 * and a repository that combines it with a remote source. The remote source's ApiClient targets
 * remoteUrl, or LoopbackHttpServer::unreachableUrl() when remoteUrl is empty. The repository and
 * the ApiClient share the session preferences, and an AuthCubit sits on top of the repository.
 * Tests seed users straight into the database with addUser and check credentials through the
 * repository with canSignIn. They also take fresh user-management cubits built on the same
 * repository; the update and delete cubits ask this fixture's AuthCubit for the signed-in user.
 */
#pragma once

// A session over a real database file, with the remote login endpoint on an
// address where nothing listens (the station works offline).

#include "core/network/api_client.h"
#include "features/authentication/data/datasources/auth_local_data_source.h"
#include "features/authentication/data/datasources/auth_remote_data_source.h"
#include "features/authentication/data/repositories/auth_repository.h"
#include "features/authentication/domain/password_hash.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/authentication/presentation/state/user_cubits.h"
#include "support/http/loopback_http_server.h"
#include "support/test_environment.h"

#include <QDir>

namespace tarvola::testing {

struct AuthFixture {
    // `remoteUrl` empty: an address where nothing listens.
    explicit AuthFixture(const QString &directory, QUrl remoteUrl = {},
                         std::chrono::milliseconds timeout = ApiClient::kDefaultTimeout)
        : db(directory), preferences(std::make_shared<SessionPreferencesStore>()),
          local(std::make_shared<AuthLocalDataSource>(db.database, db.clock)),
          repo(std::make_shared<AuthRepo>(
              local,
              std::make_shared<AuthRemoteDataSourceImpl>(std::make_shared<ApiClient>(
                  remoteUrl.isEmpty() ? LoopbackHttpServer::unreachableUrl() : remoteUrl, preferences, timeout)),
              preferences)),
          auth(std::make_shared<AuthCubit>(repo))
    {
    }

    // Inserts the row directly into the database, skipping the repository, with the password
    // stored as hashPassword(password). An empty first or last name leaves that column unset
    // instead of writing an empty string. Returns the id from insertUser, which tests use to
    // reload the user later.
    qint64 addUser(const QString &username, const QString &password, const QString &role = QStringLiteral("operator"),
                   bool active = true, const QString &firstName = {}, const QString &lastName = {})
    {
        db::UsersCompanion row;
        row.username = username;
        row.passwordHash = hashPassword(password);
        row.role = role;
        row.isActive = active;
        if (!firstName.isEmpty()) {
            row.firstName = firstName;
        }
        if (!lastName.isEmpty()) {
            row.lastName = lastName;
        }
        return db.database->insertUser(row);
    }

    // Goes through the repository's login, so it reports true only when the stored hash, the
    // active flag and the username all let that login return a value.
    bool canSignIn(const QString &username, const QString &password)
    {
        return repo->login(username, password).has_value();
    }

    std::shared_ptr<GetUsersCubit> getUsers()
    {
        return std::make_shared<GetUsersCubit>(std::make_shared<GetUsersUseCase>(repo));
    }
    std::shared_ptr<CreateUserCubit> createUser()
    {
        return std::make_shared<CreateUserCubit>(std::make_shared<CreateLocalUserUseCase>(repo));
    }
    std::shared_ptr<UpdateUserCubit> updateUser()
    {
        // The cubit receives signedInUser(), so it can compare the edited user with whoever the
        // fixture's AuthCubit reports as signed in at call time.
        return std::make_shared<UpdateUserCubit>(std::make_shared<UpdateUserUseCase>(repo), signedInUser());
    }
    std::shared_ptr<DeleteUserCubit> deleteUser()
    {
        return std::make_shared<DeleteUserCubit>(std::make_shared<DeleteUserUseCase>(repo), signedInUser());
    }

    SignedInUserQuery signedInUser() const
    {
        // The lambda captures its own copy of the shared_ptr, so the AuthCubit outlives the
        // fixture member if a cubit still holds the query. Each call reads the current signed-in
        // user rather than a snapshot.
        return [auth = auth]() -> std::optional<UserEntity> { return auth->signedInUser(); };
    }

    // The constructor's initialisers run in this declaration order. local reads db, and repo reads
    // local and preferences, so reordering these fields would hand unconstructed members to those
    // constructors.
    TestDatabase db;
    std::shared_ptr<SessionPreferencesStore> preferences;
    std::shared_ptr<AuthLocalDataSource> local;
    std::shared_ptr<AuthRepo> repo;
    std::shared_ptr<AuthCubit> auth;
};

} // namespace tarvola::testing
