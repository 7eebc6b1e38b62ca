#pragma once

// What a person sees of a window: whether each control has an area of its
// own inside its window, and clicks delivered where a control is shown
// (through the window, as the desktop delivers them) rather than straight
// to the widget, which would reach even a control of 0 px.
#include <QPoint>
#include <QString>
#include <QStringList>

class QWidget;

namespace tarvola::testing {

// The faults of `window` as it is laid out now, one line each, prefixed by
// `where`:
//  - a visible input, button, label or tab bar without area (0 px wide or
//    high);
//  - one that its parents cut (it lies partly or wholly outside one of its
//    ancestors up to the window; a scroll area's viewport is the exception,
//    since scrolling reaches what lies beyond it, but the viewport itself
//    must then lie inside the window);
//  - two visible inputs or buttons whose shown parts lie on each other (a
//    control and what it holds, such as a combo box and its editor, are not
//    compared).
QStringList geometryFaults(QWidget *window, const QString &where);

// The centre of `control`'s shown part, in its window's coordinates; an
// invalid point when nothing of it is shown.
QPoint shownCentre(QWidget *control);

// Clicks `control` at the centre of its shown part through its window,
// after scrolling the scroll areas that hold it to it, as a person would.
// Returns an empty text when the click reached it, otherwise why not
// (disabled, nothing of it shown, or another widget on top at that point).
QString clickWhereShown(QWidget *control);

// A readable name of a widget for fault lines: its class, then its object
// name, accessible name or text.
QString describeWidget(const QWidget *widget);

} // namespace tarvola::testing
