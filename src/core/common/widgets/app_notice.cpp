#include "core/common/widgets/app_notice.h"

#include <QEvent>
#include <QStyle>
#include <QTimer>

namespace tarvola {

AppNotice::AppNotice(QWidget *window) : QLabel(window), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("appNotice"));
    // Notices quote what users typed (names, messages): never read as markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    window->installEventFilter(this);
    QLabel::hide();
}

AppNotice *AppNotice::of(QWidget *anywhereInWindow)
{
    if (!anywhereInWindow) {
        return nullptr;
    }
    return anywhereInWindow->window()->findChild<AppNotice *>(QStringLiteral("appNotice"), Qt::FindDirectChildrenOnly);
}

AppNotice *AppNotice::show(QWidget *anywhereInWindow, const QString &text, Kind kind, int durationMs)
{
    QWidget *window = anywhereInWindow->window();
    AppNotice *notice = of(window);
    if (!notice) {
        notice = new AppNotice(window);
    }
    notice->setText(text);
    notice->setAccessibleName(text);
    notice->setProperty("kind", kind == Kind::Error     ? QStringLiteral("error")
                                : kind == Kind::Success ? QStringLiteral("success")
                                                        : QStringLiteral("info"));
    notice->style()->unpolish(notice);
    notice->style()->polish(notice);
    notice->_place();
    notice->QLabel::show();
    notice->raise();
    notice->m_timer->start(durationMs);
    return notice;
}

void AppNotice::_place()
{
    QWidget *window = parentWidget();
    const int width = std::min(560, std::max(200, window->width() - 40));
    setFixedWidth(width);
    adjustSize();
    move((window->width() - width) / 2, window->height() - height() - 24);
}

bool AppNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        _place();
    }
    return QLabel::eventFilter(watched, event);
}

} // namespace tarvola
