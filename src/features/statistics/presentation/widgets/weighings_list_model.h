#pragma once

#include "features/statistics/domain/entities/weighings_filter.h"

#include <QAbstractListModel>

namespace tarvola {

// The texts of one weighing card, as the card shows them and as a screen
// reader reads them.
struct WeighingCardTexts {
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

    static WeighingCardTexts of(const WeighingEntity &weighing);
    // "20240315-0001, 15/03/2024 10:00, Client Awa, Produit Cacao, Poids net 1200.0 kg, Terminée"
    QString spoken() const;
};

// The selected weighings as rows of a list view. The records stay in the
// shared selection; a row is read only when the view asks for it, so only
// visible cards are ever built.
class WeighingsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setWeighings(WeighingsSelection weighings);
    const WeighingsSelection &weighings() const { return m_weighings; }
    const WeighingEntity &weighingAt(int row) const { return m_weighings.at(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display and accessible text: the card's spoken form.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    WeighingsSelection m_weighings;
};

} // namespace tarvola
