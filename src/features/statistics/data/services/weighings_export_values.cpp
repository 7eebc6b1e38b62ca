#include "features/statistics/data/services/weighings_export_values.h"

namespace tarvola {

WeighingsExportSummary WeighingsExportSummary::of(const WeighingsSelection &weighings)
{
    WeighingsExportSummary summary;
    summary.total = weighings.size();
    for (qsizetype i = 0; i < weighings.size(); ++i) {
        const WeighingEntity &weighing = weighings.at(i);
        switch (weighing.status) {
        case WeighingStatus::completed:
            ++summary.completed;
            summary.totalWeight += weighing.netWeight.value_or(0.0);
            break;
        case WeighingStatus::inProgress:
            ++summary.pending;
            break;
        case WeighingStatus::cancelled:
            ++summary.cancelled;
            break;
        }
    }
    return summary;
}

QString exportNumber(double value)
{
    // + 0.0: a sum of nothing or of zeros never reads "-0.0".
    return QString::number(value + 0.0, 'f', 1);
}

QString exportDateText(const WeighingEntity &weighing)
{
    const auto date = weighingReferenceDate(weighing);
    return date ? date->toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QStringLiteral("-");
}

QString exportWeightText(const WeighingEntity &weighing)
{
    if (weighing.status == WeighingStatus::completed) {
        return (weighing.netWeight ? exportNumber(*weighing.netWeight) : QStringLiteral("-")) + QStringLiteral(" kg");
    }
    return (weighing.weight1 ? exportNumber(*weighing.weight1) : QStringLiteral("-")) + QStringLiteral(" kg (1ère)");
}

QString exportNameText(const std::optional<QString> &name)
{
    // An empty name (or one of spaces, as an old upgrade left some) reads
    // as no name, as on the home screen.
    return name && !name->trimmed().isEmpty() ? *name : QStringLiteral("-");
}

QString exportStatusText(const WeighingEntity &weighing)
{
    const QString details = cancellationDetails(weighing);
    return details.isEmpty() ? weighingStatusLabel(weighing.status)
                             : weighingStatusLabel(weighing.status) + QLatin1Char(' ') + details;
}

QString exportGenerationText(const QDateTime &generatedAt)
{
    return generatedAt.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" à ") +
           generatedAt.toString(QStringLiteral("HH:mm"));
}

QStringList exportFilterItems(const WeighingsFilter &filter, const QString &dateSeparator)
{
    QStringList items;
    if (filter.startDate) {
        items << QStringLiteral("Du") + dateSeparator + filter.startDate->toString(QStringLiteral("dd/MM/yyyy"));
    }
    if (filter.endDate) {
        items << QStringLiteral("Au") + dateSeparator + filter.endDate->toString(QStringLiteral("dd/MM/yyyy"));
    }
    if (filter.farmerName && !filter.farmerName->isEmpty()) {
        items << QStringLiteral("Client: ") + *filter.farmerName;
    }
    if (filter.productName && !filter.productName->isEmpty()) {
        items << QStringLiteral("Produit: ") + *filter.productName;
    }
    if (filter.status) {
        items << QStringLiteral("Statut: ") + weighingStatusLabel(*filter.status);
    }
    return items;
}

QString exportFileName(WeighingsExportKind kind, const QDateTime &now)
{
    return QStringLiteral("pesees_") + now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
           (kind == WeighingsExportKind::Pdf    ? QStringLiteral(".pdf")
            : kind == WeighingsExportKind::Word ? QStringLiteral(".doc")
                                                : QStringLiteral(".csv"));
}

} // namespace tarvola
