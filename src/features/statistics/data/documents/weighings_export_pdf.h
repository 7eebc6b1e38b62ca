#pragma once

#include "features/statistics/data/services/weighings_export_values.h"

#include <QIODevice>

#include <optional>

namespace tarvola {

// Paints the PDF document of a weighings list into `device`: A4 portrait,
// 32-point margins; on every page the header (title, divider, the filter
// when one is set) and the footer ("Généré le ...", "Page i / n"); the
// summary box on the first page, then the table, whose header row starts
// every page. Columns take the width of their content, stretched to the
// full width or, when too wide, shared with the longest texts wrapped.
// The header names the station (`companyName`, else "Tarvola"); each row
// has its amount ("-" without a price), the summary the total amount when a
// price is known.
// Runs on any thread while a QGuiApplication exists. Returns an error text
// when the document could not be painted or the rows' walk stopped.
//
// Walks `rows` three times, holding one page of them at a time: to measure
// the columns and count the summary, to lay out the pages (each page's
// footer gives their number), then to paint.
std::optional<QString> writeWeighingsPdf(QIODevice &device, const WeighingsFilter &filter, WeighingsExportRows &rows,
                                         const QDateTime &generatedAt, const QString &companyName = {});
std::optional<QString> writeWeighingsPdf(QIODevice &device, const WeighingsFilter &filter,
                                         const WeighingsSelection &weighings, const QDateTime &generatedAt,
                                         const QString &companyName = {});

} // namespace tarvola
