#pragma once

#include "features/authentication/domain/entities/user_entity.h"

#include <QList>

#include <optional>

namespace tarvola {

// The `users` table. Every operation blocks on the database thread (call it
// from a worker) and raises LocalStorageException on any error: the error's
// own text with status 500, or 400 for a record without id on update.
class IAuthLocalDataSource {
public:
    virtual ~IAuthLocalDataSource() = default;

    virtual bool hasUsers() = 0;
    // In the order the query returns them; no sorting.
    virtual QList<UserEntity> getUsers() = 0;
    // Exact, case-sensitive comparison; no trimming.
    virtual std::optional<UserEntity> getUserByUsername(const QString &username) = 0;
    virtual std::optional<UserEntity> getUserById(qint64 id) = 0;
    // `passwordHash` is stored as given (the empty text when absent).
    virtual void createUser(const UserEntity &user) = 0;
    // Refused (409) when it would leave no enabled administrator while one
    // existed (see LastAdministratorError).
    virtual void updateUser(const UserEntity &user) = 0;
    // Sets `last_login` to now; a missing row is left alone.
    virtual void updateLastLogin(qint64 id) = 0;
    // Deletes the row when no weighing names the user and it is not the last
    // enabled administrator, in one transaction; raises LocalStorageException
    // (409) with a French explanation otherwise.
    virtual void deleteUser(qint64 id) = 0;
};

} // namespace tarvola
