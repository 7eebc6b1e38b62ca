/*
 * Writes the filtered weighings as an A4 PDF. Each page has a header with the station name, the
 * title and the applied filters, then a ruled table with one row per weighing, then a footer with
 * the generation time and "Page n / m". The first page also carries a summary box of counts and
 * totals. PdfPainter reads the rows through WeighingsExportRows in three walks, announced by
 * planPasses(3). The first walk sums the summary and measures the natural column widths, the
 * second decides how many rows each page holds, and the third paints. The third walk compares what
 * it reads with the plan and reports a change instead of writing a document that disagrees with
 * its summary or page count. Every entry point returns nullopt on success, or a French message
 * naming the step that failed.
 */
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
    // Only the brand green is tied to the application theme's success colour. The other entries
    // are also read from AppTheme but serve as print colours.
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
// Space between two filter items on the same header line, also counted when deciding whether an
// item still fits on a line.
constexpr double kFilterItemGap = 16;
constexpr double kFooterGap = 8;
constexpr double kSummaryPadding = 12;
constexpr double kSummaryRadius = 8;
constexpr double kSummaryValueGap = 2;
constexpr double kSummaryAfter = 20;
constexpr double kCellPadding = 5;
// Floor for the table's header row, which otherwise takes the bold font's height plus padding
// above and below.
constexpr double kHeaderRowMinimum = 28;
// Floor for a body row's height. Taller rows come only from wrapped text.
constexpr double kRowMinimum = 24;
constexpr double kThinLine = 0.5;

// Every column a table may have; the station's (first) only for the rows of
// several stations.
constexpr int kMaxColumns = 8;
// A column's header label and the alignment used for both its header cell and its body cells.
struct Column {
    const char *header;
    Qt::Alignment alignment;
};
// A position in this array is a column "kind". cellText's switch cases follow the same order, so
// the two must change together.
constexpr std::array<Column, kMaxColumns> kColumns = {{
    {"Station", Qt::AlignLeft},
    {"Code", Qt::AlignLeft},
    {"Date", Qt::AlignHCenter},
    {"Client", Qt::AlignLeft},
    {"Produit", Qt::AlignLeft},
    {"Poids net", Qt::AlignRight},
    {"Montant", Qt::AlignRight},
    {"Statut", Qt::AlignHCenter},
}};

// The family list is a fallback order for machines without the first font. Sizes are in points and
// are measured against the writer's device, so they come out in device units.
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
        // Every control character, including newline, tab and carriage return, becomes a space, so
        // "a\tb" prints as "a b" on one line.
        if (c.unicode() < 0x20) {
            c = QLatin1Char(' ');
        }
    }
    return text;
}

// The text of `weighing` in the column of kColumns at `kind`.
QString cellText(const WeighingEntity &weighing, int kind)
{
    // Kinds 0 to 6 match kColumns in order. Kind 7, and any other value, takes the status text.
    switch (kind) {
    case 0:
        return cellLine(exportNameText(weighing.stationCode));
    case 1:
        return cellLine(weighing.weighingCode);
    case 2:
        return exportDateText(weighing);
    case 3:
        return cellLine(exportNameText(weighing.farmerName));
    case 4:
        return cellLine(exportNameText(weighing.productName));
    case 5:
        return exportWeightText(weighing);
    case 6:
        return exportAmountText(weighing);
    default:
        return cellLine(exportStatusText(weighing));
    }
}

