#pragma once

#include "core/errors/result.h"
#include "features/authentication/domain/entities/user_entity.h"

#include <QList>

namespace tarvola {

// Users and the sign-in sequence. Every operation is synchronous and may
// block on the database and the remote server: call it from a worker thread.
// Failures are values; nothing is raised past this interface.
class IAuthRepo {
public:
    virtual ~IAuthRepo() = default;

    // Remote attempt first, then the local password check.
    virtual Result<UserEntity> login(const QString &username, const QString &password) = 0;
    virtual Result<bool> hasUsers() = 0;
    // `user.passwordHash` carries the clear password; it is stored hashed.
    virtual Result<Unit> createLocalUser(const UserEntity &user) = 0;
    virtual Result<QList<UserEntity>> getUsers() = 0;
    virtual Result<UserEntity> getUserById(qint64 id) = 0;
    // Stored as given: `passwordHash` must already be a hash.
    virtual Result<Unit> updateUser(const UserEntity &user) = 0;
    // Removes an account that no weighing names; refused otherwise.
    virtual Result<Unit> deleteUser(qint64 id) = 0;
    // Always succeeds; forgets the remote access token.
    virtual Result<Unit> logout() = 0;
};

} // namespace tarvola
