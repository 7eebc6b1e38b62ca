/*
 * Turns weighing records into card texts and serves them to a list view from a shared,
 * page-by-page source of rows. WeighingCardTexts::of picks the weight and its label from the
 * status and, for a voided weighing, builds both a long and a compact voiding text; spoken() joins
 * the fields into one sentence. setRows swaps the source inside a model reset and routes its
 * rowsArrived signal to rowsRead. data() goes through weighingAt, which returns null for a row not
 * read yet and asks the source for it, so that row shows the loading text until its page arrives.
 */
#include "features/statistics/presentation/widgets/weighings_list_model.h"

#include "core/constants/glossary.h"
#include "features/statistics/data/services/weighings_export_values.h"
#include "features/statistics/presentation/widgets/statistics_format.h"

namespace tarvola {

WeighingCardTexts WeighingCardTexts::of(const WeighingEntity &weighing)
{
    WeighingCardTexts texts;
    texts.station = weighing.stationCode.value_or(QString());
    texts.code = weighing.weighingCode;
    texts.date = exportDateText(weighing);
    texts.farmer = exportNameText(weighing.farmerName);
    texts.product = exportNameText(weighing.productName);
    // A completed weighing shows its net weight; any other status shows weight1 under the
    // first-weighing label.
    const bool completed = weighing.status == WeighingStatus::completed;
    texts.weightLabel = completed ? QStringLiteral("Poids net") : glossary::firstWeighing();
    const auto weight = completed ? weighing.netWeight : weighing.weight1;
    texts.weight = kilogramsText(weight);
    texts.status = weighingStatusLabel(weighing.status);
    if (weighing.status == WeighingStatus::cancelled) {
        // cancellationDetails gets a copy with the reason cleared, so the reason is kept out of
        // the when/by text and goes to cancellationReason on its own.
        WeighingEntity withoutReason = weighing;
        withoutReason.cancellationReason.reset();
        // Trimmed so that empty details leave just the status: "Annulée" plus an empty detail
        // gives "Annulée", not "Annulée ".
        texts.cancelledWhenBy = (texts.status + QLatin1Char(' ') + cancellationDetails(withoutReason)).trimmed();
        if (weighing.cancellationReason && !weighing.cancellationReason->trimmed().isEmpty()) {
            texts.cancellationReason = QStringLiteral("Motif : ") + weighing.cancellationReason->trimmed();
        }
        // The compact form joins the name and the "dd/MM HH:mm" time with ", "; when both are
        // unknown the card falls back to the status alone.
        QStringList compact;
        if (weighing.cancelledByName && !weighing.cancelledByName->trimmed().isEmpty()) {
            compact << QStringLiteral("Par ") + *weighing.cancelledByName;
        }
        if (weighing.cancelledAt) {
            compact << weighing.cancelledAt->toString(QStringLiteral("dd/MM HH:mm"));
        }
        texts.cardCancelled = compact.isEmpty() ? texts.status : compact.join(QStringLiteral(", "));
        texts.cardReason = weighing.cancellationReason && !weighing.cancellationReason->trimmed().isEmpty()
                               ? weighing.cancellationReason->trimmed()
                               : QStringLiteral("-");
    }
    return texts;
}

QString WeighingCardTexts::spoken() const
{
    // The station prefix appears only when a station is set, and the reason is appended only when
    // not empty. For a voided weighing, cancelledWhenBy takes the status's place.
    return (station.isEmpty() ? QString() : QStringLiteral("Station ") + station + QStringLiteral(", ")) +
           QStringList{code,
                       date,
                       QStringLiteral("Client ") + farmer,
                       QStringLiteral("Produit ") + product,
                       weightLabel + QLatin1Char(' ') + weight,
                       cancelledWhenBy.isEmpty() ? status : cancelledWhenBy}
               .join(QStringLiteral(", ")) +
           (cancellationReason.isEmpty() ? QString() : QStringLiteral(", ") + cancellationReason);
}

void WeighingsListModel::setRows(std::shared_ptr<WeighingsListRows> rows)
{
    // The reset brackets the swap, so views drop the old row count before the new source is in
    // place.
    beginResetModel();
    // The previous source's signal is cut so its late pages cannot repaint rows of the new one.
    disconnect(m_arrived);
    m_rows = std::move(rows);
    // A null source leaves the model with no rows.
    if (m_rows) {
        m_arrived = connect(m_rows.get(), &WeighingsListRows::rowsArrived, this, &WeighingsListModel::rowsRead);
    }
    endResetModel();
}

const WeighingEntity *WeighingsListModel::weighingAt(int row) const
{
    if (!m_rows) {
        return nullptr;
    }
    const WeighingEntity *weighing = m_rows->find(row);
    if (!weighing) {
        // weighingAt is const, yet it asks for the missing page, because the rows sit behind a
        // shared pointer.
        m_rows->want(row);
    }
    return weighing;
}

int WeighingsListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_rows ? 0 : int(m_rows->size());
}

QVariant WeighingsListModel::data(const QModelIndex &index, int role) const
{
    // Rejects an index beyond the source's current size.
    if (!index.isValid() || !m_rows || index.row() >= m_rows->size()) {
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole) {
        return {};
    }
    const WeighingEntity *weighing = weighingAt(index.row());
    if (!weighing) {
        // An unread row has loading text for display and accessibility but no tooltip.
        return role == Qt::ToolTipRole ? QVariant() : QVariant(loadingText());
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return WeighingCardTexts::of(*weighing).spoken();
    }
    if (role == Qt::ToolTipRole) {
        // The voiding in full, where the card cuts it.
        const WeighingCardTexts texts = WeighingCardTexts::of(*weighing);
        // Only voided weighings get a tooltip; the trim drops the trailing newline when there is
        // no reason.
        if (!texts.cancelledWhenBy.isEmpty()) {
            return QStringList{texts.cancelledWhenBy, texts.cancellationReason}.join(QLatin1Char('\n')).trimmed();
        }
    }
    return {};
}

} // namespace tarvola
