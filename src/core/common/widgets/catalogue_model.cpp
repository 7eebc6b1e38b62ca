/*
 * Table model holding the catalogue's cells row by row, and a filter proxy over it that the search
 * box drives. The view shows the proxy's rows and maps them back to source rows. The proxy
 * compares folded text, plus a digits-only form when the search is made of digits.
 */
#include "core/common/widgets/catalogue_model.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_theme.h"

namespace tarvola {

CatalogueTableModel::CatalogueTableModel(QStringList headers, QObject *parent)
    : QAbstractTableModel(parent), m_headers(std::move(headers))
{
}

void CatalogueTableModel::setRows(QList<QList<CatalogueCell>> rows)
{
    // A full reset: views and proxies drop their rows, and persistent indexes into the old list
    // become invalid.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int CatalogueTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the root has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CatalogueTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant CatalogueTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return {};
    }
    const auto &cells = m_rows.at(index.row());
    // Any column past the row's own cells is read as the actions column.
    if (index.column() >= cells.size()) {
        // The actions column: its buttons, as a screen reader names them.
        return role == Qt::AccessibleTextRole ? QVariant(QStringLiteral("Modifier, Supprimer")) : QVariant();
    }
    const CatalogueCell &cell = cells.at(index.column());
    // A cell with activeMark is drawn as an icon only. It has no display text, so a search never
    // matches it.
    if (cell.activeMark) {
        const bool active = *cell.activeMark;
        switch (role) {
        case Qt::DecorationRole: {
            // Two icons for the whole table, not one per row.
            static const QIcon yes = appIcon(AppIconKind::Check, AppTheme::success);
            static const QIcon no = appIcon(AppIconKind::Cancel, AppTheme::error);
            return active ? yes : no;
        }
        case Qt::AccessibleTextRole:
            return active ? QStringLiteral("Oui") : QStringLiteral("Non");
        case Qt::UserRole:
            return active;
        default:
            return {};
        }
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) {
        return cell.text;
    }
    return {};
}

QVariant CatalogueTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size()) {
        return m_headers.at(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

CatalogueSearchModel::CatalogueSearchModel(QList<int> searchedColumns, QObject *parent)
    : QSortFilterProxyModel(parent), m_columns(std::move(searchedColumns))
{
}

QString CatalogueSearchModel::folded(const QString &text)
{
    // NFKD splits accented letters into a base letter and combining marks. Dropping the
    // non-spacing marks and lowering the rest turns "Élodie" into "elodie".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar character : decomposed) {
        if (character.category() != QChar::Mark_NonSpacing) {
            result.append(character.toLower());
        }
    }
    return result;
}

namespace {
QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar character : text) {
        // isDigit is Unicode-wide, not only 0-9.
        if (character.isDigit()) {
            digits.append(character);
        }
    }
    return digits;
}

// True only for text with at least one digit and nothing besides but spaces, dots and dashes.
// Empty text gives false.
bool onlyDigitsAndSeparators(const QString &text)
{
    bool digit = false;
    for (const QChar character : text) {
        if (character.isDigit()) {
            digit = true;
        } else if (!character.isSpace() && character != QLatin1Char('.') && character != QLatin1Char('-')) {
            return false;
        }
    }
    return digit;
}
} // namespace

void CatalogueSearchModel::setSearchText(const QString &text)
{
    const QString trimmed = text.trimmed();
    m_text = folded(trimmed);
    // "07.01-02" keeps the digits "070102" for the digit search. "Ali 07" has a letter, so it
    // leaves no digits and matches by text only.
    m_digits = onlyDigitsAndSeparators(trimmed) ? digitsOf(trimmed) : QString();
    // Re-runs the filter over every source row.
    invalidateRowsFilter();
}

bool CatalogueSearchModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // An empty search, or a blank one once trimmed, keeps every row.
    if (m_text.isEmpty()) {
        return true;
    }
    for (const int column : m_columns) {
        // Reads each searched column's display text; a row passes on the first column that
        // matches. Example: "07.01" against "07 01 02 03 04" fails as text, but its digits "0701"
        // lie inside "0701020304".
        const QString value = sourceModel()->index(sourceRow, column, sourceParent).data().toString();
        if (folded(value).contains(m_text) || (!m_digits.isEmpty() && digitsOf(value).contains(m_digits))) {
            return true;
        }
    }
    return false;
}

} // namespace tarvola
