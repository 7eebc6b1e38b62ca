#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace tarvola {

// One screen of the desktop as a window may use it: its name and the part
// that the desktop's panels leave free (available geometry).
struct DisplayScreen {
    QString name;
    QRect available;
};

// Where the customer display window goes (its outer frame, title bar
// included), for the screens of the desktop (`screens`, the primary first),
// the main window's outer frame (`mainFrame`, empty when unknown) and the
// frame the user last gave it (`remembered`):
//  - with a screen other than the main window's: the frame remembered on one
//    of those screens, else the whole free part of the first of them;
//  - with one screen: the frame remembered, else `preferred` (shrunk to
//    fit) in the largest part of the screen that the main window leaves
//    free, when that part holds at least 300x200, else `preferred` at the
//    screen's top left corner;
//  - always within the free part of a screen (shrunk and moved in as
//    needed), so that no edge falls off the screen. A remembered frame on a
//    screen no longer there comes back on the main window's screen.
// Whether the result still covers the main window is told by
// intersects(mainFrame): such a window must stay below it.
QRect clientDisplayFrame(const QList<DisplayScreen> &screens, const QRect &mainFrame,
                         const std::optional<QRect> &remembered, const QSize &preferred = QSize(800, 600));

// `frame` moved, and shrunk when it is larger, to lie within `area`.
QRect fitWithin(const QRect &frame, const QRect &area);

} // namespace tarvola