class PdfPainter {
public:
    // m_unit converts points to device units. At 1200 dpi, one point is 1200 / 72 ≈ 16.7 units.
    // m_cellMetrics is built against the writer, so every cell width it measures is already in
    // device units.
    PdfPainter(QPdfWriter &writer, const WeighingsFilter &filter, WeighingsExportRows &rows,
               const QDateTime &generatedAt, QString stationName)
        : m_writer(writer), m_filter(filter), m_rows(rows), m_generatedAt(generatedAt),
          m_stationName(std::move(stationName)), m_unit(writer.resolution() / 72.0), m_title(documentFont(20, true)),
          m_subtitle(documentFont(16, true)), m_filterTitle(documentFont(10, true)), m_filterItem(documentFont(9)),
          m_footer(documentFont(8)), m_summaryValue(documentFont(14, true)), m_summaryLabel(documentFont(8)),
          m_headerCell(documentFont(9, true)), m_cell(documentFont(8)), m_cellMetrics(m_cell, &writer)
    {
        // The table's columns, as kinds of kColumns.
        for (int kind = rows.stationColumn() ? 0 : 1; kind < kMaxColumns; ++kind) {
            // Kinds start at 0 (Station) only when the rows span several stations, so m_count ends
            // as 8 or 7.
            m_kinds[size_t(m_count++)] = kind;
        }
        // The paint rectangle excludes the page margins, so the width and height here are the
        // drawable area in device units.
        const QRectF page = writer.pageLayout().paintRectPixels(writer.resolution());
        m_width = page.width();
        m_height = page.height();
    }

    std::optional<QString> paint()
    {
        // Three reads of the rows are announced before the first one: columns, pagination and
        // painting.
        m_rows.planPasses(3);
        _layOutHeader();
        // The column widths must exist before pagination, because row heights depend on wrapping
        // within those widths.
        if (!_layOutColumns() || !_paginate()) {
            return QStringLiteral("la lecture des pesées s'est arrêtée");
        }

        QPainter painter;
        if (!painter.begin(&m_writer)) {
            return QStringLiteral("le document PDF n'a pas pu être commencé");
        }
        m_painter = &painter;
        // Rows are painted as they are read; a page is closed (its lines and
        // footer) when the next one begins, after the number of rows the
        // layout gave it.
        WeighingsExportSummary painted;
        // Painting state: the page being filled, the rows already placed on it, and whether the
        // rows disagree with the plan.
        qsizetype page = 0;
        qsizetype rowInPage = 0;
        bool changed = false;
        std::optional<QString> failure;
        // The first page is opened before the walk, so an empty list still yields one page with a
        // header, a summary and an empty table.
        _beginPage(page);
        const bool walked = m_rows.forEach([&](const WeighingEntity &weighing) {
            painted.add(weighing);
            // A page is closed only when the next row arrives and the page already holds its
            // planned count. A 'while' also steps past a planned count of 0.
            while (rowInPage >= m_pageRows[size_t(page)]) {
                // More rows than the plan has pages for means the data changed between walks, and
                // the walk stops.
                if (page + 1 >= qsizetype(m_pageRows.size())) {
                    changed = true;
                    return false;
                }
                // The finished page's lines and footer are drawn before the writer moves to a new
                // page.
                _endPage(page);
                ++page;
                rowInPage = 0;
                if (!m_writer.newPage()) {
                    failure = QStringLiteral("une nouvelle page n'a pas pu être ajoutée au document PDF");
                    return false;
                }
                _beginPage(page);
            }
            // The row is laid out again here, using the same widths and rules as pagination, so
            // its height matches the plan.
            const RowLayout row = _layOutRow(weighing);
            _paintRow(weighing, row, m_y);
            m_y += row.height;
            // The height is recorded so that _endPage can rule the line under each row.
            m_pageHeights.push_back(row.height);
            ++rowInPage;
            return true;
        });
        if (failure) {
            painter.end();
            return failure;
        }
        // The data also counts as changed when there were fewer pages, a different count on the
        // last page, or a summary different from the first walk's.
        changed = changed || page + 1 != qsizetype(m_pageRows.size()) || rowInPage != m_pageRows.back() ||
                  !(painted == m_summary);
        if (!walked || changed) {
            painter.end();
            // The rows-changed text is returned only when the walk finished yet disagrees with the
            // plan. Every other case reports that the read stopped.
            return changed && walked ? exportRowsChangedText() : QStringLiteral("la lecture des pesées s'est arrêtée");
        }
        // The last page is closed here because no further row triggers it inside the walk.
        _endPage(page);
        if (!painter.end()) {
            return QStringLiteral("le document PDF n'a pas pu être terminé");
        }
        return std::nullopt;
    }

private:
    // A row's text widths, per column, and its height.
    struct RowLayout {
        std::array<float, kMaxColumns> textWidths{};
        double height = 0;
    };

