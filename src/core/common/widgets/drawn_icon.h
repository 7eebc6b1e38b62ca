#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <functional>

class QPainter;

namespace tarvola {

// Icons drawn in code, on a canvas of 32×32 units: transparent, antialiased,
// with a round pen of `penWidth` units in `color`. `draw` paints the symbol
// in those units.
//
// drawnPixmap renders it at `size` device-independent pixels, sharp on the
// screen's pixel ratio; drawnIcon at 32×32.
using IconDrawing = std::function<void(QPainter &)>;
QPixmap drawnPixmap(const QColor &color, int size, const IconDrawing &draw, qreal penWidth = 2.6);
QIcon drawnIcon(const QColor &color, const IconDrawing &draw, qreal penWidth = 2.6);

} // namespace tarvola
