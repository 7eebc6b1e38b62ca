#pragma once

#include "features/authentication/domain/repositories/i_auth_repository.h"
#include "features/head_office/data/central_session.h"

#include <memory>

namespace tarvola::head_office {

// The head office's sign-in: the account is a PostgreSQL role of the central
// database, checked there (CentralSession::signIn); there are no local
// users, so no first-run setup and no accounts to manage. The signed-in user
// is the role's name with the role HeadOffice and no id. Synchronous: call
// from a worker thread.
class HeadOfficeAuthRepo final : public IAuthRepo {
public:
    explicit HeadOfficeAuthRepo(std::shared_ptr<CentralSession> session);

    Result<UserEntity> login(const QString &username, const QString &password) override;
    // Always true: the sign-in screen comes first, never the setup.
    Result<bool> hasUsers() override { return true; }
    Result<Unit> createLocalUser(const UserEntity &user) override;
    Result<QList<UserEntity>> getUsers() override;
    Result<UserEntity> getUserById(qint64 id) override;
    Result<Unit> updateUser(const UserEntity &user) override;
    Result<Unit> deleteUser(qint64 id) override;
    // Forgets the password and closes the connection.
    Result<Unit> logout() override;

private:
    std::shared_ptr<CentralSession> m_session;
};

} // namespace tarvola::head_office
