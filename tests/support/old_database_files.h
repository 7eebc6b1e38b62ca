#pragma once

#include <QString>

namespace tarvola::testing {

// Writes `path` as an earlier version (1 to 12) of the application left it:
// that version's tables with a few rows (farmers, two users, a serial-port
// row, one weighing), from version 10 the reporting indexes, from 12 the
// running totals of the weighings, and its user_version. Without `withWeighings` the
// weighings table is missing, as in a damaged file.
void buildOldFile(const QString &path, int version, bool withWeighings = true);

} // namespace tarvola::testing
