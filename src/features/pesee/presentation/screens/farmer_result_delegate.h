#pragma once

#include <QStyledItemDelegate>

namespace tarvola {

// One farmer found by the search: a round badge with the name's initial,
// the name, and the phone number under it as secondary text. Items carry
// the name as their display text and the phone in `PhoneRole`; the
// accessible text reads both.
class FarmerResultDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int PhoneRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace tarvola
