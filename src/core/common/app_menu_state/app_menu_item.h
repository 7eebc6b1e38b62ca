#pragma once

#include "features/authentication/domain/entities/user_role.h"

#include <QList>
#include <QString>

namespace tarvola {

// The symbol drawn before a menu entry's title.
enum class AppMenuIcon { Home, Scale, People, LineChart, Settings, Information };

// One entry of the main menu, compared by value. `index` is the entry's
// identity and also selects its content (the main screen's content factory
// builds the screen of each index).
struct AppMenuItem {
    AppMenuIcon icon = AppMenuIcon::Home;
    QString title;
    int index = 0;
    QList<UserRole> roles;

    bool operator==(const AppMenuItem &) const = default;
};

// Indexes of the fixed entries.
namespace AppMenuIndex {
inline constexpr int Home = 0;
inline constexpr int Weighing = 1;
inline constexpr int Clients = 2;
inline constexpr int Statistics = 3;
inline constexpr int Settings = 4;
inline constexpr int About = 5;
} // namespace AppMenuIndex

// The fixed list of entries, in menu order.
const QList<AppMenuItem> &appMenuItems();

// The entries whose roles contain `role`, in menu order. This is the gate
// of what each role may reach: "Clients" and "Paramétrages" (which holds the
// management of accounts) are for administrators only.
QList<AppMenuItem> getMenuItemsForRole(UserRole role);

} // namespace tarvola
