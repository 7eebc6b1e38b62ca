/*
 * Keeps the menu entries in a function-local static list built on the first call, and filters them
 * by role while keeping menu order.
 */
#include "core/common/app_menu_state/app_menu_item.h"

#include "core/constants/glossary.h"

namespace tarvola {

const QList<AppMenuItem> &appMenuItems()
{
    static const QList<UserRole> everyone{UserRole::Operator, UserRole::Admin, UserRole::SuperAdmin};
    static const QList<UserRole> administrators{UserRole::Admin, UserRole::SuperAdmin};
    // The head office reads every station's weighings; it weighs nothing and
    // keeps no station's settings.
    static const QList<UserRole> readers{UserRole::Operator, UserRole::Admin, UserRole::SuperAdmin,
                                         UserRole::HeadOffice};
    // HeadOffice is listed only in `readers`, so that role reaches just "Accueil" and
    // "Statistiques".
    static const QList<AppMenuItem> items{
        {AppMenuIcon::Home, QStringLiteral("Accueil"), AppMenuIndex::Home, readers},
        {AppMenuIcon::Scale, QStringLiteral("Effectuer pesée"), AppMenuIndex::Weighing, everyone},
        {AppMenuIcon::People, glossary::clients(), AppMenuIndex::Clients, administrators},
        {AppMenuIcon::LineChart, QStringLiteral("Statistiques"), AppMenuIndex::Statistics, readers},
        {AppMenuIcon::Settings, QStringLiteral("Paramétrages"), AppMenuIndex::Settings, administrators},
        {AppMenuIcon::Information, QStringLiteral("À propos"), AppMenuIndex::About, everyone},
    };
    return items;
}

// Example: Operator is in `everyone` and `readers`, so it gets Accueil, Effectuer pesée,
// Statistiques and À propos, in that order; a role found in no list gets an empty menu.
QList<AppMenuItem> getMenuItemsForRole(UserRole role)
{
    QList<AppMenuItem> allowed;
    for (const AppMenuItem &item : appMenuItems()) {
        if (item.roles.contains(role)) {
            allowed.append(item);
        }
    }
    return allowed;
}

} // namespace tarvola
