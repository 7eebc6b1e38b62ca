/*
 * Publishes AppMenuChanging, then AppMenuChanged with the item; a std::exception thrown while
 * publishing the change is logged, and AppMenuError is published after it.
 */
#include "core/common/app_menu_state/app_menu_cubit.h"

#include <QDebug>

namespace tarvola {

void AppMenuCubit::changeAppMenu(const AppMenuItem &item)
{
    publish(AppMenuChanging{});
    try {
        publish(AppMenuChanged{item});
    } catch (const std::exception &error) {
        qWarning().noquote() << "Changement de menu impossible:" << error.what();
        publish(AppMenuError{});
    }
}

} // namespace tarvola
