#pragma once

#include "features/statistics/data/services/weighings_export_values.h"

#include <QIODevice>

#include <optional>

namespace tarvola {

// Writes the weighings list for a spreadsheet (the accountant's): UTF-8
// with a byte-order mark, fields separated by semicolons, lines ended by
// CR LF, as French spreadsheet programs open a file by a double click. One
// header line, then one line per weighing in the order given: every column
// of the list ("Code", "Date", "Client", "Produit", the weight, "Statut")
// and the amount paid. Weights and amounts are numbers with a decimal comma
// and no unit (the unit is in the header), so that the spreadsheet sums
// them; a weight or amount not known is left empty. Fields holding a
// semicolon, a quote or a line break are quoted; a text that a spreadsheet
// would run as a formula (starting with "=", "+", "-", "@", a tab or a
// carriage return) is written after an apostrophe. Streams to `device` in
// chunks (memory does not grow with the list). Any thread. Returns the
// device's error text when a write fails.
std::optional<QString> writeWeighingsCsv(QIODevice &device, WeighingsExportRows &rows);
std::optional<QString> writeWeighingsCsv(QIODevice &device, const WeighingsSelection &weighings);

// One field of such a file, quoted and guarded as above.
QString csvField(const QString &text);
// A number with a decimal comma and `decimals` digits ("1200,5"); empty
// when none.
QString csvNumber(std::optional<double> value, int decimals);

} // namespace tarvola
