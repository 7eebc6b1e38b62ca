/*
 * Builds the table of completed weighings. RecentWeighingsModel turns a fixed list of
 * WeighingEntity into five columns and formats each one by role. RecentWeighingsTable shows that
 * model read-only, with one selectable row at a time. The table takes ownership of the model by
 * reparenting it and sets its own height once, at construction, to fit every row. On each resize
 * it splits the viewport width over the columns by kColumnRatios. The model's list is set in its
 * constructor and has no setter, so the row count never changes after that and the height stays
 * correct.
 */
#include "features/home/presentation/widgets/recent_weighings_table.h"

#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/data_label.h"
#include "features/statistics/presentation/widgets/statistics_format.h"

#include <QFont>
#include <QHeaderView>

#include <array>

namespace tarvola {

namespace {
// Relative column widths in Column order. They sum to 8.0, so the Client column gets 2/8 of the
// viewport. An initializer left out would be zero and give that column no width.
constexpr std::array<double, RecentWeighingsModel::ColumnCount> kColumnRatios{1.5, 1.0, 2.0, 2.0, 1.5};
} // namespace

RecentWeighingsModel::RecentWeighingsModel(QList<WeighingEntity> weighings, QObject *parent)
    : QAbstractTableModel(parent), m_weighings(std::move(weighings))
{
}

int RecentWeighingsModel::rowCount(const QModelIndex &parent) const
{
    // Flat table: an index with a valid parent has no rows, as a table model must report.
    return parent.isValid() ? 0 : int(m_weighings.size());
}

int RecentWeighingsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RecentWeighingsModel::data(const QModelIndex &index, int role) const
{
    // Guards against an index that points past the list. A column outside the enum falls through
    // to an empty value below.
    if (!index.isValid() || index.row() >= m_weighings.size()) {
        return {};
    }
    const WeighingEntity &weighing = m_weighings.at(index.row());
    // Only the net weight column gets its own alignment, font and colour.
    const bool weightColumn = index.column() == NetWeightColumn;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case CodeColumn:
            return weighingCodeText(weighing);
        case DateColumn:
            // The date of the second weighing as day/month hour:minute, with no year. A weighing
            // that has no second date shows "-".
            return weighing.weighingDate2 ? weighing.weighingDate2->toString(QStringLiteral("dd/MM HH:mm"))
                                          : QStringLiteral("-");
        case FarmerColumn:
            return textOrDash(weighing.farmerName);
        case ProductColumn:
            return textOrDash(weighing.productName);
        case NetWeightColumn:
            return kilogramsText(weighing.netWeight);
        }
        return {};
    // Weights are right-aligned so the figures line up. Every other column is left-aligned.
    case Qt::TextAlignmentRole:
        return weightColumn ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                            : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::FontRole:
        if (weightColumn) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ForegroundRole:
        // The other columns return an invalid QVariant, so the view's palette colour applies to
        // them.
        return weightColumn ? QVariant(AppTheme::success) : QVariant();
    default:
        return {};
    }
}

QVariant RecentWeighingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        // The vertical header and the roles other than display go to the base class. The table
        // hides the vertical header anyway.
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case CodeColumn:
        return QStringLiteral("Code");
    case DateColumn:
        return QStringLiteral("Date");
    case FarmerColumn:
        return QStringLiteral("Client");
    case ProductColumn:
        return QStringLiteral("Produit");
    case NetWeightColumn:
        return QStringLiteral("Poids net");
    }
    return {};
}

RecentWeighingsTable::RecentWeighingsTable(RecentWeighingsModel *model, QWidget *parent)
    : QTableView(parent), m_model(model)
{
    // Reparented to the table, so the model is deleted with it and m_model stays valid as long as
    // the table lives.
    model->setParent(this);
    setModel(model);
    setObjectName(QStringLiteral("recentWeighingsTable"));
    setAccessibleName(QStringLiteral("Dernières pesées terminées"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->hide();
    // Fixed sections: column widths come only from _fitColumns, not from the user dragging or from
    // content.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    // Rows are sized first, so verticalHeader()->length() below is the true sum of the row
    // heights.
    resizeRowsToContents();
    // The height is the header, plus all rows, plus both frame edges, plus 2 px. With a 30 px
    // header, five 28 px rows and a 1 px frame, that gives 30 + 140 + 2 + 2 = 174. The list is
    // fixed, so this is computed only once.
    setFixedHeight(horizontalHeader()->sizeHint().height() + verticalHeader()->length() + 2 * frameWidth() + 2);
}

void RecentWeighingsTable::resizeEvent(QResizeEvent *event)
{
    // The base resize runs first, so viewport() already has its new width when the columns are
    // fitted.
    QTableView::resizeEvent(event);
    _fitColumns();
}

void RecentWeighingsTable::_fitColumns()
{
    double ratioSum = 0.0;
    for (double ratio : kColumnRatios) {
        ratioSum += ratio;
    }
    const int width = viewport()->width();
    int used = 0;
    for (int column = 0; column < RecentWeighingsModel::ColumnCount; ++column) {
        // The last column takes whatever the rounded-down columns left, so the widths add up
        // exactly to the viewport. For width 803, the ratios give 150.56, 100.38, 200.75 and
        // 200.75. These are truncated to 150, 100, 200 and 200, and the last column gets 803 - 650
        // = 153.
        const int columnWidth = column + 1 == RecentWeighingsModel::ColumnCount
                                    ? width - used
                                    : int(width * kColumnRatios[std::size_t(column)] / ratioSum);
        setColumnWidth(column, columnWidth);
        used += columnWidth;
    }
}

} // namespace tarvola
