#pragma once

#include "core/common/app_menu_state/app_menu_item.h"

#include <QColor>
#include <QIcon>

namespace tarvola {

// The symbol of a menu entry, drawn in code in `color`.
QIcon menuIcon(AppMenuIcon kind, const QColor &color);

} // namespace tarvola
