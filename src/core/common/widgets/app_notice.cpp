#include "core/common/widgets/app_notice.h"

#include <QDialog>
#include <QEvent>
#include <QStyle>
#include <QTimer>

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
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    area->installEventFilter(this);
    QLabel::hide();
}

void AppNotice::markAsNoticeArea(QWidget *area)
{
    area->setProperty(kNoticeArea, true);
}

QWidget *AppNotice::_areaOf(QWidget *widget)
{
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
    static quint64 shownCount = 0;
    notice->m_shownAt = ++shownCount;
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
    QWidget *area = parentWidget();
    const int width = std::min(560, std::max(200, area->width() - 40));
    setFixedWidth(width);
    adjustSize();
    const bool inDialog = qobject_cast<QDialog *>(area) != nullptr;
    move((area->width() - width) / 2, inDialog ? 12 : area->height() - height() - 24);
}

bool AppNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        _place();
    }
    return QLabel::eventFilter(watched, event);
}

} // namespace tarvola