    // Points to device units. For example, pt(8) at 16.7 units per point is about 133 units.
    double pt(double points) const { return points * m_unit; }
    QFontMetricsF metrics(const QFont &font) const { return QFontMetricsF(font, &m_writer); }

    void _layOutHeader()
    {
        // The station name and the subtitle share one row, so the row takes the taller font's
        // height.
        m_titleRowHeight = std::max(metrics(m_title).height(), metrics(m_subtitle).height());
        // Fixed header part: title row, gap, brand rule, gap. The filter block is added below only
        // when filters exist.
        m_headerHeight = m_titleRowHeight + pt(kTitleGap) + pt(kThinLine) + pt(kTitleGap);
        // Filter items flow on lines of the page's width, 16 points apart;
        // an item longer than a line is cut with an ellipsis.
        const QFontMetricsF itemMetrics = metrics(m_filterItem);
        for (const QString &item : exportFilterItems(m_filter, QStringLiteral(": "))) {
            // Each item is cut to the page width first, so a single item never overflows a line.
            const QString text = itemMetrics.elidedText(cellLine(item), Qt::ElideRight, m_width);
            const double width = itemMetrics.horizontalAdvance(text);
            // A new line starts for the first item, or when gap plus item would pass the width. In
            // points: a 400-wide line, a 16 gap and a 100-wide item make 516 > 500, so the item
            // wraps.
            if (m_filterLines.isEmpty() || m_filterLines.last().width + pt(kFilterItemGap) + width > m_width) {
                m_filterLines.append(FilterLine{});
            }
            auto &line = m_filterLines.last();
            if (!line.items.isEmpty()) {
                line.width += pt(kFilterItemGap);
            }
            // The item's x is the line's width before it is added, which is the item's left edge.
            line.items.append(FilterItem{text, line.width});
            line.width += width;
        }
        if (!m_filterLines.isEmpty()) {
            // Adds the "Filtres appliqués" title, its gap, one height per filter line and a
            // closing gap.
            m_headerHeight += metrics(m_filterTitle).height() + pt(kFilterTitleGap) +
                              m_filterLines.size() * itemMetrics.height() + pt(kTitleGap);
        }
        m_footerHeight = metrics(m_footer).height();
        // The lowest y a body row may reach, which leaves the footer and its gap free.
        m_bodyBottom = m_height - m_footerHeight - pt(kFooterGap);
        m_summaryHeight = pt(kSummaryPadding) * 2 + metrics(m_summaryValue).height() + pt(kSummaryValueGap) +
                          metrics(m_summaryLabel).height();
        m_headerRowHeight = std::max(pt(kHeaderRowMinimum), metrics(m_headerCell).height() + pt(kCellPadding) * 2);
    }

