/*
 * Makes the weighings list's icons by handing drawnIcon a lambda that draws the requested kind
 * with lines, polygons and text. The three document kinds share a page outline with a folded
 * corner, drawn by drawPage, and then add their own mark inside it.
 */
#include "features/statistics/presentation/widgets/weighings_list_icons.h"

#include "core/common/widgets/drawn_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace tarvola {

namespace {

void drawPage(QPainter &painter)
{
    // The outline starts and ends at the fold's corner point, and the second polyline draws the
    // fold's inner edge from that same point.
    painter.drawPolyline(
        QPolygonF({QPointF(20, 4), QPointF(7, 4), QPointF(7, 28), QPointF(25, 28), QPointF(25, 9), QPointF(20, 4)}));
    painter.drawPolyline(QPolygonF({QPointF(20, 4), QPointF(20, 9), QPointF(25, 9)}));
}

} // namespace

QIcon weighingsListIcon(WeighingsListIconKind kind, const QColor &color)
{
    // kind is captured by value, so the lambda still holds it after weighingsListIcon returns.
    return drawnIcon(color, [kind](QPainter &painter) {
        switch (kind) {
        case WeighingsListIconKind::Filter:
            // drawPolygon closes the shape back to its first point, unlike the open polylines
            // elsewhere.
            painter.drawPolygon(QPolygonF(
                {QPointF(4, 6), QPointF(28, 6), QPointF(18, 17), QPointF(18, 26), QPointF(14, 24), QPointF(14, 17)}));
            break;
        case WeighingsListIconKind::Calendar:
            painter.drawRoundedRect(QRectF(5, 7, 22, 20), 2, 2);
            painter.drawLine(QPointF(5, 13), QPointF(27, 13));
            painter.drawLine(QPointF(11, 4), QPointF(11, 9));
            painter.drawLine(QPointF(21, 4), QPointF(21, 9));
            break;
        case WeighingsListIconKind::Inbox:
            painter.drawPolyline(QPolygonF({QPointF(4, 18), QPointF(9, 6), QPointF(23, 6), QPointF(28, 18),
                                            QPointF(28, 26), QPointF(4, 26), QPointF(4, 18)}));
            painter.drawPolyline(QPolygonF(
                {QPointF(4, 18), QPointF(11, 18), QPointF(13, 21), QPointF(19, 21), QPointF(21, 18), QPointF(28, 18)}));
            break;
        // Braces give the local font a scope of its own within the switch.
        case WeighingsListIconKind::PdfDocument: {
            drawPage(painter);
            QFont font = painter.font();
            font.setPixelSize(8);
            font.setBold(true);
            painter.setFont(font);
            // The label is drawn in a rectangle inside the page outline, in an 8-pixel bold font.
            painter.drawText(QRectF(7, 13, 18, 12), Qt::AlignCenter, QStringLiteral("PDF"));
            break;
        }
        case WeighingsListIconKind::WordDocument:
            drawPage(painter);
            painter.drawPolyline(
                QPolygonF({QPointF(10, 14), QPointF(12, 23), QPointF(16, 16), QPointF(20, 23), QPointF(22, 14)}));
            break;
        case WeighingsListIconKind::CsvDocument:
            // A page ruled as a sheet: two columns, three rows.
            drawPage(painter);
            painter.drawLine(QPointF(10, 14), QPointF(22, 14));
            painter.drawLine(QPointF(10, 19), QPointF(22, 19));
            painter.drawLine(QPointF(10, 24), QPointF(22, 24));
            painter.drawLine(QPointF(16, 11), QPointF(16, 26));
            break;
        }
    });
}

} // namespace tarvola
