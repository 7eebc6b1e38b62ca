#pragma once

#include "core/database/app_database.h"

#include <QJsonArray>
#include <QList>

#include <memory>
#include <optional>

namespace tarvola::sync {

// What the sender pushed of one row: its id and the revision it read.
struct RowMark {
    qint64 localId = 0;
    qint64 revision = 0;
};

// Pending rows ready to send: one JSON object per row (the station's own
// columns, `id` as `local_id`, date-times as seconds since 1970, plus
// `local_revision` and, for weighings, the names and central ids that the
// row's farmer, product and user have here), and the marks to confirm after.
struct PendingBatch {
    QJsonArray rows;
    QList<RowMark> marks;
    bool isEmpty() const { return marks.isEmpty(); }
};

// A row the head office accepted (or already held at the same or a newer
// revision), with its id there.
struct PushedRow {
    qint64 localId = 0;
    qint64 revision = 0;
    qint64 remoteId = 0;
};

// One product, container or farmer as the head office sends it.
struct CentralProduct {
    qint64 id = 0;
    QString name;
    std::optional<QString> code;
    std::optional<double> unitPrice;
    QString unit;
    bool isActive = true;
};
struct CentralContainer {
    qint64 id = 0;
    QString name;
    std::optional<QString> description;
    double tareWeight = 0;
    bool isActive = true;
};
struct CentralFarmer {
    qint64 id = 0;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<QString> stationCode; // none: created by the head office
    std::optional<qint64> localId;
};

// Everything one pull brought, with the change numbers to remember.
struct PulledCatalogues {
    QList<CentralProduct> products;
    QList<CentralContainer> containers;
    QList<CentralFarmer> farmers;
    qint64 productsCursor = 0;
    qint64 containersCursor = 0;
    qint64 farmersCursor = 0;
};

// The digits of a phone number when there are at least eight of them, else
// none: the key under which two farmers are one person (the head office's
// database computes the same key).
std::optional<QString> phoneKey(const std::optional<QString> &phone);

// The station's side of the synchronisation, on the station's database.
// Every operation is one job on the database thread (blocking its caller,
// so it is called from the sender's thread, never the UI's), short enough
// not to hold back a weighing being saved: batches are bounded by `limit`.
class SyncLocalStore {
public:
    explicit SyncLocalStore(std::shared_ptr<AppDatabase> database);

    PendingBatch pendingFarmers(int limit);
    PendingBatch pendingWeighings(int limit);

    // In one transaction: each row whose revision is still the one pushed
    // becomes "synced" with its central id; a row changed meanwhile stays
    // pending for the next push. Farmers keep a central id they already had
    // (the registry's person they were linked to).
    void markFarmersSynced(const QList<PushedRow> &rows);
    void markWeighingsSynced(const QList<PushedRow> &rows);
    // Rows the head office refused whatever their content: "refused", not
    // sent again until the station changes them.
    void markFarmerRefused(const RowMark &row);
    void markWeighingRefused(const RowMark &row);

    int pendingWeighingCount();
    int refusedWeighingCount();

    // Last change numbers received, per catalogue (0: never pulled).
    qint64 cursor(const QString &name);
    // Applies a pull in one transaction with its cursors (see the rules in
    // the implementation); products and containers of the head office
    // replace the local copies.
    void applyPull(const PulledCatalogues &pull, const QString &stationCode);

private:
    std::shared_ptr<AppDatabase> m_database;
};

} // namespace tarvola::sync
