/*
 * Pure geometry for placing the customer display. clientDisplayFrame prefers a screen other than
 * the one holding most of the main window; otherwise it uses the remembered frame or the largest
 * band beside the main window. fitWithin keeps every result inside a screen's free area,
 * screenHolding picks the screen a frame mostly lies on, and largestFreeBand finds the free space
 * beside the main window.
 */
#include "features/client_display/domain/client_display_placement.h"

#include <algorithm>

namespace tarvola {

// An empty area leaves the frame unchanged. The size is bounded to the area first, which keeps
// each clamp's lower bound at or below its upper bound. For example, frame (900,0) 400x300 in area
// (0,0) 1000x800 keeps its size and moves left to x 600, since right() is left + width - 1.
QRect fitWithin(const QRect &frame, const QRect &area)
{
    if (area.isEmpty()) {
        return frame;
    }
    QRect fitted(frame.topLeft(), frame.size().boundedTo(area.size()).expandedTo(QSize(1, 1)));
    fitted.moveLeft(std::clamp(fitted.left(), area.left(), area.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), area.top(), area.bottom() - fitted.height() + 1));
    return fitted;
}

namespace {
// Below this a band beside the main window is too small to read a weight in.
constexpr QSize kSmallestBand(300, 200);

// The screen that holds most of `frame` (-1 when none holds any of it).
qsizetype screenHolding(const QList<DisplayScreen> &screens, const QRect &frame)
{
    // A strict comparison keeps the earlier screen on ties; a frame on no screen leaves -1.
    qsizetype best = -1;
    qint64 bestArea = 0;
    for (qsizetype index = 0; index < screens.size(); ++index) {
        const QRect common = screens.at(index).available.intersected(frame);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            best = index;
            bestArea = area;
        }
    }
    return best;
}

// The largest of the four bands of `area` beside `taken` (left, right,
// above, below).
QRect largestFreeBand(const QRect &area, const QRect &taken)
{
    // Bands are measured against the part of `taken` inside the area. A band whose edge would
    // cross its opposite edge is invalid and skipped. Example: area (0,0) 1920x1080 with the main
    // window covering (0,0) 1000x1080: the left band is invalid and the right band, 920x1080,
    // wins. Ties keep the first band in the order left, right, above, below.
    const QRect covered = area.intersected(taken);
    if (covered.isEmpty()) {
        return area;
    }
    const QRect bands[] = {
        QRect(QPoint(area.left(), area.top()), QPoint(covered.left() - 1, area.bottom())),
        QRect(QPoint(covered.right() + 1, area.top()), area.bottomRight()),
        QRect(area.topLeft(), QPoint(area.right(), covered.top() - 1)),
        QRect(QPoint(area.left(), covered.bottom() + 1), area.bottomRight()),
    };
    QRect best;
    for (const QRect &band : bands) {
        if (band.isValid() && qint64(band.width()) * band.height() > qint64(best.width()) * best.height()) {
            best = band;
        }
    }
    return best;
}
} // namespace

QRect clientDisplayFrame(const QList<DisplayScreen> &screens, const QRect &mainFrame,
                         const std::optional<QRect> &remembered, const QSize &preferred)
{
    if (screens.isEmpty()) {
        return remembered.value_or(QRect(QPoint(100, 100), preferred));
    }
    // An unknown main frame, or one on no screen, counts as lying on the first screen.
    const qsizetype holding = mainFrame.isEmpty() ? -1 : screenHolding(screens, mainFrame);
    const qsizetype mainScreen = holding < 0 ? 0 : holding;
    const qsizetype rememberedScreen = remembered ? screenHolding(screens, *remembered) : -1;

    // A screen of its own, facing the customer.
    for (qsizetype index = 0; index < screens.size(); ++index) {
        if (index == mainScreen) {
            continue;
        }
        // Returns on the first screen that is not the main one. A remembered frame wins only when
        // it lies on such a screen; one on the main screen is ignored here, e.g. screens [A, B],
        // main on A, nothing remembered: all of B's free area.
        if (rememberedScreen >= 0 && rememberedScreen != mainScreen) {
            return fitWithin(*remembered, screens.at(rememberedScreen).available);
        }
        return screens.at(index).available;
    }

    const QRect area = screens.at(mainScreen).available;
    // Only the main screen remains. A remembered frame found on no screen is also fitted onto it
    // here.
    if (remembered) {
        return fitWithin(*remembered, area);
    }
    const QRect band = mainFrame.isEmpty() ? area : largestFreeBand(area, mainFrame);
    if (band.width() >= kSmallestBand.width() && band.height() >= kSmallestBand.height()) {
        // The preferred size is shrunk to the band and centred in it, e.g. 800x600 centred in a
        // 920x1080 band.
        QRect frame(QPoint(), preferred.boundedTo(band.size()));
        frame.moveCenter(band.center());
        return fitWithin(frame, band);
    }
    // Band too small: the preferred frame at the screen's top left, which may cover the main
    // window.
    return fitWithin(QRect(area.topLeft(), preferred), area);
}

} // namespace tarvola
