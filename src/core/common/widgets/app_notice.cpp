/*
 * Shows short, passing messages as a label laid over a notice area: the nearest ancestor marked
 * with markAsNoticeArea, or else the window. show reuses the area's one direct-child notice or
 * creates it, sets text and kind, places it, and restarts its single-shot timer, which hides it.
 * Placement avoids covering focusable controls, and an event filter on the area places the notice
 * again on every resize while it is visible. of finds the notice that a given widget should use.
 */
#include "core/common/widgets/app_notice.h"

#include <QDialog>
#include <QEvent>
#include <QRegion>
#include <QStyle>
#include <QTimer>

#include <array>

namespace tarvola {

namespace {
const char *const kNoticeArea = "noticeArea";
} // namespace

AppNotice::AppNotice(QWidget *area) : QLabel(area), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("appNotice"));
    // Notices quote what users typed (names, messages): never read as markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    // Clicks pass through to the controls underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    area->installEventFilter(this);
    // Starts hidden; only show makes it appear.
    QLabel::hide();
}

void AppNotice::markAsNoticeArea(QWidget *area)
{
    area->setProperty(kNoticeArea, true);
}

QWidget *AppNotice::_areaOf(QWidget *widget)
{
    // Walks up from the widget itself: the first marked widget or window is the area.
    for (QWidget *candidate = widget; candidate; candidate = candidate->parentWidget()) {
        if (candidate->isWindow() || candidate->property(kNoticeArea).toBool()) {
            return candidate;
        }
    }
    return widget;
}

AppNotice *AppNotice::of(QWidget *anywhereInWindow)
{
    if (!anywhereInWindow) {
        return nullptr;
    }
    auto *own =
        _areaOf(anywhereInWindow)->findChild<AppNotice *>(QStringLiteral("appNotice"), Qt::FindDirectChildrenOnly);
    if (own) {
        return own;
    }
    // When its own area has no notice, falls back to the most recently shown notice anywhere in
    // the window, by m_shownAt; returns null when there is none.
    AppNotice *latest = nullptr;
    for (AppNotice *notice : anywhereInWindow->window()->findChildren<AppNotice *>(QStringLiteral("appNotice"))) {
        if (!latest || notice->m_shownAt > latest->m_shownAt) {
            latest = notice;
        }
    }
    return latest;
}

AppNotice *AppNotice::show(QWidget *anywhereInWindow, const QString &text, Kind kind, int durationMs)
{
    QWidget *area = _areaOf(anywhereInWindow);
    auto *notice = area->findChild<AppNotice *>(QStringLiteral("appNotice"), Qt::FindDirectChildrenOnly);
    if (!notice) {
        notice = new AppNotice(area);
    }
    // One counter serves all notices, so m_shownAt orders shows across areas: a notice shown 5th
    // wins over one shown 3rd.
    static quint64 shownCount = 0;
    notice->m_shownAt = ++shownCount;
    notice->setText(text);
    notice->setAccessibleName(text);
    notice->setProperty("kind", kind == Kind::Error     ? QStringLiteral("error")
                                : kind == Kind::Success ? QStringLiteral("success")
                                                        : QStringLiteral("info"));
    // Polishing again makes style sheet rules keyed on the kind property apply to its new value.
    notice->style()->unpolish(notice);
    notice->style()->polish(notice);
    notice->_place();
    // Qualified because the static show declared by this class hides the inherited show().
    notice->QLabel::show();
    notice->raise();
    // The screen often changes with what the notice reports (a form leaves
    // its editing): placed again once its layout has settled.
    QTimer::singleShot(0, notice, [notice] { notice->_place(); });
    // Restarting the timer gives a repeated notice its full duration again.
    notice->m_timer->start(durationMs);
    return notice;
}

void AppNotice::_place()
{
    QWidget *area = parentWidget();
    // Width is the area's width minus 40, kept between 200 and 560: 300 px gives 260, 1000 gives
    // 560, and 150 gives 200, wider than the area.
    const int width = std::min(560, std::max(200, area->width() - 40));
    setFixedWidth(width);
    adjustSize();
    const bool inDialog = qobject_cast<QDialog *>(area) != nullptr;
    const int x = (area->width() - width) / 2;
    const int top = 12;
    const int bottom = area->height() - height() - 24;
    // At its usual place, unless it would cover a control shown there (the
    // output-type buttons at the foot of the scale settings): then at the
    // other end, or where it covers fewest.
    int bestY = inDialog ? top : bottom;
    int bestCovered = -1;
    // Tries the preferred end first and stops at a place that covers nothing; otherwise it keeps
    // the first place with the fewest covered controls, since a tie does not replace it.
    for (const int y : inDialog ? std::array{top, bottom} : std::array{bottom, top}) {
        const int covered = _controlsUnder(QRect(x, y, width, height()));
        if (bestCovered < 0 || covered < bestCovered) {
            bestY = y;
            bestCovered = covered;
        }
        if (covered == 0) {
            break;
        }
    }
    move(x, bestY);
}

int AppNotice::_controlsUnder(const QRect &place) const
{
    QWidget *area = parentWidget();
    int covered = 0;
    for (const QWidget *widget : area->findChildren<QWidget *>()) {
        // Only controls that are reachable by Tab, visible and enabled count, and every descendant
        // is searched, not only direct children.
        if (widget == this || !(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisible() || !widget->isEnabled()) {
            continue;
        }
        // Only the part on view (a control scrolled away is not covered).
        const QRect shown = widget->visibleRegion().boundingRect();
        if (shown.isEmpty()) {
            continue;
        }
        const QRect inArea(widget->mapTo(area, shown.topLeft()), shown.size());
        if (inArea.intersects(place)) {
            ++covered;
        }
    }
    return covered;
}

bool AppNotice::eventFilter(QObject *watched, QEvent *event)
{
    // Only the area's own resizes matter; the base result is returned, so the event still reaches
    // the area.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        _place();
    }
    return QLabel::eventFilter(watched, event);
}

} // namespace tarvola