    // The first walk: the summary, and the columns' widths.
    bool _layOutColumns()
    {
        // Widths start at each header label, so in the fitting case no column is narrower than its
        // header text.
        const QFontMetricsF headerMetrics = metrics(m_headerCell);
        std::array<double, kMaxColumns> natural{};
        for (int column = 0; column < m_count; ++column) {
            natural[column] =
                headerMetrics.horizontalAdvance(QString::fromLatin1(kColumns[size_t(m_kinds[size_t(column)])].header));
        }
        // The first walk also accumulates m_summary, which the painting walk later compares
        // against.
        const bool walked = m_rows.forEach([&](const WeighingEntity &weighing) {
            m_summary.add(weighing);
            for (int column = 0; column < m_count; ++column) {
                natural[column] = std::max(
                    natural[column], m_cellMetrics.horizontalAdvance(cellText(weighing, m_kinds[size_t(column)])));
            }
            return true;
        });
        if (!walked) {
            return false;
        }
        for (int column = 0; column < m_count; ++column) {
            // Padding on both sides is added after measuring, so the natural width is the cell
            // width the text needs.
            natural[size_t(column)] += pt(kCellPadding) * 2;
        }
        const double total = std::accumulate(natural.begin(), natural.begin() + m_count, 0.0);
        // Example: natural widths 100, 200 and 100 (total 400) on a 500-wide page scale by 1.25 to
        // 125, 250 and 125.
        if (total <= m_width) {
            // Content fits: every column grows in proportion to the full width.
            for (int column = 0; column < m_count; ++column) {
                m_columnWidths[column] = natural[column] * m_width / total;
            }
        } else {
            // Too wide: narrow columns keep their width, the widest ones
            // share what remains equally and wrap their text.
            std::array<int, kMaxColumns> order{};
            std::iota(order.begin(), order.begin() + m_count, 0);
            std::sort(order.begin(), order.begin() + m_count,
                      [&natural](int a, int b) { return natural[a] < natural[b]; });
            double remaining = m_width;
            for (int i = 0; i < m_count; ++i) {
                const double share = remaining / (m_count - i);
                const int column = order[i];
                m_columnWidths[column] = std::min(natural[column], share);
                remaining -= m_columnWidths[column];
            }
        }
        // Each column's left edge is the sum of the widths before it.
        double x = 0;
        for (int column = 0; column < m_count; ++column) {
            m_columnLefts[column] = x;
            x += m_columnWidths[column];
        }
        return true;
    }

    // Counts the lines QTextLayout breaks the text into at this width, breaking inside a word when
    // needed. An empty text still counts as one line.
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

    // Compares the measured one-line width with the column's width minus padding on both sides.
    bool _fits(const RowLayout &row, int column) const
    {
        return row.textWidths[size_t(column)] <= m_columnWidths[column] - pt(kCellPadding) * 2;
    }

    // Measures every cell on one line, then wraps only the cells that do not fit, to find the
    // row's line count.
    RowLayout _layOutRow(const WeighingEntity &weighing) const
    {
        RowLayout row;
        for (int column = 0; column < m_count; ++column) {
            row.textWidths[size_t(column)] =
                float(m_cellMetrics.horizontalAdvance(cellText(weighing, m_kinds[size_t(column)])));
        }
        // A row never grows past what a continuation page holds under the
        // table's header row; a longer text is cut there.
        const double tallest = std::max(pt(kRowMinimum), m_bodyBottom - m_headerHeight - m_headerRowHeight);
        int lines = 1;
        for (int column = 0; column < m_count; ++column) {
            if (!_fits(row, column)) {
                lines = std::max(lines, _wrappedLineCount(cellText(weighing, m_kinds[size_t(column)]),
                                                          m_columnWidths[column] - pt(kCellPadding) * 2));
            }
        }
        // One line uses the font height. Several lines use the line spacing each, so 3 lines at 10
        // pt spacing give 30 pt, plus 10 pt of padding.
        const double text = lines == 1 ? m_cellMetrics.height() : lines * m_cellMetrics.lineSpacing();
        // Clamped between the row minimum and the tallest height a continuation page can hold.
        row.height = std::min(tallest, std::max(pt(kRowMinimum), text + pt(kCellPadding) * 2));
        return row;
    }

    // Page 0 pushes the table below the summary box and a 20 pt gap. Later pages start the table
    // right under the header.
    double _pageTableTop(qsizetype pageIndex) const
    {
        return m_headerHeight + (pageIndex == 0 ? m_summaryHeight + pt(kSummaryAfter) : 0.0);
    }

