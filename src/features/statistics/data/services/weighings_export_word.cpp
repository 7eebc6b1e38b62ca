#include "features/statistics/data/services/weighings_export_word.h"

#include "features/statistics/domain/entities/weighings_filter.h"

#include <algorithm>
#include <cstring>

namespace tarvola {

namespace {

// Fixed head of the document, up to the page title.
constexpr const char *kHead[] = {
    "<html>",
    "<head>",
    "<meta charset=\"UTF-8\">",
    "<style>",
    "body { font-family: Arial, sans-serif; margin: 40px; }",
    "h1 { color: #2e7d32; margin-bottom: 5px; }",
    "h2 { color: #333; font-size: 16px; margin-top: 0; }",
    ".filters { color: #666; font-size: 12px; margin-bottom: 20px; }",
    ".summary { background: #e8f5e9; padding: 15px; border-radius: 8px; margin-bottom: 20px; }",
    ".summary-item { display: inline-block; margin-right: 30px; text-align: center; }",
    ".summary-value { font-size: 18px; font-weight: bold; color: #2e7d32; }",
    ".summary-label { font-size: 11px; color: #666; }",
    "table { width: 100%; border-collapse: collapse; margin-top: 20px; }",
    "th { background: #2e7d32; color: white; padding: 10px; text-align: left; font-size: 12px; }",
    "td { border-bottom: 1px solid #ddd; padding: 8px; font-size: 11px; }",
    "tr:nth-child(even) { background: #f9f9f9; }",
    ".status-completed { color: #2e7d32; }",
    ".status-pending { color: #f57c00; }",
    ".status-cancelled { color: #d32f2f; }",
    ".footer { margin-top: 30px; font-size: 10px; color: #999; text-align: right; }",
    "</style>",
    "</head>",
    "<body>",
    "<h1>Tarvola</h1>",
};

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
    return QStringLiteral("<div class=\"summary-item\"><div class=\"summary-value\">") + value +
           QStringLiteral("</div><div class=\"summary-label\">") + label + QStringLiteral("</div></div>");
}

QString cell(const QString &text)
{
    return QStringLiteral("<td>") + text.toHtmlEscaped() + QStringLiteral("</td>");
}

} // namespace

std::optional<QString> writeWeighingsWordDocument(QIODevice &device, const WeighingsFilter &filter,
                                                  const WeighingsSelection &weighings, const QDateTime &generatedAt)
{
    LineWriter out(device);
    for (const char *line : kHead) {
        out.line(line);
    }
    out.line(QStringLiteral("<h2>Liste des pesées</h2>"));
    const QStringList items = exportFilterItems(filter, QStringLiteral(" "));
    if (!items.isEmpty()) {
        out.line(QStringLiteral("<div class=\"filters\"><strong>Filtres:</strong> ") +
                 items.join(QStringLiteral(" | ")).toHtmlEscaped() + QStringLiteral("</div>"));
    }
    const auto summary = WeighingsExportSummary::of(weighings);
    out.line("<div class=\"summary\">");
    out.line(summaryItem(QString::number(summary.total), QStringLiteral("Total pesées")));
    out.line(summaryItem(QString::number(summary.completed), weighingStatusCountCaption(WeighingStatus::completed)));
    out.line(summaryItem(QString::number(summary.pending), weighingStatusCountCaption(WeighingStatus::inProgress)));
    out.line(summaryItem(QString::number(summary.cancelled), weighingStatusCountCaption(WeighingStatus::cancelled)));
    out.line(summaryItem(exportNumber(summary.totalWeight) + QStringLiteral(" kg"), QStringLiteral("Poids total")));
    out.line("</div>");
    out.line("<table>");
    out.line("<tr><th>Code</th><th>Date</th><th>Client</th><th>Produit</th><th>Poids net</th><th>Statut</th></tr>");
    for (qsizetype i = 0; i < weighings.size() && !out.failed(); ++i) {
        const WeighingEntity &weighing = weighings.at(i);
        out.line("<tr>");
        out.line(cell(weighing.weighingCode));
        out.line(cell(exportDateText(weighing)));
        out.line(cell(exportNameText(weighing.farmerName)));
        out.line(cell(exportNameText(weighing.productName)));
        out.line(QStringLiteral("<td style=\"text-align: right;\">") + exportWeightText(weighing).toHtmlEscaped() +
                 QStringLiteral("</td>"));
        out.line(QStringLiteral("<td class=\"") + statusClass(weighing.status) + QStringLiteral("\">") +
                 weighingStatusLabel(weighing.status) + QStringLiteral("</td>"));
        out.line("</tr>");
    }
    out.line("</table>");
    out.line(QStringLiteral("<div class=\"footer\">Généré le ") + exportGenerationText(generatedAt) +
             QStringLiteral("</div>"));
    out.line("</body>");
    out.line("</html>");
    if (!out.flush()) {
        return device.errorString();
    }
    return std::nullopt;
}

} // namespace tarvola
