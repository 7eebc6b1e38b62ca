#include "core/common/widgets/app_theme.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyle>
#include <QWidget>

// The resources are compiled into the static GUI library, whose
// registration object the linker drops unless something refers to it:
// registered here, before the first read. Q_INIT_RESOURCE must be used
// outside any namespace.
static void registerThemeResources()
{
    Q_INIT_RESOURCE(resources);
}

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

    const QString sheet = styleSheet();
    if (!sheet.isEmpty()) {
        application.setStyleSheet(sheet);
    }
}

QString AppTheme::styleSheet()
{
    registerThemeResources();
    QFile file(QStringLiteral(":/theme/theme.qss"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return AppColours::fill(QString::fromUtf8(file.readAll()));
}

void AppTheme::setStyleProperty(QWidget *widget, const char *name, const QVariant &value)
{
    if (widget->property(name) == value) {
        return;
    }
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace tarvola
