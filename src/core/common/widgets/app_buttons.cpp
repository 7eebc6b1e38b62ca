/*
 * Provides the application's buttons and the icons they draw. appIcon hands drawnIcon the colour
 * and a callback that strokes one shape per AppIconKind. The button classes wrap Qt buttons, give
 * them an accessible name equal to their visible text, and connect an optional action to clicked.
 * AppValidationButton recolours its check icon and changes its cursor whenever its enabled state
 * changes. AppSwitch replaces the check box's painting with a track and knob but keeps its
 * check-box behaviour.
 */
#include "core/common/widgets/app_buttons.h"

#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/drawn_icon.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace tarvola {

QIcon appIcon(AppIconKind kind, const QColor &color)
{
    return drawnIcon(
        color,
        [kind](QPainter &painter) {
            switch (kind) {
            case AppIconKind::Check:
                // Check: a short stroke down to (13, 24), then a long one up to the right.
                painter.drawPolyline(QPolygonF({QPointF(6, 17), QPointF(13, 24), QPointF(26, 9)}));
                break;
            case AppIconKind::Cancel:
                painter.drawEllipse(QRectF(4, 4, 24, 24));
                painter.drawLine(QPointF(11, 11), QPointF(21, 21));
                painter.drawLine(QPointF(21, 11), QPointF(11, 21));
                break;
            case AppIconKind::Add:
                painter.drawLine(QPointF(16, 6), QPointF(16, 26));
                painter.drawLine(QPointF(6, 16), QPointF(26, 16));
                break;
            case AppIconKind::Edit:
                painter.drawLine(QPointF(8, 24), QPointF(24, 8));
                painter.drawLine(QPointF(6, 26), QPointF(11, 25));
                break;
            case AppIconKind::Delete:
                painter.drawRect(QRectF(9, 10, 14, 17));
                painter.drawLine(QPointF(6, 9), QPointF(26, 9));
                painter.drawLine(QPointF(13, 5), QPointF(19, 5));
                break;
            case AppIconKind::Refresh: {
                // Angles are in sixteenths of a degree: starting at 30 degrees and sweeping 300
                // leaves a 60-degree gap on the right, where the two-stroke arrowhead sits.
                painter.drawArc(QRectF(6, 6, 20, 20), 30 * 16, 300 * 16);
                painter.drawLine(QPointF(24, 5), QPointF(25, 12));
                painter.drawLine(QPointF(25, 12), QPointF(18, 12));
                break;
            }
            case AppIconKind::Logout:
                // Logout: an open bracket, as a door, with an arrow leaving it to the right.
                painter.drawPolyline(QPolygonF({QPointF(14, 6), QPointF(6, 6), QPointF(6, 26), QPointF(14, 26)}));
                painter.drawLine(QPointF(12, 16), QPointF(27, 16));
                painter.drawPolyline(QPolygonF({QPointF(22, 11), QPointF(27, 16), QPointF(22, 21)}));
                break;
            case AppIconKind::Search:
                painter.drawEllipse(QRectF(6, 6, 15, 15));
                painter.drawLine(QPointF(19, 19), QPointF(26, 26));
                break;
            case AppIconKind::Save:
                painter.drawRect(QRectF(6, 6, 20, 20));
                // Save: a square with a smaller rectangle along its top edge.
                painter.drawRect(QRectF(11, 6, 10, 7));
                break;
            case AppIconKind::Open:
                painter.drawPolyline(QPolygonF({QPointF(5, 25), QPointF(5, 8), QPointF(12, 8), QPointF(15, 11),
                                                QPointF(26, 11), QPointF(26, 25), QPointF(5, 25)}));
                break;
            case AppIconKind::Print:
                painter.drawRect(QRectF(10, 5, 12, 7));
                painter.drawRect(QRectF(5, 12, 22, 10));
                painter.drawRect(QRectF(10, 19, 12, 8));
                break;
            case AppIconKind::Test:
                painter.drawPolyline(QPolygonF({QPointF(4, 16), QPointF(10, 16), QPointF(13, 8), QPointF(18, 24),
                                                QPointF(21, 16), QPointF(28, 16)}));
                break;
            }
        },
        3.2);
}

AppPrimaryButton::AppPrimaryButton(const QString &label, const QIcon &icon, std::function<void()> action,
                                   QWidget *parent)
    : QPushButton(icon, label, parent)
{
    setAccessibleName(label);
    if (action) {
        // The action is copied into the lambda and connected only when it is non-empty, so an
        // empty action makes a button that does nothing on click.
        connect(this, &QPushButton::clicked, this, [action] { action(); });
    }
}

