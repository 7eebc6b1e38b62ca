#include "core/common/widgets/app_theme.h"

#include <QApplication>
#include <QFile>
#include <QPalette>

namespace tarvola {

void AppTheme::apply(QApplication &application)
{
    QPalette palette = application.palette();
    palette.setColor(QPalette::Window, white);
    palette.setColor(QPalette::Base, white);
    palette.setColor(QPalette::Button, white);
    palette.setColor(QPalette::Highlight, primary);
    palette.setColor(QPalette::HighlightedText, white);
    palette.setColor(QPalette::Link, primary);
    application.setPalette(palette);

    QFile styleSheet(QStringLiteral(":/theme/theme.qss"));
    if (styleSheet.open(QIODevice::ReadOnly)) {
        application.setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
    }
}

} // namespace tarvola
