#pragma once

#include "core/common/widgets/catalogue_view.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

namespace tarvola {

// The rows of a catalogue table as a model: the data columns, then an
// "Actions" column whose buttons the view places on the rows shown. A row
// keeps its place in the list it was given (the source row).
class CatalogueTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CatalogueTableModel(QStringList headers, QObject *parent = nullptr);

    void setRows(QList<QList<CatalogueCell>> rows);
    const QList<CatalogueCell> &cells(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList m_headers;
    QList<QList<CatalogueCell>> m_rows;
};

// What a search box keeps of a catalogue: the rows whose searched columns
// hold the text typed, without regard to case or accents; a text of digits
// (spaces, dots and dashes aside) also finds the rows whose searched columns
// hold those digits in that order ("07 01" finds "0701020304").
class CatalogueSearchModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    CatalogueSearchModel(QList<int> searchedColumns, QObject *parent = nullptr);
    void setSearchText(const QString &text);

    // Lower case, without accents: the form both sides are compared in.
    static QString folded(const QString &text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QList<int> m_columns;
    QString m_text;
    QString m_digits;
};

} // namespace tarvola
