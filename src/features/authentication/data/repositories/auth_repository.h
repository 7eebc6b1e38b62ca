#pragma once

#include "core/platform/preferences_store.h"
#include "features/authentication/data/datasources/auth_remote_data_source.h"
#include "features/authentication/data/datasources/i_auth_local_data_source.h"
#include "features/authentication/domain/repositories/i_auth_repository.h"

#include <memory>

namespace tarvola {

class AuthRepo final : public IAuthRepo {
public:
    static QString unknownUserMessage();
    static QString wrongCredentialsMessage();

    AuthRepo(std::shared_ptr<IAuthLocalDataSource> local, std::shared_ptr<AuthRemoteDataSource> remote,
             std::shared_ptr<PreferencesStore> preferences);

    // 1. the local user by exact name (a storage error ends the sign-in
    //    with an InternalFailure, code 400);
    // 2. a disabled local account is refused at once, without a remote try;
    // 3. the remote login: on a well-formed answer the token is stored and
    //    the local row created or refreshed with the password's hash, the
    //    server's names, role and company (the local role is kept when the
    //    server's would leave no enabled administrator); any error there
    //    falls through;
    // 4. the local hash check ("admin" stored as operator is promoted).
    // A right password signs in even when the time of the sign-in (or the
    // promotion) cannot be written, a full disk for instance: that failure
    // is only written to the diagnostic output.
    Result<UserEntity> login(const QString &username, const QString &password) override;
    Result<bool> hasUsers() override;
    Result<Unit> createLocalUser(const UserEntity &user) override;
    Result<QList<UserEntity>> getUsers() override;
    Result<UserEntity> getUserById(qint64 id) override;
    Result<Unit> updateUser(const UserEntity &user) override;
    Result<Unit> deleteUser(qint64 id) override;
    Result<Unit> logout() override;

private:
    std::optional<UserEntity> _remoteLogin(const QString &username, const QString &password,
                                           const std::optional<UserEntity> &local, const QString &hash);
    Result<UserEntity> _localCheck(const std::optional<UserEntity> &local, const QString &hash);
    void _recordSignIn(qint64 id);

    std::shared_ptr<IAuthLocalDataSource> m_local;
    std::shared_ptr<AuthRemoteDataSource> m_remote;
    std::shared_ptr<PreferencesStore> m_preferences;
};

} // namespace tarvola
