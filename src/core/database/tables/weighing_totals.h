#pragma once

namespace SQLite {
class Database;
}

namespace tarvola::db {

// Running totals of the weighings, so that the figures over every weighing
// of a scope (the dashboard's totals and rankings, the weighings list's
// result line when no date bounds it) read a few rows instead of the whole
// table:
//
// - `weighing_totals` (status_class, user_key): number of weighings, sum of
//   their net weights (a missing one adds nothing), number and sum of the
//   refractions above zero;
// - `weighing_product_totals` (status_class, product_key, user_key) and
//   `weighing_farmer_totals` (status_class, farmer_key, user_key): number,
//   sum of net weights and, for the completed weighings, the smallest id
//   (the first weighing recorded of that group, which orders equal totals).
//
// status_class is 1 for "completed", 2 for "cancelled" and 0 for every
// other text (in progress, as a record read from the table is). A key is the
// row's id column, kNoIdKey when it is NULL. A group with no weighing left
// has no row. Sums of weights are kept by adding and subtracting: exact for
// weights that are whole or half kilograms; others may differ from a fresh
// sum in their last binary digits.
//
// Triggers on `weighings` (insert, delete, and an update that changes the
// status, the net weight, the refraction, the id, the user, the product or
// the farmer) keep them inside the statement that changed the row: the
// totals are in the same transaction as the change, whichever connection or
// code path made it. The triggers use only the engine's own functions.
void createWeighingTotals(SQLite::Database &database);

// The same running totals by UTC day (days since 1970) of the reference date
// (the second weighing's date, else the first's), so that a count over a
// long span of dates reads a row per day, status and user, plus the index
// entries of its two ragged ends: `weighing_day_totals` (status_class, day,
// user_key): number of weighings and sum of their net weights. Undated
// weighings have no row. Kept by their own triggers (a change of the
// status, the net weight, the id, the user or either date).
void createWeighingDayTotals(SQLite::Database &database);

// The key that stands for a NULL id in the totals' keys (no row has it).
inline constexpr const char *kNoIdKey = "(-9223372036854775807 - 1)";

} // namespace tarvola::db
