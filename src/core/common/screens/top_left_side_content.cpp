/*
 * Lays out the menu pane's heading: one label with the application name, named sideTitleLabel so
 * style sheets and tests can pick it out.
 */
#include "core/common/screens/top_left_side_content.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarvola {

TopLeftSideContent::TopLeftSideContent(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 28, 16, 28);
    auto *title = new QLabel(QStringLiteral("Tarvola"), this);
    title->setObjectName(QStringLiteral("sideTitleLabel"));
    layout->addWidget(title);
}

} // namespace tarvola
