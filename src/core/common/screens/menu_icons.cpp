/*
 * Draws the menu entries' symbols as line art. menuIcon hands drawnIcon the colour and a callback
 * that strokes one shape per AppMenuIcon kind, using whatever pen and brush drawnIcon has set up;
 * every point stays between 3 and 31.
 */
#include "core/common/screens/menu_icons.h"

#include "core/common/widgets/drawn_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tarvola {

QIcon menuIcon(AppMenuIcon kind, const QColor &color)
{
    // The kind is captured by value, so the callback stays valid even when it runs after menuIcon
    // has returned.
    return drawnIcon(color, [kind](QPainter &painter) {
        switch (kind) {
        case AppMenuIcon::Home:
            painter.drawPolyline(QPolygonF({QPointF(4, 16), QPointF(16, 5), QPointF(28, 16)}));
            painter.drawPolyline(QPolygonF({QPointF(8, 13), QPointF(8, 27), QPointF(24, 27), QPointF(24, 13)}));
            painter.drawRect(QRectF(13.5, 19, 5, 8));
            break;
        case AppMenuIcon::Scale:
            painter.drawRoundedRect(QRectF(4, 20, 24, 7), 2, 2);
            painter.drawLine(QPointF(16, 20), QPointF(16, 12));
            // Qt angles are in sixteenths of a degree, so 0 to 180 * 16 is the upper half of the
            // rectangle: the dial above the platform.
            painter.drawArc(QRectF(6, 4, 20, 16), 0, 180 * 16);
            painter.drawLine(QPointF(16, 12), QPointF(21, 8));
            break;
        case AppMenuIcon::People:
            painter.drawEllipse(QRectF(6, 6, 8, 8));
            // Each shoulder is the upper half of a 14-px circle just below its head.
            painter.drawArc(QRectF(3, 17, 14, 14), 0, 180 * 16);
            painter.drawEllipse(QRectF(18, 6, 8, 8));
            painter.drawArc(QRectF(15, 17, 14, 14), 0, 180 * 16);
            break;
        case AppMenuIcon::LineChart:
            painter.drawPolyline(QPolygonF({QPointF(4, 4), QPointF(4, 28), QPointF(28, 28)}));
            painter.drawPolyline(QPolygonF({QPointF(8, 22), QPointF(14, 14), QPointF(19, 18), QPointF(27, 8)}));
            break;
        case AppMenuIcon::Settings: {
            painter.drawEllipse(QRectF(11, 11, 10, 10));
            // Eight teeth, one every 45 degrees, each a radial stroke from radius 8 to 12 around
            // the centre (16, 16), so they start at the outer ring's edge; save and restore undo
            // the translate and rotate, so the angles do not pile up from one tooth to the next.
            for (int i = 0; i < 8; ++i) {
                painter.save();
                painter.translate(16, 16);
                painter.rotate(i * 45);
                painter.drawLine(QPointF(0, 8), QPointF(0, 12));
                painter.restore();
            }
            painter.drawEllipse(QRectF(8, 8, 16, 16));
            break;
        }
        case AppMenuIcon::Information:
            painter.drawEllipse(QRectF(4, 4, 24, 24));
            painter.drawLine(QPointF(16, 14), QPointF(16, 22));
            painter.drawPoint(QPointF(16, 10));
            break;
        }
    });
}

} // namespace tarvola
