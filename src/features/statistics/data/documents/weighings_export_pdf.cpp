#include "features/statistics/data/documents/weighings_export_pdf.h"

#include "core/common/widgets/app_theme.h"
#include "features/statistics/domain/entities/weighings_filter.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

namespace tarvola {

namespace {

// The document's own colours (printed, so independent of the screen theme
// except for the brand green).
struct DocumentColours {
    static constexpr QColor brand = AppTheme::success;
    static constexpr QColor text = AppTheme::black;
    static constexpr QColor filterTitle = AppTheme::tabText;
    static constexpr QColor caption = AppTheme::secondaryText;
    static constexpr QColor summaryFill = AppTheme::primarySoft;
    static constexpr QColor headerText = AppTheme::white;
};

// Sizes in points.
constexpr double kTitleGap = 8;
constexpr double kFilterTitleGap = 4;
constexpr double kFilterItemGap = 16;
constexpr double kFooterGap = 8;
constexpr double kSummaryPadding = 12;
constexpr double kSummaryRadius = 8;
constexpr double kSummaryValueGap = 2;
constexpr double kSummaryAfter = 20;
constexpr double kCellPadding = 5;
constexpr double kHeaderRowMinimum = 28;
constexpr double kRowMinimum = 24;
constexpr double kThinLine = 0.5;

constexpr int kColumnCount = 6;
struct Column {
    const char *header;
    Qt::Alignment alignment;
};
constexpr std::array<Column, kColumnCount> kColumns = {{
    {"Code", Qt::AlignLeft},
    {"Date", Qt::AlignHCenter},
    {"Client", Qt::AlignLeft},
    {"Produit", Qt::AlignLeft},
    {"Poids net", Qt::AlignRight},
    {"Statut", Qt::AlignHCenter},
}};

QFont documentFont(double points, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Helvetica")});
    font.setStyleHint(QFont::SansSerif);
    // No ligatures: "fi" stays two letters, so that a reader's search and
    // copy find "Kofi" as typed (and plain Latin text lays out faster).
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// One line of a cell: line breaks and tabs in stored names become spaces.
QString cellLine(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() < 0x20) {
            c = QLatin1Char(' ');
        }
    }
    return text;
}

QString cellText(const WeighingEntity &weighing, int column)
{
    switch (column) {
    case 0:
        return cellLine(weighing.weighingCode);
    case 1:
        return exportDateText(weighing);
    case 2:
        return cellLine(exportNameText(weighing.farmerName));
    case 3:
        return cellLine(exportNameText(weighing.productName));
    case 4:
        return exportWeightText(weighing);
    default:
        return cellLine(exportStatusText(weighing));
    }
}

class PdfPainter {
public:
    PdfPainter(QPdfWriter &writer, const WeighingsFilter &filter, const WeighingsSelection &weighings,
               const QDateTime &generatedAt)
        : m_writer(writer), m_filter(filter), m_weighings(weighings), m_generatedAt(generatedAt),
          m_unit(writer.resolution() / 72.0), m_title(documentFont(20, true)), m_subtitle(documentFont(16, true)),
          m_filterTitle(documentFont(10, true)), m_filterItem(documentFont(9)), m_footer(documentFont(8)),
          m_summaryValue(documentFont(14, true)), m_summaryLabel(documentFont(8)), m_headerCell(documentFont(9, true)),
          m_cell(documentFont(8)), m_cellMetrics(m_cell, &writer)
    {
        const QRectF page = writer.pageLayout().paintRectPixels(writer.resolution());
        m_width = page.width();
        m_height = page.height();
    }

    std::optional<QString> paint()
    {
        _layOutHeader();
        _layOutColumns();
        _layOutRows();
        _paginate();

        QPainter painter;
        if (!painter.begin(&m_writer)) {
            return QStringLiteral("le document PDF n'a pas pu être commencé");
        }
        m_painter = &painter;
        for (qsizetype page = 0; page < qsizetype(m_pages.size()); ++page) {
            if (page > 0 && !m_writer.newPage()) {
                painter.end();
                return QStringLiteral("une nouvelle page n'a pas pu être ajoutée au document PDF");
            }
            _paintPage(page);
        }
        if (!painter.end()) {
            return QStringLiteral("le document PDF n'a pas pu être terminé");
        }
        return std::nullopt;
    }

private:
    struct Page {
        qsizetype firstRow;
        qsizetype endRow; // one past the last row
    };

