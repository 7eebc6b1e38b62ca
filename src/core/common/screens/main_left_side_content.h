#pragma once

#include "core/common/app_menu_state/app_menu_item.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace tarvola {

class AppMenuCubit;

// The menu entries allowed to the signed-in user's role, one line each, the
// selected one marked. Created with the role (none: nobody signed in, no
// entry); when the list is not empty it selects its first entry at once.
// Clicking an entry selects it (again, when it already is). Before moving to
// another entry it asks the leave guard, which may keep the current one.
class MainLeftSideContent : public QWidget {
    Q_OBJECT
public:
    MainLeftSideContent(std::optional<UserRole> role, AppMenuCubit *menuCubit, QWidget *parent = nullptr);

    // Derives the entries again from `role`; the selected index is kept.
    void setRole(std::optional<UserRole> role);

    // Asked before another entry is selected; false keeps the current entry.
    void setLeaveGuard(std::function<bool()> mayLeave) { m_mayLeave = std::move(mayLeave); }

private:
    void _rebuild();
    void _restyle();
    void _select(const AppMenuItem &item);

    AppMenuCubit *m_menuCubit;
    QList<AppMenuItem> m_menuItems;
    int m_selectedIndex = 0;
    std::function<bool()> m_mayLeave;
    QVBoxLayout *m_entries;
    QList<QPushButton *> m_buttons;
};

} // namespace tarvola
