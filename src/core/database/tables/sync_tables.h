#pragma once

#include <cstdint>

namespace SQLite {
class Database;
}

namespace tarvola::db {

// What the station keeps for sending its weighings and farmers to the head
// office's database and for receiving the shared catalogues.
//
// - `sync_revisions` (entity, local_id, revision): a counter per weighing or
//   farmer, raised by every change of the row. The head office keeps the
//   revision it received and refuses an older one, so a late or repeated
//   push never overwrites a newer copy; the sender marks a row synced only
//   when its revision is still the one it sent. A row without an entry
//   (written before this table existed) counts as revision 0.
// - `sync_cursors` (name, value): the last change number received for each
//   catalogue, so each pull asks only for what changed since.
// - Triggers on `weighings` (insert, and an update of any column but
//   `remote_id` and `sync_status`) and on `farmers` (the same) raise the
//   revision and set `sync_status` to "pending" inside the statement that
//   changed the row: the mark is in the same transaction as the change, and
//   no code path that writes these tables can forget it.
// - Partial indexes on the pending rows, so the sender's reads and the
//   count in the top bar cost nothing on a large file.
//
// The sender's own writes (`sync_status` "synced" and `remote_id`) touch
// only those two columns and fire no trigger.
void createSyncSchema(SQLite::Database &database);

// What a file has given out: the highest weighing and farmer ids (used or
// reserved) and the highest revision. Throws when `live` cannot be read.
struct SyncIdentity {
    std::int64_t highestWeighingId = 0;
    std::int64_t highestFarmerId = 0;
    std::int64_t highestRevision = 0;
};
SyncIdentity readSyncIdentity(SQLite::Database &live);

// Before `restored` (an older copy, at the current schema) replaces the data
// that gave out `given`: the weighings and farmers made from now on get ids
// above those, and every restored row's revision goes above `given`'s. The
// head office may already hold the replaced data's rows, sent before the
// restore: without this, a weighing made after the restore would take the id
// of one the head office has and be taken for a repeat of it, and a restored
// row's next change would be refused as older than its copy there. One
// transaction on `restored`.
void carrySyncIdentity(SQLite::Database &restored, const SyncIdentity &given);

} // namespace tarvola::db
