/*
 * Holds the text and number helpers shared by the export writers, the per-status summary of a
 * list, and WeighingsExportRows, which feeds rows to a writer either from a held selection or from
 * a page-by-page walk. Each pass through forEach counts its rows against the expected count times
 * the planned passes to report a percentage, and checks for a cancel before every row. It also
 * keeps a walk's read failure for the caller to pick up. The date, weight, name and amount texts
 * read "-" when the value is missing.
 */
#include "features/statistics/data/services/weighings_export_values.h"

#include <algorithm>

namespace tarvola {

void WeighingsExportSummary::add(const WeighingEntity &weighing)
{
    // Every weighing counts in total, but only completed ones add weight, and only those with an
    // amount add to totalAmount and priced, so priced may be less than completed.
    ++total;
    switch (weighing.status) {
    case WeighingStatus::completed:
        ++completed;
        totalWeight += weighing.netWeight.value_or(0.0);
        if (const auto amount = exportAmount(weighing)) {
            totalAmount += *amount;
            ++priced;
        }
        break;
    case WeighingStatus::inProgress:
        ++pending;
        break;
    case WeighingStatus::cancelled:
        ++cancelled;
        break;
    }
}

WeighingsExportSummary WeighingsExportSummary::of(const WeighingsSelection &weighings)
{
    WeighingsExportSummary summary;
    for (qsizetype i = 0; i < weighings.size(); ++i) {
        summary.add(weighings.at(i));
    }
    return summary;
}

WeighingsExportRows::WeighingsExportRows(WeighingsSelection selection)
    : m_selection(std::move(selection)), m_expected(m_selection->size())
{
}

WeighingsExportRows::WeighingsExportRows(PageWalk walk, qsizetype expectedCount)
    : m_walk(std::move(walk)), m_expected(expectedCount)
{
}

void WeighingsExportRows::planPasses(int passes)
{
    // Fewer than one pass is taken as one, and the row count restarts for the new plan.
    m_passes = std::max(passes, 1);
    m_done = 0;
}

bool WeighingsExportRows::_counted()
{
    if (isCancelled()) {
        return false;
    }
    ++m_done;
    if (m_progress && m_expected > 0) {
        // Never 100 before the file is whole.
        const qint64 planned = qint64(m_expected) * m_passes;
        // Example: 200 expected rows over 3 passes with 300 rows done gives 300 * 100 / 600 = 50
        // percent; the product is computed in 64 bits.
        m_progress->setPercent(int(std::min<qint64>(99, qint64(m_done) * 100 / planned)));
    }
    return true;
}

bool WeighingsExportRows::forEach(const std::function<bool(const WeighingEntity &)> &onRow)
{
    // A stored read failure or a cancel makes every later pass stop at once, before any row is
    // read.
    if (m_failure || isCancelled()) {
        return false;
    }
    if (m_selection) {
        for (qsizetype i = 0; i < m_selection->size(); ++i) {
            if (!_counted() || !onRow(m_selection->at(i))) {
                return false;
            }
        }
        return true;
    }
    const Result<bool> walked = m_walk([&](const Page &page) {
        for (const WeighingEntity &weighing : page) {
            if (!_counted() || !onRow(weighing)) {
                return false;
            }
        }
        return true;
    });
    // A walk that could not read keeps its failure for failure(). A walk stopped by onRow or by a
    // cancel returns false without storing one.
    if (!walked) {
        m_failure = walked.error();
        return false;
    }
    return *walked;
}

QString exportRowsChangedText()
{
    return QStringLiteral("la liste des pesées a changé pendant l'export (une pesée enregistrée entre-temps) : "
                          "relancez l'export");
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
        // Example: a completed weighing with a net weight of 1200.5 gives "1200.5 kg"; one in
        // progress with a first weight of 800 gives "800.0 kg (1ère)".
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
        // dateSeparator goes between "Du" or "Au" and the date; an empty farmer, product or
        // station name adds no item.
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
    if (filter.stationCode && !filter.stationCode->isEmpty()) {
        items << QStringLiteral("Station: ") + *filter.stationCode;
    }
    return items;
}

std::optional<double> exportAmount(const WeighingEntity &weighing)
{
    // An amount exists only for a completed weighing with a net weight; the price and the
    // refracted weight are left to calculateAmount.
    if (weighing.status != WeighingStatus::completed || !weighing.netWeight) {
        return std::nullopt;
    }
    return calculateAmount(weighing.productPrice, *weighing.netWeight, weighing.refractedWeight);
}

QString exportAmountText(const WeighingEntity &weighing)
{
    const auto amount = exportAmount(weighing);
    return amount ? amountText(*amount) : QStringLiteral("-");
}

QString exportStationName(const QString &companyName)
{
    const QString name = companyName.trimmed();
    // A name made only of spaces also falls back to "Tarvola".
    return name.isEmpty() ? QStringLiteral("Tarvola") : name;
}

QString exportFileName(WeighingsExportKind kind, const QDateTime &now)
{
    // The stamp goes down to the second, and any kind other than Pdf or Word gets ".csv".
    return QStringLiteral("pesees_") + now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
           (kind == WeighingsExportKind::Pdf    ? QStringLiteral(".pdf")
            : kind == WeighingsExportKind::Word ? QStringLiteral(".doc")
                                                : QStringLiteral(".csv"));
}

} // namespace tarvola
