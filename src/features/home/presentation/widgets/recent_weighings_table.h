#pragma once

#include "features/weighings/domain/entities/weighing_entity.h"

#include <QAbstractTableModel>
#include <QTableView>

namespace tarvola {

// The latest completed weighings as table rows: "Code", "Date" (second
// weighing, "dd/MM HH:mm"), "Client", "Produit", "Poids net" (right-aligned,
// bold green). Missing values show "-" ("- kg" for the weight). The record
// of each row stays reachable, for actions on a row.
class RecentWeighingsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CodeColumn, DateColumn, FarmerColumn, ProductColumn, NetWeightColumn, ColumnCount };

    explicit RecentWeighingsModel(QList<WeighingEntity> weighings, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const WeighingEntity &weighingAt(int row) const { return m_weighings.at(row); }

private:
    QList<WeighingEntity> m_weighings;
};

// A read-only table whose columns share its width in fixed ratios
// (1.5 : 1 : 2 : 2 : 1.5) and whose height fits its rows, so it never
// scrolls inside the screen's own scrolling.
class RecentWeighingsTable : public QTableView {
    Q_OBJECT
public:
    explicit RecentWeighingsTable(RecentWeighingsModel *model, QWidget *parent = nullptr);

    RecentWeighingsModel *recentModel() const { return m_model; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _fitColumns();

    RecentWeighingsModel *m_model;
};

} // namespace tarvola
