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
    const bool completed = weighing.status == WeighingStatus::completed;
    texts.weightLabel = completed ? QStringLiteral("Poids net") : glossary::firstWeighing();
    const auto weight = completed ? weighing.netWeight : weighing.weight1;
    texts.weight = kilogramsText(weight);
    texts.status = weighingStatusLabel(weighing.status);
    if (weighing.status == WeighingStatus::cancelled) {
        WeighingEntity withoutReason = weighing;
        withoutReason.cancellationReason.reset();
        texts.cancelledWhenBy = (texts.status + QLatin1Char(' ') + cancellationDetails(withoutReason)).trimmed();
        if (weighing.cancellationReason && !weighing.cancellationReason->trimmed().isEmpty()) {
            texts.cancellationReason = QStringLiteral("Motif : ") + weighing.cancellationReason->trimmed();
        }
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
    beginResetModel();
    disconnect(m_aboutToAppend);
    disconnect(m_appended);
    m_rows = std::move(rows);
    if (m_rows) {
        m_aboutToAppend = connect(m_rows.get(), &WeighingsListRows::rowsAboutToBeAppended, this,
                                  [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
        m_appended = connect(m_rows.get(), &WeighingsListRows::rowsAppended, this, [this] { endInsertRows(); });
    }
    endResetModel();
}

int WeighingsListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_rows ? 0 : int(m_rows->size());
}

bool WeighingsListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_rows && m_rows->canFetchMore();
}

void WeighingsListModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent)) {
        m_rows->fetchMore();
    }
}

QVariant WeighingsListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_rows || index.row() >= m_rows->size()) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return WeighingCardTexts::of(m_rows->at(index.row())).spoken();
    }
    if (role == Qt::ToolTipRole) {
        // The voiding in full, where the card cuts it.
        const WeighingCardTexts texts = WeighingCardTexts::of(m_rows->at(index.row()));
        if (!texts.cancelledWhenBy.isEmpty()) {
            return QStringList{texts.cancelledWhenBy, texts.cancellationReason}.join(QLatin1Char('\n')).trimmed();
        }
    }
    return {};
}

} // namespace tarvola
