/*
 * Makes each sign-in symbol by giving drawnIcon a painting callback that draws the chosen kind in
 * `color`. The shapes are laid out around the point (16, 16). Shapes drawn after setBrush(color)
 * are filled; the others are drawn with the painter in the state drawnIcon hands over.
 */
#include "features/authentication/presentation/widgets/auth_icons.h"

#include "core/common/widgets/drawn_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tarvola {

QIcon authIcon(AuthIconKind kind, const QColor &color)
{
    return drawnIcon(color, [kind, &color](QPainter &painter) {
        switch (kind) {
        case AuthIconKind::Person:
            painter.setBrush(color);
            painter.drawEllipse(QRectF(11, 5, 10, 10));
            // Qt angles are in sixteenths of a degree, so 180 * 16 is a half-turn from 3 o'clock
            // counter-clockwise to 9 o'clock: the chord is the upper half of the ellipse, the
            // shoulders.
            painter.drawChord(QRectF(6, 17, 20, 18), 0, 180 * 16);
            break;
        case AuthIconKind::Lock:
        // Both locks share the shackle and the body; only Lock fills the body.
        case AuthIconKind::LockOutline:
            // The upper half of the 12-wide ellipse runs from x 10 to x 22 and ends at y 12; the
            // two lines carry the shackle down to the body's top at y 15.
            painter.drawArc(QRectF(10, 5, 12, 14), 0, 180 * 16);
            painter.drawLine(QPointF(10, 12), QPointF(10, 15));
            painter.drawLine(QPointF(22, 12), QPointF(22, 15));
            if (kind == AuthIconKind::Lock) {
                painter.setBrush(color);
            }
            painter.drawRoundedRect(QRectF(7, 15, 18, 13), 2, 2);
            break;
        case AuthIconKind::Eye:
        case AuthIconKind::EyeCrossed: {
            QPainterPath eye;
            eye.moveTo(4, 16);
            // Two quadratic curves between (4, 16) and (28, 16), with control points above and
            // below, close into the almond outline.
            eye.quadTo(16, 4, 28, 16);
            eye.quadTo(16, 28, 4, 16);
            painter.drawPath(eye);
            // 12.5 + 7 / 2 = 16, so the pupil sits at the centre of the eye.
            painter.drawEllipse(QRectF(12.5, 12.5, 7, 7));
            if (kind == AuthIconKind::EyeCrossed) {
                painter.drawLine(QPointF(6, 26), QPointF(26, 6));
            }
            break;
        }
        case AuthIconKind::Balance:
            painter.drawLine(QPointF(16, 5), QPointF(16, 26));
            painter.drawLine(QPointF(9, 26), QPointF(23, 26));
            painter.drawLine(QPointF(6, 9), QPointF(26, 9));
            // Start at 180 * 16 and span 180 * 16 give the lower half of the ellipse, a pan
            // hanging below y 15; the two lines after it hang it from the beam end at (6, 9).
            painter.drawArc(QRectF(2, 11, 10, 8), 180 * 16, 180 * 16);
            painter.drawLine(QPointF(2, 15), QPointF(6, 9));
            painter.drawLine(QPointF(12, 15), QPointF(6, 9));
            painter.drawArc(QRectF(20, 11, 10, 8), 180 * 16, 180 * 16);
            painter.drawLine(QPointF(20, 15), QPointF(26, 9));
            painter.drawLine(QPointF(30, 15), QPointF(26, 9));
            break;
        case AuthIconKind::Shield: {
            QPainterPath shield;
            shield.moveTo(16, 4);
            shield.lineTo(26, 8);
            shield.quadTo(26, 22, 16, 28);
            shield.quadTo(6, 22, 6, 8);
            shield.closeSubpath();
            painter.setBrush(color);
            painter.drawPath(shield);
            break;
        }
        case AuthIconKind::Info:
            painter.drawEllipse(QRectF(4, 4, 24, 24));
            painter.drawLine(QPointF(16, 14), QPointF(16, 22));
            // The dot's size comes from the pen width.
            painter.drawPoint(QPointF(16, 10));
            break;
        case AuthIconKind::Close:
            painter.drawLine(QPointF(9, 9), QPointF(23, 23));
            painter.drawLine(QPointF(23, 9), QPointF(9, 23));
            break;
        }
    });
}

} // namespace tarvola
