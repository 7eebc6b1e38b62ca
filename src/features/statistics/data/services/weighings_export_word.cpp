#include "features/statistics/data/services/weighings_export_word.h"

#include "core/constants/app_colours.h"
#include "features/statistics/domain/entities/weighings_filter.h"

#include <algorithm>
#include <cstring>

namespace tarvola {

namespace {

// Fixed head of the document, up to the page title. Word processors read
// it as a document of pages, not as a web page: no margin of the body (the
// page has its own), tables rather than floating boxes, and the list a
// page-wide table whose columns have widths, so that no column is squeezed
// to one character. The document begins with a table: LibreOffice, opening
// HTML without a window, drops a first paragraph and leaves its page blank.
// Its colours are written "@name" from the application's colour table.
constexpr const char *kHead[] = {
    "<html>",
    "<head>",
    "<meta charset=\"UTF-8\">",
    "<style>",
    "body { font-family: Arial, sans-serif; margin: 0; }",
    ".heading { width: 100%; border-bottom: 2px solid @success; margin-bottom: 8px; }",
    ".brand { color: @success; font-size: 20px; font-weight: bold; }",
    ".list-title { color: @documentTitle; font-size: 16px; font-weight: bold; text-align: right; }",
    ".filters { color: @documentMutedText; font-size: 12px; margin-bottom: 12px; }",
    ".summary { width: 100%; background: @primarySoft; margin-bottom: 12px; }",
    ".summary-item { text-align: center; padding: 6px; }",
    ".summary-value { font-size: 18px; font-weight: bold; color: @success; }",
    ".summary-label { font-size: 11px; color: @documentMutedText; }",
    ".list { width: 100%; border-collapse: collapse; }",
    "th { background: @success; color: white; padding: 4px; text-align: left; font-size: 12px; }",
    "td { border-bottom: 1px solid @documentRule; padding: 4px; font-size: 11px; }",
    ".status-completed { color: @success; }",
    ".status-pending { color: @documentPending; }",
    ".status-cancelled { color: @documentCancelled; }",
    ".footer { margin-top: 16px; font-size: 10px; color: @documentFooter; text-align: right; }",
    "</style>",
    "</head>",
    "<body>",
};

// The list's header row. Each column has its width in per cent of the page
// (on the header cells, where both word processors read it): the code,
// date, weight and status are never cut; the names share what is left.
constexpr const char *kListHeader =
    "<thead><tr><th width=\"16%\">Code</th><th width=\"17%\">Date</th><th width=\"15%\">Client</th>"
    "<th width=\"10%\">Produit</th><th width=\"16%\">Poids net</th><th width=\"14%\">Montant</th>"
    "<th width=\"12%\">Statut</th></tr></thead>";

// The same with the station first, for the rows of several stations.
constexpr const char *kListHeaderWithStation =
    "<thead><tr><th width=\"8%\">Station</th><th width=\"14%\">Code</th><th width=\"15%\">Date</th>"
    "<th width=\"13%\">Client</th><th width=\"10%\">Produit</th><th width=\"15%\">Poids net</th>"
    "<th width=\"13%\">Montant</th><th width=\"12%\">Statut</th></tr></thead>";

constexpr qsizetype kChunkBytes = 256 * 1024;

QString statusClass(WeighingStatus status)
{
    switch (status) {
    case WeighingStatus::completed:
        return QStringLiteral("status-completed");
    case WeighingStatus::inProgress:
        return QStringLiteral("status-pending");
    case WeighingStatus::cancelled:
        return QStringLiteral("status-cancelled");
    }
    return QStringLiteral("status-pending");
}

// Collects lines as UTF-8 and hands them to the device a chunk at a time.
class LineWriter {
public:
    explicit LineWriter(QIODevice &device) : m_device(device) { m_buffer.reserve(kChunkBytes + 4096); }

    void line(const QString &text) { _append(text.toUtf8()); }
    void line(const char *text) { _append(QByteArray::fromRawData(text, qsizetype(std::strlen(text)))); }

    bool flush()
    {
        // A short write is followed by another, so that a full disk ends in
        // a refused write and the device's error says why.
        qsizetype done = 0;
        while (!m_failed && done < m_buffer.size()) {
            const qint64 written = m_device.write(m_buffer.constData() + done, m_buffer.size() - done);
            if (written <= 0) {
                m_failed = true;
            }
            done += qsizetype(std::max<qint64>(written, 0));
        }
        m_buffer.clear();
        return !m_failed;
    }
    bool failed() const { return m_failed; }

private:
    void _append(const QByteArray &bytes)
    {
        m_buffer += bytes;
        m_buffer += '\n';
        if (m_buffer.size() >= kChunkBytes) {
            flush();
        }
    }