    // The second walk: how many rows each page holds.
    bool _paginate()
    {
        // Starts below the first page's header row, the same place _beginPage puts the first body
        // row.
        double y = _pageTableTop(0) + m_headerRowHeight;
        qsizetype inPage = 0;
        const bool walked = m_rows.forEach([&](const WeighingEntity &weighing) {
            const double height = _layOutRow(weighing).height;
            // At least one row per page, so that the list always ends.
            if (inPage > 0 && y + height > m_bodyBottom) {
                m_pageRows.push_back(inPage);
                inPage = 0;
                // The new page's index equals the number of pages already closed, so only page 0
                // gets the summary offset.
                y = _pageTableTop(qsizetype(m_pageRows.size())) + m_headerRowHeight;
            }
            y += height;
            ++inPage;
            return true;
        });
        // The last page is always recorded, even with 0 rows. An empty list gives {0}, which the
        // painting walk accepts.
        m_pageRows.push_back(inPage);
        return walked;
    }

    // Paints the fixed parts of a page, then resets the row position and recorded heights. The
    // cell font and pen set last are what one-line cells are drawn with.
    void _beginPage(qsizetype pageIndex)
    {
        QPainter &painter = *m_painter;
        _paintHeader();
        if (pageIndex == 0) {
            _paintSummary(m_headerHeight);
        }
        m_tableTop = _pageTableTop(pageIndex);
        _paintHeaderRow(m_tableTop);
        m_y = m_tableTop + m_headerRowHeight;
        m_pageHeights.clear();
        painter.setFont(m_cell);
        painter.setPen(DocumentColours::text);
    }

    // Rules are drawn after the rows, from the table top down to the last painted row, using the
    // heights recorded on this page.
    void _endPage(qsizetype pageIndex)
    {
        QPainter &painter = *m_painter;
        // Lines around and between all cells of this page's part of the table.
        painter.setPen(QPen(DocumentColours::text, pt(kThinLine)));
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(QPointF(0, m_tableTop), QPointF(m_width, m_tableTop));
        double lineY = m_tableTop + m_headerRowHeight;
        painter.drawLine(QPointF(0, lineY), QPointF(m_width, lineY));
        for (const double height : m_pageHeights) {
            lineY += height;
            painter.drawLine(QPointF(0, lineY), QPointF(m_width, lineY));
        }
        // m_count + 1 vertical lines: one at each column's left edge and one at the right edge of
        // the page.
        for (int column = 0; column <= m_count; ++column) {
            const double x = column < m_count ? m_columnLefts[column] : m_width;
            painter.drawLine(QPointF(x, m_tableTop), QPointF(x, lineY));
        }
        // Page numbers are 1-based. The page total comes from the pagination plan, which painting
        // has checked against so far.
        _paintFooter(pageIndex + 1, qsizetype(m_pageRows.size()));
    }

