#pragma once

#include "features/statistics/domain/entities/weighings_filter.h"

#include "core/errors/result.h"

#include <QDateTime>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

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
    // What the completed records with a known unit price are paid, summed;
    // how many of them have one.
    double totalAmount = 0.0;
    qsizetype priced = 0;

    // Counts `weighing` in (the records are added in the list's order, so
    // the total weight is summed as the list sums it).
    void add(const WeighingEntity &weighing);
    static WeighingsExportSummary of(const WeighingsSelection &weighings);
    bool operator==(const WeighingsExportSummary &) const = default;
};

// Shared by an export's work and the screen that started it: the work
// publishes how far it is, the screen may ask it to stop. Any thread.
class WeighingsExportProgress {
public:
    // 0 to 100, over every pass the document makes over its rows.
    int percent() const { return m_percent.load(std::memory_order_relaxed); }
    void setPercent(int percent) { m_percent.store(percent, std::memory_order_relaxed); }
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

private:
    std::atomic<int> m_percent{0};
    std::atomic<bool> m_cancelled{false};
};

// The rows an export writes, which a document walks once for each pass it
// needs (the PDF measures its columns and lays out its pages before it
// paints them), every walk handing the rows in the list's order. Read from
// storage a page at a time, so that one page is held whatever the size of
// the list, or taken from a selection held in memory. Each walk stops at
// once when the export is cancelled, and keeps the first read failure.
class WeighingsExportRows {
public:
    using Page = QList<WeighingEntity>;
    using OnPage = std::function<bool(const Page &page)>;
    // Hands every row to `onPage`, a page at a time, until it returns false;
    // returns whether it went to the end, or the read's failure.
    using PageWalk = std::function<Result<bool>(const OnPage &onPage)>;

    explicit WeighingsExportRows(WeighingsSelection selection);
    // `expectedCount`: how many rows a walk is expected to hand (the
    // selection's count), for the progress.
    WeighingsExportRows(PageWalk walk, qsizetype expectedCount);

    // Set by a document before its first walk: how many walks it makes.
    void planPasses(int passes);
    void setProgress(std::shared_ptr<WeighingsExportProgress> progress) { m_progress = std::move(progress); }

    // Hands every row to `onRow` in order until it returns false. True when
    // the walk went to the end; false when `onRow` stopped it, the export was
    // cancelled or the read failed (see failure()).
    bool forEach(const std::function<bool(const WeighingEntity &)> &onRow);

    bool isCancelled() const { return m_progress && m_progress->isCancelled(); }
    // Rows of several stations (the head office's): the documents add a
    // "Station" column, first.
    void setStationColumn(bool withStation) { m_stationColumn = withStation; }
    bool stationColumn() const { return m_stationColumn; }
    const std::optional<Failure> &failure() const { return m_failure; }

private:
    bool _counted();

    std::optional<WeighingsSelection> m_selection;
    PageWalk m_walk;
    qsizetype m_expected = 0;
    int m_passes = 1;
    qsizetype m_done = 0;
    std::shared_ptr<WeighingsExportProgress> m_progress;
    std::optional<Failure> m_failure;
    bool m_stationColumn = false;
};

// The text a document returns when its rows changed between two of its
// walks (a weighing recorded or completed meanwhile): its summary would not
// match its table.
QString exportRowsChangedText();

QString exportNumber(double value);
// What a completed weighing is paid (unit price × net weight after
// refraction); none while it is not completed or without a unit price.
std::optional<double> exportAmount(const WeighingEntity &weighing);
// That amount as French writes money ("1 425 000 FCFA"), or "-".
QString exportAmountText(const WeighingEntity &weighing);
// The name heading the documents: the company's, else "Tarvola".
QString exportStationName(const QString &companyName);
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
// "Client: ", "Produit: ", "Statut: ", "Station: ". `dateSeparator` follows "Du" and
// "Au" (": " in the PDF, " " in the Word document).
QStringList exportFilterItems(const WeighingsFilter &filter, const QString &dateSeparator);

enum class WeighingsExportKind { Pdf, Word, Csv };
// "pesees_yyyy-MM-dd_HH-mm-ss.pdf", ".doc" or ".csv", stamped with `now` (two
// exports in the same minute do not replace each other).
QString exportFileName(WeighingsExportKind kind, const QDateTime &now);

} // namespace tarvola