    double pt(double points) const { return points * m_unit; }
    QFontMetricsF metrics(const QFont &font) const { return QFontMetricsF(font, &m_writer); }

    void _layOutHeader()
    {
        m_titleRowHeight = std::max(metrics(m_title).height(), metrics(m_subtitle).height());
        m_headerHeight = m_titleRowHeight + pt(kTitleGap) + pt(kThinLine) + pt(kTitleGap);
        // Filter items flow on lines of the page's width, 16 points apart;
        // an item longer than a line is cut with an ellipsis.
        const QFontMetricsF itemMetrics = metrics(m_filterItem);
        for (const QString &item : exportFilterItems(m_filter, QStringLiteral(": "))) {
            const QString text = itemMetrics.elidedText(cellLine(item), Qt::ElideRight, m_width);
            const double width = itemMetrics.horizontalAdvance(text);
            if (m_filterLines.isEmpty() || m_filterLines.last().width + pt(kFilterItemGap) + width > m_width) {
                m_filterLines.append(FilterLine{});
            }
            auto &line = m_filterLines.last();
            if (!line.items.isEmpty()) {
                line.width += pt(kFilterItemGap);
            }
            line.items.append(FilterItem{text, line.width});
            line.width += width;
        }
        if (!m_filterLines.isEmpty()) {
            m_headerHeight += metrics(m_filterTitle).height() + pt(kFilterTitleGap) +
                              m_filterLines.size() * itemMetrics.height() + pt(kTitleGap);
        }
        m_footerHeight = metrics(m_footer).height();
        m_bodyBottom = m_height - m_footerHeight - pt(kFooterGap);
        m_summaryHeight = pt(kSummaryPadding) * 2 + metrics(m_summaryValue).height() + pt(kSummaryValueGap) +
                          metrics(m_summaryLabel).height();
        m_headerRowHeight = std::max(pt(kHeaderRowMinimum), metrics(m_headerCell).height() + pt(kCellPadding) * 2);
    }

    void _layOutColumns()
    {
        const QFontMetricsF headerMetrics = metrics(m_headerCell);
        std::array<double, kColumnCount> natural{};
        for (int column = 0; column < kColumnCount; ++column) {
            natural[column] = headerMetrics.horizontalAdvance(QString::fromLatin1(kColumns[column].header));
        }
        m_textWidths.resize(size_t(m_weighings.size()) * kColumnCount);
        for (qsizetype row = 0; row < m_weighings.size(); ++row) {
            const WeighingEntity &weighing = m_weighings.at(row);
            for (int column = 0; column < kColumnCount; ++column) {
                const double width = m_cellMetrics.horizontalAdvance(cellText(weighing, column));
                m_textWidths[size_t(row) * kColumnCount + column] = float(width);
                natural[column] = std::max(natural[column], width);
            }
        }
        for (double &width : natural) {
            width += pt(kCellPadding) * 2;
        }
        const double total = std::accumulate(natural.begin(), natural.end(), 0.0);
        if (total <= m_width) {
            // Content fits: every column grows in proportion to the full width.
            for (int column = 0; column < kColumnCount; ++column) {
                m_columnWidths[column] = natural[column] * m_width / total;
            }
        } else {
            // Too wide: narrow columns keep their width, the widest ones
            // share what remains equally and wrap their text.
            std::array<int, kColumnCount> order{};
            std::iota(order.begin(), order.end(), 0);
            std::sort(order.begin(), order.end(), [&natural](int a, int b) { return natural[a] < natural[b]; });
            double remaining = m_width;
            for (int i = 0; i < kColumnCount; ++i) {
                const double share = remaining / (kColumnCount - i);
                const int column = order[i];
                m_columnWidths[column] = std::min(natural[column], share);
                remaining -= m_columnWidths[column];
            }
        }
        double x = 0;
        for (int column = 0; column < kColumnCount; ++column) {
            m_columnLefts[column] = x;
            x += m_columnWidths[column];
        }
    }