    void _paintHeader()
    {
        QPainter &painter = *m_painter;
        const QRectF titleRow(0, 0, m_width, m_titleRowHeight);
        painter.setFont(m_title);
        painter.setPen(DocumentColours::brand);
        // The station's name, on one line: a long one is cut before the title.
        const QString station = metrics(m_title).elidedText(m_stationName, Qt::ElideRight, m_width * 0.6);
        painter.drawText(titleRow, Qt::AlignLeft | Qt::AlignVCenter, station);
        painter.setFont(m_subtitle);
        painter.setPen(DocumentColours::text);
        painter.drawText(titleRow, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Liste des pesées"));
        double y = m_titleRowHeight + pt(kTitleGap);
        // The brand rule is drawn twice as thick as the table lines.
        painter.setPen(QPen(DocumentColours::brand, pt(kThinLine) * 2));
        painter.drawLine(QPointF(0, y), QPointF(m_width, y));
        y += pt(kThinLine) + pt(kTitleGap);
        if (m_filterLines.isEmpty()) {
            return;
        }
        const QFontMetricsF titleMetrics = metrics(m_filterTitle);
        painter.setFont(m_filterTitle);
        painter.setPen(DocumentColours::filterTitle);
        // drawText at a point takes the baseline, so the ascent is added to place the text's top
        // at y.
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
        // Inset by half a line width so the rounded border's stroke stays inside the drawable
        // width.
        const QRectF box(pt(kThinLine) / 2, top, m_width - pt(kThinLine), m_summaryHeight);
        painter.setPen(QPen(DocumentColours::text, pt(kThinLine)));
        painter.setBrush(DocumentColours::summaryFill);
        painter.drawRoundedRect(box, pt(kSummaryRadius), pt(kSummaryRadius));
        painter.setBrush(Qt::NoBrush);

        const WeighingsExportSummary &summary = m_summary;
        QList<std::pair<QString, QString>> items = {
            {QString::number(summary.total), QStringLiteral("Total pesées")},
            {QString::number(summary.completed), weighingStatusCountCaption(WeighingStatus::completed)},
            {QString::number(summary.pending), weighingStatusCountCaption(WeighingStatus::inProgress)},
            {QString::number(summary.cancelled), weighingStatusCountCaption(WeighingStatus::cancelled)},
            {exportNumber(summary.totalWeight) + QStringLiteral(" kg"), QStringLiteral("Poids total")},
        };
        // The amount appears only when at least one weighing had a price, which gives 6 equal
        // slots instead of 5.
        if (summary.priced > 0) {
            items.append({amountText(summary.totalAmount), QStringLiteral("Montant total")});
        }
        const double inner = box.width() - pt(kSummaryPadding) * 2;
        const double slot = inner / double(items.size());
        const double valueHeight = metrics(m_summaryValue).height();
        const double labelHeight = metrics(m_summaryLabel).height();
        const double valueTop = top + pt(kSummaryPadding);
        const double labelTop = valueTop + valueHeight + pt(kSummaryValueGap);
        for (qsizetype i = 0; i < items.size(); ++i) {
            const double left = box.left() + pt(kSummaryPadding) + slot * double(i);
            // A large total is set smaller rather than run over its neighbour.
            QFont valueFont = m_summaryValue;
            const double valueWidth = metrics(valueFont).horizontalAdvance(items[i].first);
            // Example: a slot 84 pt wide leaves 80 pt, so a 100 pt-wide value is redrawn at 0.8
            // times the font size.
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
        // The brand colour fills the whole header row, and the column labels are drawn in white
        // over it.
        painter.fillRect(QRectF(0, top, m_width, m_headerRowHeight), DocumentColours::brand);
        painter.setFont(m_headerCell);
        painter.setPen(DocumentColours::headerText);
        for (int column = 0; column < m_count; ++column) {
            const QRectF cell(m_columnLefts[column] + pt(kCellPadding), top,
                              m_columnWidths[column] - pt(kCellPadding) * 2, m_headerRowHeight);
            painter.drawText(cell, int(kColumns[size_t(m_kinds[size_t(column)])].alignment | Qt::AlignVCenter),
                             QString::fromLatin1(kColumns[size_t(m_kinds[size_t(column)])].header));
        }
    }

    // Cells that fit are drawn as one aligned line. Others are wrapped with QTextLayout and
    // clipped to the cell, so text beyond a capped row height is cut off.
    void _paintRow(const WeighingEntity &weighing, const RowLayout &row, double top)
    {
        QPainter &painter = *m_painter;
        const double height = row.height;
        for (int column = 0; column < m_count; ++column) {
            const QString text = cellText(weighing, m_kinds[size_t(column)]);
            const double left = m_columnLefts[column] + pt(kCellPadding);
            const double width = m_columnWidths[column] - pt(kCellPadding) * 2;
            if (_fits(row, column)) {
                // The common case: one line, placed by hand (no layout pass).
                const double textWidth = row.textWidths[size_t(column)];
                double x = left;
                if (kColumns[size_t(m_kinds[size_t(column)])].alignment & Qt::AlignHCenter) {
                    x += (width - textWidth) / 2;
                } else if (kColumns[size_t(m_kinds[size_t(column)])].alignment & Qt::AlignRight) {
                    x += width - textWidth;
                }
                // Centres the font's height vertically in the row, then moves to the baseline.
                const double baseline = top + (height - m_cellMetrics.height()) / 2 + m_cellMetrics.ascent();
                painter.drawText(QPointF(x, baseline), text);
                continue;
            }
            QTextLayout layout(text, m_cell, &m_writer);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            option.setAlignment(kColumns[size_t(m_kinds[size_t(column)])].alignment);
            layout.setTextOption(option);
            layout.beginLayout();
            double lineY = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                line.setPosition(QPointF(0, lineY));
                lineY += m_cellMetrics.lineSpacing();
            }
            layout.endLayout();
            // Wrapped text is centred vertically but never starts above the top padding.
            const double textTop = top + std::max(pt(kCellPadding), (height - lineY) / 2);
            painter.save();
            // The clip keeps wrapped text that is taller than the capped row from spilling into
            // the next row or the footer.
            painter.setClipRect(QRectF(m_columnLefts[column], top, m_columnWidths[column], height));
            layout.draw(&painter, QPointF(left, textTop));
            painter.restore();
        }
    }

    void _paintFooter(qsizetype pageNumber, qsizetype pageCount)
    {
        QPainter &painter = *m_painter;
        // The footer sits at the very bottom of the drawable area. Rows stop above it at
        // m_bodyBottom.
        const QRectF row(0, m_height - m_footerHeight, m_width, m_footerHeight);
        painter.setFont(m_footer);
        painter.setPen(DocumentColours::caption);
        painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Généré le ") + exportGenerationText(m_generatedAt) +
                             QStringLiteral(" par Tarvola"));
        painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Page %1 / %2").arg(pageNumber).arg(pageCount));
    }

