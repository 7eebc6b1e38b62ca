#pragma once

#include <QString>

#include <exception>

namespace tarvola {

// The sentence a user reads for an error raised by the database layer.
//
// An engine error (SQLite::Exception) becomes a French sentence chosen by its
// kind: a duplicate value (worded for the column it concerns: a user name, a
// weighing code...), a file locked by another program, a full disk, a
// read-only file, a file that is not a database, a damaged file or one that
// lacks a table or column (named), a file that cannot be opened, a disk
// error; any other one as a database error with its code. The engine's own text never reaches the
// user: it is written to the diagnostic output here (a trigger's own
// RAISE message is the one engine text kept as it is). Any other error keeps
// its own text (refusals of this program, such as a newer file or a check
// before SQL, are already worded for the reader).
QString storageErrorText(const std::exception &error);

} // namespace tarvola
