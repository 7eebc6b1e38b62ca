/*
 * Stacks the title, the role's menu and the leaf decoration in a column 260 px wide, painting a
 * vertical gradient from primary to primaryLight behind them.
 */
#include "core/common/screens/left_side.h"

#include "core/common/screens/bottom_left_side_content.h"
#include "core/common/screens/main_left_side_content.h"
#include "core/common/screens/top_left_side_content.h"
#include "core/common/widgets/app_theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace tarvola {

LeftSide::LeftSide(std::optional<UserRole> role, AppMenuCubit *menuCubit, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("leftSide"));
    setFixedWidth(260);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new TopLeftSideContent(this));
    m_menu = new MainLeftSideContent(role, menuCubit, this);
    // Stretch factor 1 gives the menu all the height the title and the 180 px decoration leave
    // over.
    layout->addWidget(m_menu, 1);
    layout->addWidget(new BottomLeftSideContent(this));
}

void LeftSide::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0, AppTheme::primary);
    gradient.setColorAt(1, AppTheme::primaryLight);
    painter.fillRect(rect(), gradient);
}

} // namespace tarvola
