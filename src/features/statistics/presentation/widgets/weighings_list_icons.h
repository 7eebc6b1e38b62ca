#pragma once

#include <QColor>
#include <QIcon>

namespace tarvola {

// The weighings list's own symbols, drawn in code like the shared ones
// (appIcon), in the colour given.
enum class WeighingsListIconKind { Filter, Calendar, Inbox, PdfDocument, WordDocument, CsvDocument };
QIcon weighingsListIcon(WeighingsListIconKind kind, const QColor &color);

} // namespace tarvola
