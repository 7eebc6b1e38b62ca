#pragma once

#include "features/statistics/data/services/weighings_export_values.h"

#include <QIODevice>

#include <optional>

namespace tarvola {

// Writes the word-processor document of a weighings list: HTML text, UTF-8,
// one element per line, each line ended by a line feed, streamed to
// `device` in chunks (memory does not grow with the list). Every text that
// comes from the records or the filter is escaped ("&", "<", ">", '"'), so
// a stored name shows as typed and never adds markup. The heading names the
// station (`companyName`, else "Tarvola"); each row has its amount, and the
// summary the total amount when a price is known. Any thread. Returns
// the device's error text when a write fails, or a text saying why the
// rows' walk stopped. Walks `rows` twice: once for the summary, which
// comes first, then for the table.
std::optional<QString> writeWeighingsWordDocument(QIODevice &device, const WeighingsFilter &filter,
                                                  WeighingsExportRows &rows, const QDateTime &generatedAt,
                                                  const QString &companyName = {});
std::optional<QString> writeWeighingsWordDocument(QIODevice &device, const WeighingsFilter &filter,
                                                  const WeighingsSelection &weighings, const QDateTime &generatedAt,
                                                  const QString &companyName = {});

} // namespace tarvola