    QIODevice &m_device;
    QByteArray m_buffer;
    bool m_failed = false;
};

QString summaryItem(const QString &value, const QString &label)
{
    return QStringLiteral("<td class=\"summary-item\" align=\"center\"><div class=\"summary-value\">") + value +
           QStringLiteral("</div><div class=\"summary-label\">") + label + QStringLiteral("</div></td>");
}

QString cell(const QString &text)
{
    return QStringLiteral("<td>") + text.toHtmlEscaped() + QStringLiteral("</td>");
}

} // namespace

std::optional<QString> writeWeighingsWordDocument(QIODevice &device, const WeighingsFilter &filter,
                                                  const WeighingsSelection &weighings, const QDateTime &generatedAt,
                                                  const QString &companyName)
{
    WeighingsExportRows rows(weighings);
    return writeWeighingsWordDocument(device, filter, rows, generatedAt, companyName);
}

std::optional<QString> writeWeighingsWordDocument(QIODevice &device, const WeighingsFilter &filter,
                                                  WeighingsExportRows &rows, const QDateTime &generatedAt,
                                                  const QString &companyName)
{
    rows.planPasses(2);
    WeighingsExportSummary summary;
    if (!rows.forEach([&summary](const WeighingEntity &weighing) {
            summary.add(weighing);
            return true;
        })) {
        return QStringLiteral("la lecture des pesées s'est arrêtée");
    }
    LineWriter out(device);
    for (const char *line : kHead) {
        out.line(AppColours::fill(QString::fromUtf8(line), &Rgb::cssHex));
    }
    // The station's own name heads the list (as typed, never markup).
    out.line(QStringLiteral("<table class=\"heading\" width=\"100%\" cellspacing=\"0\" cellpadding=\"4\"><tr>"
                            "<td class=\"brand\">") +
             exportStationName(companyName).toHtmlEscaped() +
             QStringLiteral("</td><td class=\"list-title\" align=\"right\">Liste des pesées</td></tr></table>"));
    const QStringList items = exportFilterItems(filter, QStringLiteral(" "));
    if (!items.isEmpty()) {
        out.line(QStringLiteral("<div class=\"filters\"><strong>Filtres:</strong> ") +
                 items.join(QStringLiteral(" | ")).toHtmlEscaped() + QStringLiteral("</div>"));
    }
    out.line("<table class=\"summary\" width=\"100%\" cellspacing=\"0\" cellpadding=\"6\"><tr>");
    out.line(summaryItem(QString::number(summary.total), QStringLiteral("Total pesées")));
    out.line(summaryItem(QString::number(summary.completed), weighingStatusCountCaption(WeighingStatus::completed)));
    out.line(summaryItem(QString::number(summary.pending), weighingStatusCountCaption(WeighingStatus::inProgress)));
    out.line(summaryItem(QString::number(summary.cancelled), weighingStatusCountCaption(WeighingStatus::cancelled)));
    out.line(summaryItem(exportNumber(summary.totalWeight) + QStringLiteral(" kg"), QStringLiteral("Poids total")));
    if (summary.priced > 0) {
        out.line(summaryItem(amountText(summary.totalAmount).toHtmlEscaped(), QStringLiteral("Montant total")));
    }
    out.line("</tr></table>");
    out.line("<table class=\"list\" width=\"100%\" cellspacing=\"0\" cellpadding=\"4\">");
    out.line(rows.stationColumn() ? kListHeaderWithStation : kListHeader);
    WeighingsExportSummary written;
    // With the station's column the table is narrow enough for a word
    // processor to break the code at its dash, the date from its time and
    // "(1ère)" from the weight: those cells are kept on one line.
    const QString keptWhole = rows.stationColumn() ? QStringLiteral("<td nowrap") : QStringLiteral("<td");
    const bool walked = rows.forEach([&](const WeighingEntity &weighing) {
        written.add(weighing);
        out.line("<tr>");
        if (rows.stationColumn()) {
            out.line(cell(exportNameText(weighing.stationCode)));
        }
        out.line(keptWhole + QStringLiteral(">") + weighing.weighingCode.toHtmlEscaped() + QStringLiteral("</td>"));
        out.line(keptWhole + QStringLiteral(">") + exportDateText(weighing).toHtmlEscaped() + QStringLiteral("</td>"));
        out.line(cell(exportNameText(weighing.farmerName)));
        out.line(cell(exportNameText(weighing.productName)));
        out.line(keptWhole + QStringLiteral(" style=\"text-align: right;\">") +
                 exportWeightText(weighing).toHtmlEscaped() + QStringLiteral("</td>"));
        out.line(QStringLiteral("<td style=\"text-align: right;\">") + exportAmountText(weighing).toHtmlEscaped() +
                 QStringLiteral("</td>"));
        out.line(QStringLiteral("<td class=\"") + statusClass(weighing.status) + QStringLiteral("\">") +
                 exportStatusText(weighing).toHtmlEscaped() + QStringLiteral("</td>"));
        out.line("</tr>");
        return !out.failed();
    });
    if (out.failed()) {
        return device.errorString();
    }
    if (!walked) {
        return QStringLiteral("la lecture des pesées s'est arrêtée");
    }
    if (!(written == summary)) {
        return exportRowsChangedText();
    }
    out.line("</table>");
    out.line(QStringLiteral("<div class=\"footer\">Généré le ") + exportGenerationText(generatedAt) +
             QStringLiteral(" par Tarvola</div>"));
    out.line("</body>");
    out.line("</html>");
    if (!out.flush()) {
        return device.errorString();
    }
    return std::nullopt;
}

} // namespace tarvola
