/*
 * Paints a decoration of one translucent white stem and six leaves at a fixed height of 180 px,
 * ignoring mouse input. The shapes use fixed pixel coordinates and do not scale with the widget.
 */
#include "core/common/screens/bottom_left_side_content.h"

#include <QPainter>
#include <QPainterPath>

namespace tarvola {

BottomLeftSideContent::BottomLeftSideContent(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(180);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BottomLeftSideContent::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A few leaves on a curved stem, growing from the bottom-left corner.
    struct Leaf {
        double x, y, angle, length;
    };
    // Each entry is a position in widget pixels, a rotation in degrees and a length in pixels.
    const Leaf leaves[] = {{40, 150, -60, 60}, {80, 120, -35, 70},  {120, 100, -15, 64},
                           {165, 95, 10, 58},  {60, 165, -100, 50}, {200, 110, 35, 48}};
    QPainterPath stem;
    // The stem starts at the bottom-left corner, (0, 180), and ends near (230, 105).
    stem.moveTo(0, height());
    stem.cubicTo(60, 140, 140, 90, 230, 105);
    painter.setPen(QPen(QColor(255, 255, 255, 90), 3));
    painter.drawPath(stem);
    for (const Leaf &leaf : leaves) {
        // save/restore resets the transform, so each leaf's translate and rotate start from the
        // widget origin instead of piling up.
        painter.save();
        painter.translate(leaf.x, leaf.y);
        painter.rotate(leaf.angle);
        QPainterPath shape;
        shape.moveTo(0, 0);
        // Two quadratic curves through mirrored control points make a leaf symmetric about its
        // local x axis; for length 60 the controls are at (30, -21) and (30, 21).
        shape.quadTo(leaf.length * 0.5, -leaf.length * 0.35, leaf.length, 0);
        shape.quadTo(leaf.length * 0.5, leaf.length * 0.35, 0, 0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 55));
        painter.drawPath(shape);
        painter.setPen(QPen(QColor(255, 255, 255, 90), 1));
        // The midrib stops at 90 % of the length, short of the tip.
        painter.drawLine(QPointF(0, 0), QPointF(leaf.length * 0.9, 0));
        painter.restore();
    }
}

} // namespace tarvola
