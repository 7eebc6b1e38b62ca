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

// The selected weighings as rows of a list view: as many rows as the list's
// count from the start (the scroll bar is right at once), each read when the
// view first asks for it, page by page, and dropped again once far from view
// (see WeighingsListRows), so memory stays the same however long the list.
// A row not read yet shows as a card being loaded ("Chargement…") until its
// page arrives. Only visible cards are ever built.
class WeighingsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    static QString loadingText() { return QStringLiteral("Chargement de la pesée…"); }

    void setRows(std::shared_ptr<WeighingsListRows> rows);
    const std::shared_ptr<WeighingsListRows> &rows() const { return m_rows; }
    // The weighing of `row` when read, else null (and its page asked for).
    const WeighingEntity *weighingAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display and accessible text: the card's spoken form.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    // Rows [first, last], shown as being loaded until now, have arrived: a
    // view repaints them. Not dataChanged: on this Qt any dataChanged lays
    // a list view out again over every row (30 ms at a million rows, for each
    // page), and nothing a view measures changes (every card has the same
    // size); a screen reader reads the rows' text when it asks for it.
    void rowsRead(int first, int last);

private:
    std::shared_ptr<WeighingsListRows> m_rows;
    QMetaObject::Connection m_arrived;
};

} // namespace tarvola
