/*
 * Paints each farmer search result as a coloured badge holding the name's initial, then the name,
 * and the phone under it when there is one; sizeHint leaves room for two lines or the badge,
 * whichever is taller.
 */
#include "features/pesee/presentation/screens/farmer_result_delegate.h"

#include "core/common/widgets/app_theme.h"

#include <QApplication>
#include <QPainter>

namespace tarvola {

namespace {
constexpr int kBadge = 32;
constexpr int kPadding = 8;
} // namespace

void FarmerResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The style draws the item's background, selection and focus with the text cleared, so only
    // the painting below writes the name.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const QString name = index.data(Qt::DisplayRole).toString();
    const QString phone = index.data(PhoneRole).toString();
    const QRect area = option.rect.adjusted(kPadding, 0, -kPadding, 0);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect badge(area.left(), area.center().y() - kBadge / 2, kBadge, kBadge);
    painter->setPen(Qt::NoPen);
    painter->setBrush(AppTheme::primaryLight);
    painter->drawEllipse(badge);
    QFont initialFont = option.font;
    initialFont.setBold(true);
    painter->setFont(initialFont);
    painter->setPen(AppTheme::white);
    // A blank or all-space name shows "?"; otherwise the first letter after trimming, upper-cased,
    // so " awa" gives "A".
    const QString initial = name.trimmed().isEmpty() ? QStringLiteral("?") : name.trimmed().left(1).toUpper();
    painter->drawText(badge, Qt::AlignCenter, initial);

    const bool selected = option.state & QStyle::State_Selected;
    const QRect texts = area.adjusted(kBadge + kPadding, 0, 0, 0);
    const QFontMetrics metrics(option.font);
    painter->setFont(option.font);
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : option.palette.color(QPalette::Text));
    const int lineHeight = metrics.height();
    const int top = phone.isEmpty() ? texts.center().y() - lineHeight / 2 : texts.center().y() - lineHeight;
    painter->drawText(QRect(texts.left(), top, texts.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(name, Qt::ElideRight, texts.width()));
    if (!phone.isEmpty()) {
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : AppTheme::secondaryText);
        painter->drawText(QRect(texts.left(), top + lineHeight, texts.width(), lineHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(phone, Qt::ElideRight, texts.width()));
    }
    painter->restore();
}

QSize FarmerResultDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QFontMetrics metrics(option.font);
    return QSize(200, qMax(kBadge, 2 * metrics.height()) + kPadding);
}

} // namespace tarvola
