#pragma once

#include "features/statistics/presentation/state/weighings_list_rows.h"

#include <QAbstractListModel>

namespace tarvola {

// The texts of one weighing card, as the card shows them and as a screen
// reader reads them.
struct WeighingCardTexts {
    QString station; // the head office's rows: the station's code; else empty
    QString code;
    QString date;        // "dd/MM/yyyy HH:mm" or "-"
    QString farmer;      // or "-"
    QString product;     // or "-"
    QString weightLabel; // "Poids net" for a completed record, else "1ère pesée"
    QString weight;      // "1200.0 kg", "- kg" when missing
    QString status;      // "En attente", "Terminée", "Annulée"
    // A voided weighing: "Annulée le 15/03/2024 à 17:30 par awa" and
    // "Motif : camion reparti" (each empty when unknown); the card shows them
    // in place of the weight. Empty for any other weighing.
    QString cancelledWhenBy;
    QString cancellationReason;
    // The same, short enough for the card's column: "Par chef, 15/03 09:10"
    // and the reason alone ("-" when none).
    QString cardCancelled;
    QString cardReason;

    static WeighingCardTexts of(const WeighingEntity &weighing);
    // "20240315-0001, 15/03/2024 10:00, Client Awa, Produit Cacao, Poids net 1200.0 kg, Terminée"
    QString spoken() const;
};

// The selected weighings as rows of a list view, read page by page: the
// view asks for the next page (canFetchMore, fetchMore) as it scrolls near
// the end of the rows read, and the page is added when it has arrived. A
// row is read only when the view asks for it, so only visible cards are
// ever built.
class WeighingsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(std::shared_ptr<WeighingsListRows> rows);
    const std::shared_ptr<WeighingsListRows> &rows() const { return m_rows; }
    const WeighingEntity &weighingAt(int row) const { return m_rows->at(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display and accessible text: the card's spoken form.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    std::shared_ptr<WeighingsListRows> m_rows;
    QMetaObject::Connection m_aboutToAppend;
    QMetaObject::Connection m_appended;
};

} // namespace tarvola
