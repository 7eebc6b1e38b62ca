/*
 * Builds the shared widgets of the reporting screens: figure cards, eliding labels, headed boxes,
 * a load-outcome area, and helpers for scrolling pages, icon labels and rank badges. An accent
 * becomes two things: a stylesheet property string through accentName and a theme colour through
 * accentColor, so a card's styling and its icon colour agree. StatCard and ReportSection hand out
 * layouts that callers fill after construction, and StatCard rebuilds its accessible name whenever
 * a line is added. LoadOutcomeView holds one child view at a time, and each show call replaces the
 * previous view through _setView, which schedules the old one for deletion.
 */
#include "features/statistics/presentation/widgets/statistics_widgets.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/centred_message.h"
#include "core/common/widgets/data_label.h"
#include "core/common/widgets/loading_widget.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace tarvola {

namespace {

// Gives the value of the card's "accent" property that the stylesheet selects on. The return after
// the switch is reached only by a value outside the enum, which is then styled as Primary.
QString accentName(ReportAccent accent)
{
    switch (accent) {
    case ReportAccent::Primary:
        return QStringLiteral("primary");
    case ReportAccent::Info:
        return QStringLiteral("info");
    case ReportAccent::Accent:
        return QStringLiteral("accent");
    case ReportAccent::Warning:
        return QStringLiteral("warning");
    case ReportAccent::Success:
        return QStringLiteral("success");
    case ReportAccent::Error:
        return QStringLiteral("error");
    case ReportAccent::Teal:
        return QStringLiteral("teal");
    }
    return QStringLiteral("primary");
}

} // namespace

// The same mapping as accentName, but to theme colours. When an accent is added, both switches
// must be extended together, or a card's stylesheet accent and its icon colour will disagree.
QColor accentColor(ReportAccent accent)
{
    switch (accent) {
    case ReportAccent::Primary:
        return AppTheme::primary;
    case ReportAccent::Info:
        return AppTheme::info;
    case ReportAccent::Accent:
        return AppTheme::accent;
    case ReportAccent::Warning:
        return AppTheme::warning;
    case ReportAccent::Success:
        return AppTheme::success;
    case ReportAccent::Error:
        return AppTheme::error;
    case ReportAccent::Teal:
        return AppTheme::teal;
    }
    return AppTheme::primary;
}

StatCard::StatCard(ReportIcon icon, ReportAccent accent, const QString &title, QWidget *parent) : QFrame(parent)
{
    setProperty("role", QStringLiteral("statCard"));
    setProperty("accent", accentName(accent));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(4);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(iconLabel(icon, accentColor(accent), 26, this));
    // Without a title, no label is created and nothing enters m_texts, so the accessible name
    // starts empty and later reads only the added lines.
    if (!title.isEmpty()) {
        auto *titleLabel = new QLabel(title, this);
        titleLabel->setProperty("role", QStringLiteral("statTitle"));
        header->addWidget(titleLabel);
        m_texts << title;
    }
    header->addStretch();
    layout->addLayout(header);
    // Kept as a member so that addLine can append lines below the header after construction.
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(2);
    layout->addLayout(m_lines);
    _updateAccessibleName();
}

// Each line goes into both the layout and m_texts, so the accessible name lists the title and then
// the lines in the order they were added. For example, a title "Total" with a line "12" reads
// "Total, 12". The role arrives as a Latin-1 C string and is stored as a QString property for the
// stylesheet.
QLabel *StatCard::addLine(const QString &text, const char *role, const QString &objectName)
{
    QLabel *line = dataLabel(text, this);
    line->setObjectName(objectName);
    line->setProperty("role", QString::fromLatin1(role));
    m_lines->addWidget(line);
    m_texts << text;
    _updateAccessibleName();
    return line;
}

void StatCard::_updateAccessibleName()
{
    setAccessibleName(m_texts.join(QStringLiteral(", ")));
}

// Plain text format keeps markup in the data from being rendered. The whole text goes to the
// tooltip and the accessible name because the painted text may be cut.
ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setToolTip(plainToolTip(text));
    setAccessibleName(text);
    // An Ignored horizontal policy, together with the zero minimum width below, lets a layout give
    // the label less than its text width, which is what makes eliding happen instead of the window
    // widening.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

