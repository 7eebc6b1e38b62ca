/*
 * Converts roles to and from their stored text and gives their French labels.
 */
#include "features/authentication/domain/entities/user_role.h"

namespace tarvola {

UserRole UserRoleExtension::fromString(const std::optional<QString> &text)
{
    if (!text) {
        return UserRole::Operator;
    }
    // Example: " Administrateur " becomes "administrateur", which reads as Admin.
    const QString value = text->trimmed().toLower();
    if (value == QStringLiteral("operator") || value == QStringLiteral("opérateur")) {
        return UserRole::Operator;
    }
    if (value == QStringLiteral("admin") || value == QStringLiteral("administrateur")) {
        return UserRole::Admin;
    }
    if (value == QStringLiteral("super_admin") || value == QStringLiteral("superadmin")) {
        return UserRole::SuperAdmin;
    }
    // Any other text, including "head_office", reads as Operator.
    return UserRole::Operator;
}

QString UserRoleExtension::storedText(UserRole role)
{
    switch (role) {
    case UserRole::Operator:
        return QStringLiteral("operator");
    case UserRole::Admin:
        return QStringLiteral("admin");
    case UserRole::SuperAdmin:
        return QStringLiteral("super_admin");
    // HeadOffice has a stored text of its own, but fromString does not read it back.
    case UserRole::HeadOffice:
        return QStringLiteral("head_office");
    }
    // Reached only for a value outside the four enumerators.
    return QStringLiteral("operator");
}

QString UserRoleExtension::label(UserRole role)
{
    switch (role) {
    case UserRole::Operator:
        return QStringLiteral("Opérateur");
    case UserRole::Admin:
        return QStringLiteral("Administrateur");
    case UserRole::SuperAdmin:
        return QStringLiteral("Super Admin");
    case UserRole::HeadOffice:
        return QStringLiteral("Siège");
    }
    return QStringLiteral("Opérateur");
}

} // namespace tarvola
