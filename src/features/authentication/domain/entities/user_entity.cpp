/*
 * Builds modified copies of a user and the name shown for it.
 */
#include "features/authentication/domain/entities/user_entity.h"

namespace tarvola {

UserEntity UserEntity::copyWith(const UserEntityChanges &changes) const
{
    UserEntity copy = *this;
    // An engaged change replaces the value, so a field can be changed but never cleared back to
    // absent through a copy.
    if (changes.firstName) {
        copy.firstName = changes.firstName;
    }
    if (changes.lastName) {
        copy.lastName = changes.lastName;
    }
    if (changes.username) {
        copy.username = *changes.username;
    }
    if (changes.passwordHash) {
        copy.passwordHash = changes.passwordHash;
    }
    if (changes.role) {
        copy.role = *changes.role;
    }
    if (changes.isActive) {
        copy.isActive = *changes.isActive;
    }
    if (changes.companyId) {
        copy.companyId = changes.companyId;
    }
    return copy;
}

QString UserEntity::displayName() const
{
    // Example: firstName "Ana" with no lastName gives "Ana " with a trailing space.
    return firstName.value_or(QString()) + QLatin1Char(' ') + lastName.value_or(QString());
}

} // namespace tarvola