QString ElidedLabel::displayedText() const
{
    // The text is elided against contentsRect, so margins and frame are taken off before cutting.
    // text() itself is never shortened.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

// Replaces QLabel's own painting so that only the elided string is drawn, using the label's
// alignment, palette, enabled state and foreground role.
void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), displayedText(),
                          foregroundRole());
}

ReportSection::ReportSection(ReportIcon icon, const QColor &iconColor, const QString &title, QWidget *parent)
    : QFrame(parent)
{
    setProperty("role", QStringLiteral("card"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    m_heading = new QHBoxLayout;
    m_heading->setSpacing(8);
    // The heading's widgets are added in order icon, title, stretch. Anything a caller later adds
    // to heading() therefore lands after the stretch, at the right.
    m_heading->addWidget(iconLabel(icon, iconColor, 22, this));
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setProperty("role", QStringLiteral("heading"));
    m_heading->addWidget(titleLabel);
    m_heading->addStretch();
    layout->addLayout(m_heading);
    m_body = new QVBoxLayout;
    m_body->setSpacing(8);
    layout->addLayout(m_body);
    setAccessibleName(title);
}

// Starts with no view; the zero-margin layout receives children only through _setView.
LoadOutcomeView::LoadOutcomeView(const QString &name, const QString &loadingText, QWidget *parent)
    : QWidget(parent), m_name(name), m_loadingText(loadingText)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

// Each call builds a new ring. Calling it twice replaces the first ring rather than reusing it.
void LoadOutcomeView::showLoading()
{
    auto *ring = new LoadingWidget(AppTheme::primary, this);
    ring->setObjectName(m_name + QStringLiteral("Loading"));
    ring->setAccessibleName(m_loadingText);
    _setView(ring);
}

void LoadOutcomeView::showFailure(const Failure &failure, std::function<void()> onRetry)
{
    QLabel *message = dataLabel(errorText(failure));
    message->setObjectName(m_name + QStringLiteral("ErrorText"));
    message->setProperty("role", QStringLiteral("error"));
    auto *retry = new QPushButton(appIcon(AppIconKind::Refresh, AppTheme::primary), QStringLiteral("Réessayer"));
    retry->setObjectName(m_name + QStringLiteral("RetryButton"));
    // The callback is moved into the lambda and checked before each call, so an empty
    // std::function leaves a button that does nothing.
    connect(retry, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry) {
            onRetry();
        }
    });
    QWidget *view = centredMessage(QIcon(reportPixmap(ReportIcon::Error, AppTheme::error, 48)), message, retry, this);
    view->setObjectName(m_name + QStringLiteral("Failure"));
    _setView(view);
}

void LoadOutcomeView::showContent(QWidget *content)
{
    // Reparenting makes this view the owner, so the content is deleted with it or when a later
    // show call replaces it.
    content->setParent(this);
    _setView(content);
}

void LoadOutcomeView::showNothing()
{
    auto *empty = new QWidget(this);
    empty->setObjectName(m_name + QStringLiteral("Empty"));
    _setView(empty);
}

// m_view is a QPointer, so a previous view already destroyed elsewhere reads as null and is
// skipped. Hiding it takes it out of sight at once, while the actual deletion waits for the event
// loop.
void LoadOutcomeView::_setView(QWidget *view)
{
    if (m_view) {
        // Deferred: the old view may be delivering the click that led here.
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = view;
    layout()->addWidget(view);
    view->show();
}

// column is an out-parameter: after the call it points at the content widget's layout. With
// setWidgetResizable(true), the content is resized with the viewport, so boxes added to the column
// follow the page's width.
QScrollArea *scrollingReportPage(const QString &objectName, QVBoxLayout *&column, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    scroll->setWidget(content);
    return scroll;
}

QLabel *iconLabel(ReportIcon icon, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(reportPixmap(icon, color, size));
    // The fixed size equals the pixmap's size, so the label never stretches around its square
    // symbol.
    label->setFixedSize(size, size);
    return label;
}

// The "rank" property carries the position as text so the stylesheet can style positions
// separately. The number is not checked here, so any int yields a badge.
QLabel *rankBadge(int position, QWidget *parent)
{
    auto *badge = new QLabel(QString::number(position), parent);
    badge->setObjectName(QStringLiteral("rankBadge"));
    badge->setProperty("role", QStringLiteral("rankBadge"));
    badge->setProperty("rank", QString::number(position));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(26, 26);
    return badge;
}

} // namespace tarvola