    int _wrappedLineCount(const QString &text, double width) const
    {
        QTextLayout layout(text, m_cell, &m_writer);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
        return std::max(lines, 1);
    }

    bool _fits(qsizetype row, int column) const
    {
        return m_textWidths[size_t(row) * kColumnCount + column] <= m_columnWidths[column] - pt(kCellPadding) * 2;
    }

    void _layOutRows()
    {
        // A row never grows past what a continuation page holds under the
        // table's header row; a longer text is cut there.
        const double tallest = std::max(pt(kRowMinimum), m_bodyBottom - m_headerHeight - m_headerRowHeight);
        m_rowHeights.resize(size_t(m_weighings.size()));
        for (qsizetype row = 0; row < m_weighings.size(); ++row) {
            int lines = 1;
            for (int column = 0; column < kColumnCount; ++column) {
                if (!_fits(row, column)) {
                    lines = std::max(lines, _wrappedLineCount(cellText(m_weighings.at(row), column),
                                                              m_columnWidths[column] - pt(kCellPadding) * 2));
                }
            }
            const double text = lines == 1 ? m_cellMetrics.height() : lines * m_cellMetrics.lineSpacing();
            m_rowHeights[size_t(row)] = std::min(tallest, std::max(pt(kRowMinimum), text + pt(kCellPadding) * 2));
        }
    }

    void _paginate()
    {
        qsizetype row = 0;
        do {
            double y = m_headerHeight + (m_pages.empty() ? m_summaryHeight + pt(kSummaryAfter) : 0.0);
            y += m_headerRowHeight;
            const qsizetype first = row;
            // At least one row per page, so that the list always ends.
            while (row < m_weighings.size() && (row == first || y + m_rowHeights[size_t(row)] <= m_bodyBottom)) {
                y += m_rowHeights[size_t(row)];
                ++row;
            }
            m_pages.push_back({first, row});
        } while (row < m_weighings.size());
    }

    void _paintPage(qsizetype pageIndex)
    {
        QPainter &painter = *m_painter;
        _paintHeader();
        double y = m_headerHeight;
        if (pageIndex == 0) {
            _paintSummary(y);
            y += m_summaryHeight + pt(kSummaryAfter);
        }
        const Page &page = m_pages[size_t(pageIndex)];
        const double tableTop = y;
        _paintHeaderRow(y);
        y += m_headerRowHeight;
        painter.setFont(m_cell);
        painter.setPen(DocumentColours::text);
        for (qsizetype row = page.firstRow; row < page.endRow; ++row) {
            const double height = m_rowHeights[size_t(row)];
            _paintRow(row, y, height);
            y += height;
        }
        // Lines around and between all cells of this page's part of the table.
        painter.setPen(QPen(DocumentColours::text, pt(kThinLine)));
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(QPointF(0, tableTop), QPointF(m_width, tableTop));
        double lineY = tableTop + m_headerRowHeight;
        painter.drawLine(QPointF(0, lineY), QPointF(m_width, lineY));
        for (qsizetype row = page.firstRow; row < page.endRow; ++row) {
            lineY += m_rowHeights[size_t(row)];
            painter.drawLine(QPointF(0, lineY), QPointF(m_width, lineY));
        }
        for (int column = 0; column <= kColumnCount; ++column) {
            const double x = column < kColumnCount ? m_columnLefts[column] : m_width;
            painter.drawLine(QPointF(x, tableTop), QPointF(x, lineY));
        }
        _paintFooter(pageIndex + 1, qsizetype(m_pages.size()));
    }

