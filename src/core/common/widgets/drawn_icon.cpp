/*
 * Renders a caller's drawing into a transparent pixmap; drawnIcon wraps the 32 px case.
 */
#include "core/common/widgets/drawn_icon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPen>

namespace tarvola {

QPixmap drawnPixmap(const QColor &color, int size, const IconDrawing &draw, qreal penWidth)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // Without an application object the ratio is 1. At size 48 and ratio 2 the buffer is 96×96
    // physical pixels shown as 48, and the scale of 1.5 maps the 32 units onto 48.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);
    painter.setPen(QPen(color, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    draw(painter);
    return pixmap;
}

QIcon drawnIcon(const QColor &color, const IconDrawing &draw, qreal penWidth)
{
    return QIcon(drawnPixmap(color, 32, draw, penWidth));
}

} // namespace tarvola
