/*
 * Paints each row of a WeighingsListModel as a rounded card and gives every row the same size
 * hint. paint asks the model for the row's weighing. A null pointer sends it to _paintLoading,
 * which draws a placeholder card. paintCardFrame draws the card and returns its outline, which is
 * reused to clip the status bar. The width left after the chip is split into columns by fixed
 * shares, and drawLines fills each column with two elided lines. The painter is saved and restored
 * around all drawing so the view gets it back unchanged.
 */
#include "features/statistics/presentation/widgets/weighings_list_delegate.h"

#include "core/common/widgets/app_theme.h"
#include "features/statistics/presentation/widgets/weighings_list_model.h"

#include <QPainter>
#include <QPainterPath>

namespace tarvola {

namespace {

// Shared by sizeHint and paint: changing them moves columns and alters row height together.
constexpr int kCardGap = 4;    // above and below each card
constexpr int kSideMargin = 8; // left and right of each card
constexpr int kPadding = 12;   // inside a card
constexpr int kBarWidth = 5;   // status bar
constexpr int kChipWidth = 110;
// Shares of the rest of the width: code and date, farmer, product, weight.
constexpr double kCodeShare = 0.22;
// The four shares add up to 1.0, so the columns fill the shared width except for rounding.
constexpr double kFarmerShare = 0.30;
constexpr double kProductShare = 0.24;
constexpr double kWeightShare = 0.24;
// With a station column (the head office's rows), its share, taken from the
// farmer's.
constexpr double kStationShare = 0.10;

// inProgress, and any value outside the enum, take the warning colour.
QColor statusColour(WeighingStatus status)
{
    switch (status) {
    case WeighingStatus::completed:
        return AppTheme::success;
    case WeighingStatus::cancelled:
        return AppTheme::error;
    case WeighingStatus::inProgress:
        break;
    }
    return AppTheme::warning;
}

QFont captionFont(const QFont &base)
{
    QFont font = base;
    // Captions are 1.5 points smaller, but never below 6. A font sized in pixels reports
    // pointSizeF() as -1, which also ends at 6.
    font.setPointSizeF(std::max(6.0, base.pointSizeF() - 1.5));
    return font;
}

struct Line {
    QString text;
    QFont font;
    QColor colour;
};

// Two lines, one over the other, centred in `box` and cut with an ellipsis
// to its width.
void drawLines(QPainter &painter, const QRect &box, const Line &upper, const Line &lower)
{
    const QFontMetrics upperMetrics(upper.font);
    const QFontMetrics lowerMetrics(lower.font);
    // Two pixels separate the lines. If the box is shorter than total, top falls above the box and
    // the lines overflow it evenly.
    const int total = upperMetrics.height() + 2 + lowerMetrics.height();
    const int top = box.top() + (box.height() - total) / 2;
    painter.setFont(upper.font);
    painter.setPen(upper.colour);
    painter.drawText(QRect(box.left(), top, box.width(), upperMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     upperMetrics.elidedText(upper.text, Qt::ElideRight, box.width()));
    painter.setFont(lower.font);
    painter.setPen(lower.colour);
    painter.drawText(QRect(box.left(), top + upperMetrics.height() + 2, box.width(), lowerMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     lowerMetrics.elidedText(lower.text, Qt::ElideRight, box.width()));
}

// The card's rounded frame over `fill`, outlined in the accent colour when
// the row is current; `card` receives its rectangle. Returns its outline.
QPainterPath paintCardFrame(QPainter &painter, const QStyleOptionViewItem &option, const QColor &fill, QRectF &card)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The margins inset the card inside the row, leaving gaps between cards.
    card = QRectF(option.rect).adjusted(kSideMargin, kCardGap, -kSideMargin, -kCardGap);
    // A selected row and a focused row are both outlined as current: a 2 px primary pen instead of
    // a 1 px Midlight one.
    const bool current = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    QPainterPath outline;
    // The half-pixel inset keeps the stroke on pixel centres so a 1 px outline stays crisp.
    outline.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(outline, fill);
    painter.setPen(QPen(current ? AppTheme::primary : option.palette.color(QPalette::Midlight), current ? 2.0 : 1.0));
    painter.drawPath(outline);
    return outline;
}

} // namespace

// The height mirrors paint: a bold line, the 2 px gap, a regular line, padding above and below,
// and a gap on each side. For example, line heights of 17 and 16 give 17+2+16+24+8 = 67. The width
// is the chip, four paddings and a fixed 240 for the columns.
QSize WeighingsListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    QFont bold = option.font;
    bold.setBold(true);
    const QFontMetrics upper(bold);
    const QFontMetrics lower(option.font);
    return {kChipWidth + 4 * kPadding + 240, upper.height() + 2 + lower.height() + 2 * kPadding + 2 * kCardGap};
}

void WeighingsListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Rows of any other model are left unpainted.
    const auto *model = qobject_cast<const WeighingsListModel *>(index.model());
    if (!model) {
        return;
    }
    const WeighingEntity *read = model->weighingAt(index.row());
    if (!read) {
        _paintLoading(painter, option);
        return;
    }
    const WeighingEntity &weighing = *read;
    const WeighingCardTexts texts = WeighingCardTexts::of(weighing);
    const QColor colour = statusColour(weighing.status);
    const QPalette &palette = option.palette;
    const QColor captionColour = palette.color(QPalette::PlaceholderText);
    const QColor textColour = palette.color(QPalette::Text);