    // One filter item already cut to fit, with its left x on its header line.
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
    WeighingsExportRows &m_rows;
    QDateTime m_generatedAt;
    QString m_stationName;
    double m_unit; // device units per point
    QFont m_title, m_subtitle, m_filterTitle, m_filterItem, m_footer, m_summaryValue, m_summaryLabel, m_headerCell,
        m_cell;
    // Measures body-cell text. It is used for widths, line heights and baselines in every walk.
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
    // Table column to kColumns index. Only the first m_count entries are used.
    std::array<int, kMaxColumns> m_kinds{};
    int m_count = 0;
    std::array<double, kMaxColumns> m_columnWidths{};
    std::array<double, kMaxColumns> m_columnLefts{};
    WeighingsExportSummary m_summary;
    std::vector<qsizetype> m_pageRows; // rows per page, from the layout
    std::vector<double> m_pageHeights; // heights of the rows painted on the current page
    // Top of the current page's table, kept for _endPage's rules.
    double m_tableTop = 0;
    // Top of the next body row on the current page.
    double m_y = 0;
};

} // namespace

std::optional<QString> writeWeighingsPdf(QIODevice &device, const WeighingsFilter &filter,
                                         const WeighingsSelection &weighings, const QDateTime &generatedAt,
                                         const QString &companyName)
{
    // Wraps the selection in a WeighingsExportRows reader and uses the overload below.
    WeighingsExportRows rows(weighings);
    return writeWeighingsPdf(device, filter, rows, generatedAt, companyName);
}

std::optional<QString> writeWeighingsPdf(QIODevice &device, const WeighingsFilter &filter, WeighingsExportRows &rows,
                                         const QDateTime &generatedAt, const QString &companyName)
{
    QPdfWriter writer(&device);
    // A4 portrait with 32 pt margins on every side. The painter works inside these margins.
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(32, 32, 32, 32), QPageLayout::Point));
    writer.setTitle(QStringLiteral("Liste des pesées"));
    writer.setCreator(QStringLiteral("Tarvola"));
    // The company name goes through exportStationName before it appears in the title row.
    return PdfPainter(writer, filter, rows, generatedAt, exportStationName(companyName)).paint();
}

} // namespace tarvola
