/*
 * Draws the reporting symbols as strokes on a 32 by 32 grid in a given colour, and returns them as
 * pixmaps or icons. drawSymbol sets one round-capped pen with no fill, then draws the chosen kind;
 * a few kinds switch to a fill in the same colour. reportPixmap takes the Scale kind from the menu
 * icon set and hands every other kind to drawnPixmap with a drawing callback. reportIcon packs 16
 * and 32 pixel renderings into one QIcon.
 */
#include "features/statistics/presentation/widgets/statistics_icons.h"

#include "core/common/screens/menu_icons.h"

#include "core/common/widgets/drawn_icon.h"
#include <QGuiApplication>

#include <QPainter>
#include <QPainterPath>

namespace tarvola {

namespace {

// Draws on a 32 x 32 grid.
void drawCalendar(QPainter &painter)
{
    // Frame from 5 to 27 across and 7 to 27 down, a header rule at 12, and two rings from 4 to 9
    // that cross the top edge.
    painter.drawRoundedRect(QRectF(5, 7, 22, 20), 2, 2);
    painter.drawLine(QPointF(5, 12), QPointF(27, 12));
    painter.drawLine(QPointF(11, 4), QPointF(11, 9));
    painter.drawLine(QPointF(21, 4), QPointF(21, 9));
}

void drawPerson(QPainter &painter, const QPointF &centre, double scale)
{
    // Head: a circle of 8 times scale, above `centre`. Shoulders: the upper half of a circle 14
    // times scale wide; Qt angles are in sixteenths of a degree, so 0 to 180 * 16 is the top half.
    painter.drawEllipse(QRectF(centre.x() - 4 * scale, centre.y() - 10 * scale, 8 * scale, 8 * scale));
    painter.drawArc(QRectF(centre.x() - 7 * scale, centre.y(), 14 * scale, 14 * scale), 0, 180 * 16);
}

void drawSymbol(QPainter &painter, ReportIcon kind, const QColor &color)
{
    painter.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // No brush by default, so shapes are outlines unless a case sets one.
    painter.setBrush(Qt::NoBrush);
    switch (kind) {
    case ReportIcon::Today:
        drawCalendar(painter);
        // The brush is set after the calendar is drawn, so only the small square is filled.
        painter.setBrush(color);
        painter.drawRect(QRectF(17, 17, 6, 6));
        break;
    case ReportIcon::DateRange:
        drawCalendar(painter);
        painter.drawLine(QPointF(9, 18), QPointF(23, 18));
        painter.drawLine(QPointF(9, 23), QPointF(17, 23));
        break;
    case ReportIcon::Month:
    // Month and Calendar share one drawing.
    case ReportIcon::Calendar:
        drawCalendar(painter);
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 3; ++column) {
                // Six dots: x at 10, 16 and 22, y at 17 and 22.
                painter.drawPoint(QPointF(10 + column * 6, 17 + row * 5));
            }
        }
        break;
    case ReportIcon::Hourglass:
        painter.drawLine(QPointF(8, 5), QPointF(24, 5));
        painter.drawLine(QPointF(8, 27), QPointF(24, 27));
        // The two sides meet at (16, 16), making the waist of the hourglass.
        painter.drawPolyline(
            QPolygonF({QPointF(10, 5), QPointF(10, 9), QPointF(16, 16), QPointF(10, 23), QPointF(10, 27)}));
        painter.drawPolyline(
            QPolygonF({QPointF(22, 5), QPointF(22, 9), QPointF(16, 16), QPointF(22, 23), QPointF(22, 27)}));
        break;
    case ReportIcon::Check:
        painter.drawEllipse(QRectF(4, 4, 24, 24));
        painter.drawPolyline(QPolygonF({QPointF(10, 16), QPointF(14, 20), QPointF(22, 11)}));
        break;
    case ReportIcon::Cancel:
        painter.drawEllipse(QRectF(4, 4, 24, 24));
        painter.drawLine(QPointF(11, 11), QPointF(21, 21));
        painter.drawLine(QPointF(21, 11), QPointF(11, 21));
        break;
    case ReportIcon::Percent:
        painter.drawEllipse(QRectF(6, 6, 7, 7));
        painter.drawEllipse(QRectF(19, 19, 7, 7));
        painter.drawLine(QPointF(24, 7), QPointF(8, 25));
        break;
    case ReportIcon::Inventory:
        painter.drawRect(QRectF(5, 6, 22, 7));
        painter.drawPolyline(QPolygonF({QPointF(7, 13), QPointF(7, 27), QPointF(25, 27), QPointF(25, 13)}));
        painter.drawLine(QPointF(13, 18), QPointF(19, 18));
        break;
    case ReportIcon::People:
        drawPerson(painter, QPointF(11, 17), 0.9);
        drawPerson(painter, QPointF(22, 17), 0.9);
        break;
    case ReportIcon::Analytics:
        painter.drawRoundedRect(QRectF(4, 4, 24, 24), 3, 3);
        painter.drawLine(QPointF(10, 22), QPointF(10, 17));
        painter.drawLine(QPointF(16, 22), QPointF(16, 10));
        painter.drawLine(QPointF(22, 22), QPointF(22, 14));
        break;
    case ReportIcon::Dashboard:
        painter.drawRoundedRect(QRectF(5, 5, 9, 12), 1.5, 1.5);
        painter.drawRoundedRect(QRectF(18, 5, 9, 7), 1.5, 1.5);
        painter.drawRoundedRect(QRectF(5, 21, 9, 6), 1.5, 1.5);
        painter.drawRoundedRect(QRectF(18, 16, 9, 11), 1.5, 1.5);
        break;
    case ReportIcon::List:
        for (int line = 0; line < 3; ++line) {
            const double y = 9 + line * 7;
            painter.drawPoint(QPointF(6, y));
            painter.drawLine(QPointF(11, y), QPointF(27, y));
        }
        break;
    case ReportIcon::Error:
        painter.drawEllipse(QRectF(4, 4, 24, 24));
        painter.drawLine(QPointF(16, 9), QPointF(16, 18));
        painter.drawPoint(QPointF(16, 23));
        break;
    case ReportIcon::Scale:
        // Scale needs nothing here, because reportPixmap returns before drawing it.
        break; // the menu's own symbol, see reportPixmap
    case ReportIcon::Trend:
        painter.drawPolyline(QPolygonF({QPointF(4, 24), QPointF(12, 16), QPointF(17, 20), QPointF(27, 9)}));
        painter.drawPolyline(QPolygonF({QPointF(20, 9), QPointF(27, 9), QPointF(27, 16)}));
        break;
    case ReportIcon::Lightning: {
        QPainterPath bolt;
        // A closed polygon, filled in the pen colour below.
        bolt.addPolygon(QPolygonF({QPointF(18, 3), QPointF(8, 18), QPointF(15, 18), QPointF(13, 29), QPointF(24, 13),
                                   QPointF(17, 13), QPointF(18, 3)}));
        painter.setBrush(color);
        painter.drawPath(bolt);
        break;
    }
    case ReportIcon::History:
        // Arc from 200 degrees, sweeping 310 degrees clockwise (a negative span), with an
        // arrowhead at its start and clock hands from the centre.
        painter.drawArc(QRectF(5, 5, 22, 22), 200 * 16, -310 * 16);
        painter.drawPolyline(QPolygonF({QPointF(4, 11), QPointF(6, 17), QPointF(11, 14)}));
        painter.drawPolyline(QPolygonF({QPointF(16, 10), QPointF(16, 16), QPointF(20, 19)}));
        break;
    case ReportIcon::Forward:
        painter.drawPolyline(QPolygonF({QPointF(12, 8), QPointF(20, 16), QPointF(12, 24)}));
        break;
    case ReportIcon::PersonAdd:
        drawPerson(painter, QPointF(13, 17), 1.0);
        painter.drawLine(QPointF(25, 8), QPointF(25, 16));
        // A plus sign beside the person, centred at (25, 12).
        painter.drawLine(QPointF(21, 12), QPointF(29, 12));
        break;
    case ReportIcon::Chart:
        painter.drawPolyline(QPolygonF({QPointF(4, 4), QPointF(4, 28), QPointF(28, 28)}));
        painter.drawLine(QPointF(10, 24), QPointF(10, 17));
        painter.drawLine(QPointF(16, 24), QPointF(16, 10));
        painter.drawLine(QPointF(22, 24), QPointF(22, 14));
        break;
    }
}

} // namespace

QPixmap reportPixmap(ReportIcon kind, const QColor &color, int size)
{
    if (kind == ReportIcon::Scale) {
        // The weighing is drawn as the "Effectuer pesée" menu entry draws it.
        return menuIcon(AppMenuIcon::Scale, color).pixmap(QSize(size, size));
    }
    // Every kind but Scale is drawn through drawSymbol at the requested size.
    return drawnPixmap(color, size, [kind, &color](QPainter &painter) { drawSymbol(painter, kind, color); });
}

QIcon reportIcon(ReportIcon kind, const QColor &color)
{
    QIcon icon;
    // Two sizes let QIcon pick the sharper pixmap for small and larger uses.
    icon.addPixmap(reportPixmap(kind, color, 16));
    icon.addPixmap(reportPixmap(kind, color, 32));
    return icon;
}

} // namespace tarvola