    painter->save();
    QRectF card;
    // Loaded cards are filled with Base, and placeholders with AlternateBase, so the two are easy
    // to tell apart.
    const QPainterPath outline = paintCardFrame(*painter, option, palette.color(QPalette::Base), card);

    // The status bar along the left edge, inside the rounded corners.
    painter->save();
    // Clipping to the outline makes the square bar follow the card's rounded left corners.
    painter->setClipPath(outline);
    painter->fillRect(QRectF(card.left(), card.top(), kBarWidth, card.height()), colour);
    painter->restore();

    const QRect inner = card.toRect().adjusted(kBarWidth + kPadding, kPadding, -kPadding, -kPadding);
    // The chip keeps its width; the four columns share the rest, so that a
    // card fits any width without a horizontal scroll bar.
    const int shared = std::max(0, inner.width() - kChipWidth - 4 * kPadding);
    // For example, an inner width of 700 gives shared = 700 − 110 − 48 = 542. The columns are then
    // code 119, farmer 162, product 130 and weight 130, with int truncation leaving one pixel
    // over.
    const int codeWidth = int(shared * kCodeShare);
    // A station column appears only when the text has a station. Its width plus one padding comes
    // out of the farmer's width, so the total is unchanged. With 542, the station gets 54 and the
    // farmer 162 − 66 = 96.
    const int stationWidth = texts.station.isEmpty() ? 0 : int(shared * kStationShare);
    const int farmerWidth = int(shared * kFarmerShare) - (stationWidth > 0 ? stationWidth + kPadding : 0);
    const int productWidth = int(shared * kProductShare);
    const int weightWidth = int(shared * kWeightShare);
    int x = inner.left();

    QFont bold = option.font;
    bold.setBold(true);
    const QFont small = captionFont(option.font);
    if (stationWidth > 0) {
        drawLines(*painter, QRect(x, inner.top(), stationWidth, inner.height()),
                  {QStringLiteral("Station"), small, captionColour}, {texts.station, bold, textColour});
        x += stationWidth + kPadding;
    }
    drawLines(*painter, QRect(x, inner.top(), codeWidth, inner.height()), {texts.code, bold, textColour},
              {texts.date, small, captionColour});
    x += codeWidth + kPadding;
    drawLines(*painter, QRect(x, inner.top(), farmerWidth, inner.height()),
              {QStringLiteral("Client"), small, captionColour}, {texts.farmer, option.font, textColour});
    x += farmerWidth + kPadding;
    drawLines(*painter, QRect(x, inner.top(), productWidth, inner.height()),
              {QStringLiteral("Produit"), small, captionColour}, {texts.product, option.font, textColour});
    x += productWidth + kPadding;

    const bool completed = weighing.status == WeighingStatus::completed;
    // A non-empty cancellation text replaces the weight column with the cancellation line and the
    // reason in the error colour.
    if (!texts.cancelledWhenBy.isEmpty()) {
        // Voided: when, by whom and why, in place of a weight no one is paid for.
        drawLines(*painter, QRect(x, inner.top(), weightWidth, inner.height()),
                  {texts.cardCancelled, small, captionColour}, {texts.cardReason, option.font, AppTheme::error});
    } else {
        drawLines(*painter, QRect(x, inner.top(), weightWidth, inner.height()),
                  {texts.weightLabel, small, captionColour},
                  {texts.weight, completed ? bold : option.font, completed ? AppTheme::success : textColour});
    }

    // The status chip, right-aligned.
    const QFontMetrics chipMetrics(option.font);
    // The chip fits its text plus padding but never exceeds kChipWidth. Longer text is elided to
    // the chip's width minus 8.
    const int chipWidth = std::min(kChipWidth, chipMetrics.horizontalAdvance(texts.status) + 2 * kPadding);
    const int chipHeight = chipMetrics.height() + 8;
    const QRectF chip(inner.right() - chipWidth, inner.center().y() - chipHeight / 2.0, chipWidth, chipHeight);
    QColor fill = colour;
    // The fill is the status colour at 14% opacity, under text in the full colour.
    fill.setAlphaF(0.14);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(chip, chipHeight / 2.0, chipHeight / 2.0);
    painter->setFont(option.font);
    painter->setPen(colour);
    painter->drawText(chip, Qt::AlignCenter, chipMetrics.elidedText(texts.status, Qt::ElideRight, chipWidth - 8));
    painter->restore();
}

void WeighingsListDelegate::_paintLoading(QPainter *painter, const QStyleOptionViewItem &option) const
{
    const QPalette &palette = option.palette;
    painter->save();
    QRectF card;
    paintCardFrame(*painter, option, palette.color(QPalette::AlternateBase), card);
    painter->setFont(option.font);
    painter->setPen(palette.color(QPalette::PlaceholderText));
    // No vertical padding is taken off, so "Chargement…" is centred on the whole card height.
    const QRect inner = card.toRect().adjusted(kBarWidth + kPadding, 0, -kPadding, 0);
    painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Chargement…"));
    painter->restore();
}

} // namespace tarvola
