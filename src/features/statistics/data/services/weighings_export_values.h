#pragma once

#include "features/statistics/domain/entities/weighings_filter.h"

#include <QDateTime>
#include <QStringList>

namespace tarvola {

// The values that both exported documents write for a list of weighings.
// Numbers have one decimal, a point and no thousands separator (1234.5).

// Counts and weight of the exported records; only completed records add
// their net weight (a missing one adds 0).
struct WeighingsExportSummary {
    qsizetype total = 0;
    qsizetype completed = 0;
    qsizetype pending = 0;
    qsizetype cancelled = 0;
    double totalWeight = 0.0;

    static WeighingsExportSummary of(const WeighingsSelection &weighings);
};

QString exportNumber(double value);
// The reference date as "dd/MM/yyyy HH:mm", or "-" without one.
QString exportDateText(const WeighingEntity &weighing);
// "1200.0 kg" (net weight) for a completed record, "1500.0 kg (1ère)"
// (first weight) for any other; a missing weight is written "-".
QString exportWeightText(const WeighingEntity &weighing);
// "-" when the name is absent, empty or only spaces.
QString exportNameText(const std::optional<QString> &name);
// The status cell: "Terminée", or for a voided weighing "Annulée" and, when
// known, how it was voided ("Annulée le 15/03/2024 à 17:30 par awa, motif :
// camion reparti").
QString exportStatusText(const WeighingEntity &weighing);
// When the document was built: "15/03/2024 à 10:00".
QString exportGenerationText(const QDateTime &generatedAt);

// The filter items that are set, in order: "Du" and "Au" with their date,
// "Client: ", "Produit: ", "Statut: ". `dateSeparator` follows "Du" and
// "Au" (": " in the PDF, " " in the Word document).
QStringList exportFilterItems(const WeighingsFilter &filter, const QString &dateSeparator);

enum class WeighingsExportKind { Pdf, Word, Csv };
// "pesees_yyyy-MM-dd_HH-mm-ss.pdf", ".doc" or ".csv", stamped with `now` (two
// exports in the same minute do not replace each other).
QString exportFileName(WeighingsExportKind kind, const QDateTime &now);

} // namespace tarvola