AppValidationButton::AppValidationButton(const QString &label, std::function<void()> action, bool enabled,
                                         QWidget *parent)
    : QPushButton(label, parent)
{
    setProperty("variant", QStringLiteral("validation"));
    setAccessibleName(label);
    if (action) {
        connect(this, &QPushButton::clicked, this, [action] { action(); });
    }
    setButtonEnabled(enabled);
}

void AppValidationButton::setButtonEnabled(bool enabled)
{
    setEnabled(enabled);
    // setEnabled raises EnabledChange only when the state actually changes, so a button created
    // enabled would get no event; the look is therefore applied here as well.
    _updateLook();
}

void AppValidationButton::_updateLook()
{
    setIcon(appIcon(AppIconKind::Check, isEnabled() ? AppTheme::white : AppTheme::disabledText));
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
}

void AppValidationButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Catches every enable change, including a direct setEnabled call or a parent being
        // disabled, so icon and cursor follow the state.
        _updateLook();
    }
    QPushButton::changeEvent(event);
}

AppCancelButton::AppCancelButton(std::function<void()> action, const QString &label, QWidget *parent)
    : QPushButton(appIcon(AppIconKind::Cancel, AppTheme::error), label, parent)
{
    // A dynamic property that style sheet selectors can match, such as [variant="cancel"].
    setProperty("variant", QStringLiteral("cancel"));
    setAccessibleName(label);
    if (action) {
        connect(this, &QPushButton::clicked, this, [action] { action(); });
    }
}

AppIconButton::AppIconButton(const QIcon &icon, const QString &tooltip, const QString &objectName, QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(objectName);
    setIcon(icon);
    setIconSize(QSize(20, 20));
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
}

namespace {
// Track size and label gap in pixels, shared by sizeHint and paintEvent so the hint matches what
// is drawn.
constexpr int kTrackWidth = 40;
constexpr int kTrackHeight = 22;
constexpr int kLabelGap = 8;
} // namespace

AppSwitch::AppSwitch(QWidget *parent) : AppSwitch(QString(), parent)
{
}

AppSwitch::AppSwitch(const QString &label, QWidget *parent) : QCheckBox(label, parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize AppSwitch::sizeHint() const
{
    // Example: with an empty label the hint is 44 px wide (40 + 4) and max(22, font height) + 4
    // high, for instance 26 for a 16-px font. A label adds 8 px plus its text width.
    const int textWidth = text().isEmpty() ? 0 : kLabelGap + fontMetrics().horizontalAdvance(text());
    return QSize(kTrackWidth + textWidth + 4, std::max(kTrackHeight, fontMetrics().height()) + 4);
}

bool AppSwitch::hitButton(const QPoint &position) const
{
    // The whole widget is the hit area, so clicking the label or the gap toggles the switch just
    // as the track does.
    return rect().contains(position);
}

void AppSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The track starts 2 px in and is centred vertically: at a height of 26 px its top is at 2.
    const QRectF track(2, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
    const bool on = isChecked();
    QColor trackColour = on ? AppTheme::operatorAccent : AppTheme::neutralBorder;
    if (!isEnabled()) {
        // When disabled, the switch keeps its on/off colour but lightens it by 40%.
        trackColour = trackColour.lighter(140);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColour);
    painter.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
    const qreal knob = kTrackHeight - 4;
    // The knob is 18 px with a 2-px inset: when off, its left edge is at 4; when on, at 42 - 18 -
    // 2 = 22.
    const QRectF knobRect(on ? track.right() - knob - 2 : track.left() + 2, track.top() + 2, knob, knob);
    painter.setBrush(AppTheme::white);
    painter.drawEllipse(knobRect);
    if (hasFocus()) {
        painter.setPen(QPen(AppTheme::primary, 2));
        painter.setBrush(Qt::NoBrush);
        // The focus ring is drawn 1 px outside the track, with its radius grown to match.
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), kTrackHeight / 2.0 + 1, kTrackHeight / 2.0 + 1);
    }
    if (!text().isEmpty()) {
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        // The label fills the width to the right of the track and gap, vertically centred, in the
        // palette's enabled or disabled text colour.
        painter.drawText(QRectF(track.right() + kLabelGap, 0, width() - track.right() - kLabelGap, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

} // namespace tarvola