    void _paintHeader()
    {
        QPainter &painter = *m_painter;
        const QRectF titleRow(0, 0, m_width, m_titleRowHeight);
        painter.setFont(m_title);
        painter.setPen(DocumentColours::brand);
        painter.drawText(titleRow, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tarvola"));
        painter.setFont(m_subtitle);
        painter.setPen(DocumentColours::text);
        painter.drawText(titleRow, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Liste des pesées"));
        double y = m_titleRowHeight + pt(kTitleGap);
        painter.setPen(QPen(DocumentColours::brand, pt(kThinLine) * 2));
        painter.drawLine(QPointF(0, y), QPointF(m_width, y));
        y += pt(kThinLine) + pt(kTitleGap);
        if (m_filterLines.isEmpty()) {
            return;
        }
        const QFontMetricsF titleMetrics = metrics(m_filterTitle);
        painter.setFont(m_filterTitle);
        painter.setPen(DocumentColours::filterTitle);
        painter.drawText(QPointF(0, y + titleMetrics.ascent()), QStringLiteral("Filtres appliqués:"));
        y += titleMetrics.height() + pt(kFilterTitleGap);
        const QFontMetricsF itemMetrics = metrics(m_filterItem);
        painter.setFont(m_filterItem);
        for (const auto &line : m_filterLines) {
            for (const auto &item : line.items) {
                painter.drawText(QPointF(item.x, y + itemMetrics.ascent()), item.text);
            }
            y += itemMetrics.height();
        }
    }

    void _paintSummary(double top)
    {
        QPainter &painter = *m_painter;
        const QRectF box(pt(kThinLine) / 2, top, m_width - pt(kThinLine), m_summaryHeight);
        painter.setPen(QPen(DocumentColours::text, pt(kThinLine)));
        painter.setBrush(DocumentColours::summaryFill);
        painter.drawRoundedRect(box, pt(kSummaryRadius), pt(kSummaryRadius));
        painter.setBrush(Qt::NoBrush);

        const auto summary = WeighingsExportSummary::of(m_weighings);
        const std::array<std::pair<QString, QString>, 5> items = {{
            {QString::number(summary.total), QStringLiteral("Total pesées")},
            {QString::number(summary.completed), weighingStatusCountCaption(WeighingStatus::completed)},
            {QString::number(summary.pending), weighingStatusCountCaption(WeighingStatus::inProgress)},
            {QString::number(summary.cancelled), weighingStatusCountCaption(WeighingStatus::cancelled)},
            {exportNumber(summary.totalWeight) + QStringLiteral(" kg"), QStringLiteral("Poids total")},
        }};
        const double inner = box.width() - pt(kSummaryPadding) * 2;
        const double slot = inner / double(items.size());
        const double valueHeight = metrics(m_summaryValue).height();
        const double labelHeight = metrics(m_summaryLabel).height();
        const double valueTop = top + pt(kSummaryPadding);
        const double labelTop = valueTop + valueHeight + pt(kSummaryValueGap);
        for (size_t i = 0; i < items.size(); ++i) {
            const double left = box.left() + pt(kSummaryPadding) + slot * double(i);
            // A large total is set smaller rather than run over its neighbour.
            QFont valueFont = m_summaryValue;
            const double valueWidth = metrics(valueFont).horizontalAdvance(items[i].first);
            if (valueWidth > slot - pt(4)) {
                valueFont.setPointSizeF(valueFont.pointSizeF() * (slot - pt(4)) / valueWidth);
            }
            painter.setFont(valueFont);
            painter.setPen(DocumentColours::brand);
            painter.drawText(QRectF(left, valueTop, slot, valueHeight), Qt::AlignCenter, items[i].first);
            painter.setFont(m_summaryLabel);
            painter.setPen(DocumentColours::caption);
            painter.drawText(QRectF(left, labelTop, slot, labelHeight), Qt::AlignCenter, items[i].second);
        }
    }

    void _paintHeaderRow(double top)
    {
        QPainter &painter = *m_painter;
        painter.fillRect(QRectF(0, top, m_width, m_headerRowHeight), DocumentColours::brand);
        painter.setFont(m_headerCell);
        painter.setPen(DocumentColours::headerText);
        for (int column = 0; column < kColumnCount; ++column) {
            const QRectF cell(m_columnLefts[column] + pt(kCellPadding), top,
                              m_columnWidths[column] - pt(kCellPadding) * 2, m_headerRowHeight);
            painter.drawText(cell, int(kColumns[column].alignment | Qt::AlignVCenter),
                             QString::fromLatin1(kColumns[column].header));
        }
    }

    void _paintRow(qsizetype row, double top, double height)
    {
        QPainter &painter = *m_painter;
        const WeighingEntity &weighing = m_weighings.at(row);
        for (int column = 0; column < kColumnCount; ++column) {
            const QString text = cellText(weighing, column);
            const double left = m_columnLefts[column] + pt(kCellPadding);
            const double width = m_columnWidths[column] - pt(kCellPadding) * 2;
            if (_fits(row, column)) {
                // The common case: one line, placed by hand (no layout pass).
                const double textWidth = m_textWidths[size_t(row) * kColumnCount + column];
                double x = left;
                if (kColumns[column].alignment & Qt::AlignHCenter) {
                    x += (width - textWidth) / 2;
                } else if (kColumns[column].alignment & Qt::AlignRight) {
                    x += width - textWidth;
                }
                const double baseline = top + (height - m_cellMetrics.height()) / 2 + m_cellMetrics.ascent();
                painter.drawText(QPointF(x, baseline), text);
                continue;
            }
            QTextLayout layout(text, m_cell, &m_writer);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            option.setAlignment(kColumns[column].alignment);
            layout.setTextOption(option);
            layout.beginLayout();
            double lineY = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                line.setPosition(QPointF(0, lineY));
                lineY += m_cellMetrics.lineSpacing();
            }
            layout.endLayout();
            const double textTop = top + std::max(pt(kCellPadding), (height - lineY) / 2);
            painter.save();
            painter.setClipRect(QRectF(m_columnLefts[column], top, m_columnWidths[column], height));
            layout.draw(&painter, QPointF(left, textTop));
            painter.restore();
        }
    }

    void _paintFooter(qsizetype pageNumber, qsizetype pageCount)
    {
        QPainter &painter = *m_painter;
        const QRectF row(0, m_height - m_footerHeight, m_width, m_footerHeight);
        painter.setFont(m_footer);
        painter.setPen(DocumentColours::caption);
        painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Généré le ") + exportGenerationText(m_generatedAt));
        painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Page %1 / %2").arg(pageNumber).arg(pageCount));
    }

    struct FilterItem {
        QString text;
        double x;
    };
    struct FilterLine {
        QList<FilterItem> items;
        double width = 0;
    };

    QPdfWriter &m_writer;
    const WeighingsFilter &m_filter;
    const WeighingsSelection &m_weighings;
    QDateTime m_generatedAt;
    double m_unit; // device units per point
    QFont m_title, m_subtitle, m_filterTitle, m_filterItem, m_footer, m_summaryValue, m_summaryLabel, m_headerCell,
        m_cell;
    QFontMetricsF m_cellMetrics;
    QPainter *m_painter = nullptr;

    double m_width = 0;
    double m_height = 0;
    double m_titleRowHeight = 0;
    double m_headerHeight = 0;
    double m_footerHeight = 0;
    double m_bodyBottom = 0;
    double m_summaryHeight = 0;
    double m_headerRowHeight = 0;
    QList<FilterLine> m_filterLines;
    std::array<double, kColumnCount> m_columnWidths{};
    std::array<double, kColumnCount> m_columnLefts{};
    std::vector<float> m_textWidths; // per row and column
    std::vector<double> m_rowHeights;
    std::vector<Page> m_pages;
};

} // namespace

std::optional<QString> writeWeighingsPdf(QIODevice &device, const WeighingsFilter &filter,
                                         const WeighingsSelection &weighings, const QDateTime &generatedAt)
{
    QPdfWriter writer(&device);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(32, 32, 32, 32), QPageLayout::Point));
    writer.setTitle(QStringLiteral("Liste des pesées"));
    writer.setCreator(QStringLiteral("Tarvola"));
    return PdfPainter(writer, filter, weighings, generatedAt).paint();
}

} // namespace tarvola
