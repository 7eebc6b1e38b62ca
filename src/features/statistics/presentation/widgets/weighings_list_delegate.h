#pragma once

#include <QStyledItemDelegate>

namespace tarvola {

// Paints one weighing card per row of a WeighingsListModel: a bar in the
// status colour, the code over the reference date, "Client" and "Produit"
// over their names, the weight, and a chip with the status. Every card has
// the same height, so that the view never measures rows it does not show.
// A row whose page is still being read is an empty card that says so.
class WeighingsListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void _paintLoading(QPainter *painter, const QStyleOptionViewItem &option) const;
};

} // namespace tarvola
