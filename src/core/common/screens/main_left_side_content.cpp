/*
 * Shows one button per menu entry allowed to the role and tracks the selected index in both
 * directions with AppMenuCubit. A click goes through the leave guard and then publishes
 * changeAppMenu; an AppMenuChanged published elsewhere only moves the marking. _rebuild recreates
 * the buttons from m_menuItems, and _restyle recolours them.
 */
#include "core/common/screens/main_left_side_content.h"

#include "core/common/app_menu_state/app_menu_cubit.h"
#include "core/common/screens/menu_icons.h"
#include "core/common/widgets/app_theme.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace tarvola {

MainLeftSideContent::MainLeftSideContent(std::optional<UserRole> role, AppMenuCubit *menuCubit, QWidget *parent)
    : QWidget(parent), m_menuCubit(menuCubit)
{
    setObjectName(QStringLiteral("mainLeftSideContent"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 0, 0);
    m_entries = new QVBoxLayout;
    m_entries->setSpacing(6);
    layout->addLayout(m_entries);
    layout->addStretch();

    // Without a role the list is empty, so no button is made and nothing is selected.
    m_menuItems = role ? getMenuItemsForRole(*role) : QList<AppMenuItem>();
    _rebuild();
    // A screen may select another entry too (the home screen's quick
    // actions): the marking follows the menu state.
    m_menuCubit->listen(this, [this](const AppMenuState &state) {
        const auto *changed = std::get_if<AppMenuChanged>(&state);
        // A change to the index already marked is ignored, so this widget's own _select
        // publication does not restyle a second time.
        if (changed && changed->item.index != m_selectedIndex) {
            m_selectedIndex = changed->item.index;
            _restyle();
        }
    });
    // Published through the cubit directly, without the leave guard. For example, Home has index
    // 0, which equals the initial m_selectedIndex, so _rebuild has already marked it.
    if (!m_menuItems.isEmpty()) {
        m_menuCubit->changeAppMenu(m_menuItems.first());
    }
}

void MainLeftSideContent::setRole(std::optional<UserRole> role)
{
    m_menuItems = role ? getMenuItemsForRole(*role) : QList<AppMenuItem>();
    _rebuild();
}

void MainLeftSideContent::_select(const AppMenuItem &item)
{
    // The guard is asked only when moving to a different index; clicking the current entry always
    // publishes it again.
    if (item.index != m_selectedIndex && m_mayLeave && !m_mayLeave()) {
        return;
    }
    m_selectedIndex = item.index;
    _restyle();
    m_menuCubit->changeAppMenu(item);
}

void MainLeftSideContent::_rebuild()
{
    // Never called from an entry's own click, so the old entries can go now.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (const AppMenuItem &item : std::as_const(m_menuItems)) {
        auto *button = new QPushButton(item.title, this);
        button->setObjectName(QStringLiteral("menuEntry%1").arg(item.index));
        button->setProperty("variant", QStringLiteral("menuEntry"));
        button->setAccessibleName(item.title);
        button->setIconSize(QSize(22, 22));
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedHeight(48);
        // Enter opens the focused entry, as Space does.
        button->setAutoDefault(true);
        connect(button, &QPushButton::clicked, this, [this, item] { _select(item); });
        m_entries->addWidget(button);
        button->show();
        m_buttons.append(button);
    }
    _restyle();
}

void MainLeftSideContent::_restyle()
{
    // Relies on m_buttons and m_menuItems having the same length and order, which _rebuild sets up
    // together.
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        const AppMenuItem &item = m_menuItems.at(i);
        const bool selected = item.index == m_selectedIndex;
        QPushButton *button = m_buttons.at(i);
        // The selected entry's icon is drawn in the primary colour, and the others in white.
        button->setIcon(menuIcon(item.icon, selected ? AppTheme::primary : QColor(Qt::white)));
        AppTheme::setStyleProperty(button, "selected", selected);
    }
}

} // namespace tarvola
