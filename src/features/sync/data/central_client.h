#pragma once

#include "features/sync/data/pg_connection.h"
#include "features/sync/data/sync_local_store.h"

namespace tarvola::sync {

// The station's statements on the head office's database. Each push is one
// statement, so it is all or nothing: a cut connection leaves the centre as
// it was before the statement or with the whole batch, and repeating it is
// harmless. The key is (station code, local id); a row is written only when
// its revision is above the one held, so a repeated or late push never
// replaces a newer copy. The answer lists every row of the batch with its
// central id, also those held already at the same or a newer revision.
class CentralClient {
public:
    CentralClient(PgConnection &connection, QString stationCode);

    QList<PushedRow> pushFarmers(const PendingBatch &batch);
    QList<PushedRow> pushWeighings(const PendingBatch &batch);
    // The catalogue rows changed since the cursors, at most `limit` of each.
    PulledCatalogues pull(qint64 productsCursor, qint64 containersCursor, qint64 farmersCursor, int limit);

private:
    QList<PushedRow> _push(const QString &sql, const PendingBatch &batch);

    PgConnection &m_connection;
    QString m_stationCode;
};

} // namespace tarvola::sync
