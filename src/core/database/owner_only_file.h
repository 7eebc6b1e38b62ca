#pragma once

#include <QString>

namespace tarvola::db {

// The database file holds the users' password hashes and the station's
// records: it, its journal and WAL companions, and every copy made of it
// (backups) are readable and writable by their owner only (mode 0600).
//
// SQLite creates a new database file with the mode the umask leaves (often
// 0644) and gives its journal, WAL and shared-memory files the mode of the
// database file, so protecting the database file before SQLite opens it
// protects the companions it creates later.

// Before SQLite opens `path`: creates it empty with mode 0600 when it does not
// exist (an empty file is a new database for SQLite), otherwise removes every
// group and other permission bit from it, and from the companions
// "<path>-journal", "<path>-wal" and "<path>-shm" that exist, wherever this
// process owns them. Never throws and never changes a file's content: when
// the file cannot be created here, the opening that follows reports why.
void prepareOwnerOnlyFile(const QString &path);

// Removes the group and other permission bits of the existing file `path`
// (0644 becomes 0600, 0444 becomes 0400). True when the file now has none of
// them; false when it does not exist or its mode could not be changed (not
// its owner), with a diagnostic line in that last case.
bool restrictToOwner(const QString &path);

// The same for a file just opened for writing (a QSaveFile's temporary file
// before its commit, an exported document): mode 0600, whatever the umask,
// before anything is written, so no other account can read it at any time.
bool restrictOpenFileToOwner(int descriptor);

// A folder of the program's own (the backups' folder): created with every
// missing parent readable by its owner only (mode 0700, whatever the umask:
// under umask 000 a plain mkdir gives 0777), and the group and other bits
// removed from `path` itself when it exists and this process owns it.
// Returns 0 when done, else the error number (errno) of the step that
// failed.
int ensurePrivateDirectory(const QString &path);

} // namespace tarvola::db
