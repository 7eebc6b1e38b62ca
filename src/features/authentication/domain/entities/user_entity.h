#pragma once

#include "features/authentication/domain/entities/user_role.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>

namespace tarvola {

// The replaceable fields of a UserEntity copy; an empty optional keeps the
// record's own value.
struct UserEntityChanges {
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> username;
    std::optional<QString> passwordHash;
    std::optional<UserRole> role;
    std::optional<bool> isActive;
    std::optional<qint64> companyId;
};

// A user account, compared by value over every field.
//
// `passwordHash` holds the password hash of a stored user. On the way into
// user creation it carries the clear password instead, which the repository
// replaces by its hash before anything is stored.
struct UserEntity {
    std::optional<qint64> id;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    QString username;
    std::optional<QString> passwordHash;
    UserRole role = UserRole::Operator;
    bool isActive = true;
    std::optional<qint64> companyId;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> lastLogin;

    // `id`, `createdAt` and `lastLogin` are always kept.
    UserEntity copyWith(const UserEntityChanges &changes) const;

    // firstName, a space, lastName (absent parts as empty text).
    QString displayName() const;

    bool operator==(const UserEntity &) const = default;
};

} // namespace tarvola

Q_DECLARE_METATYPE(tarvola::UserEntity)
