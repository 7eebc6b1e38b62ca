#pragma once

#include <QString>

#include <optional>

namespace tarvola {

// The three roles of a station's users, in this order, and the head
// office's (signed in against the central database, never stored in a
// station's file). What a role may reach is decided by the main menu; in the
// data, an operator is restricted to their own weighings.
enum class UserRole { Operator, Admin, SuperAdmin, HeadOffice };

struct UserRoleExtension {
    // Never fails: no text, or a text that reads as no role, gives Operator.
    // The text is trimmed and lower-cased first; "administrateur" reads as
    // Admin and "superadmin" as SuperAdmin. No text reads as HeadOffice.
    static UserRole fromString(const std::optional<QString> &text);
    // The text stored in the `role` column: "operator", "admin", "super_admin".
    static QString storedText(UserRole role);
    // The label shown to users: "Opérateur", "Administrateur", "Super Admin",
    // "Siège".
    static QString label(UserRole role);
};

} // namespace tarvola
