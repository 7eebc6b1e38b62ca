#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tarvola {

// A person who delivers produce. Compared by value over every field.
struct FarmerEntity {
    std::optional<qint64> id;           // absent until stored
    std::optional<QString> remoteId;    // never set by this system, kept on edit
    QString name;                       // stored trimmed
    std::optional<QString> phone;       // none when empty after trimming
    std::optional<QString> address;     // none when empty after trimming
    std::optional<QString> syncStatus;  // "pending" for new farmers
    std::optional<QDateTime> createdAt; // set by the database at insert
    std::optional<QDateTime> updatedAt; // set when edited
    // Kept for the history, reports and exports, but no longer offered for
    // new weighings nor found by their search; how a farmer that weighings
    // name leaves the catalogue (a delete would orphan them).
    bool isArchived = false;

    bool operator==(const FarmerEntity &) const = default;
};

// A search of farmers by name: every farmer whose name contains `text` (SQL
// LIKE '%text%'), in table order, at most `limit` of them when `limit` is
// positive. A plain text converts to an unlimited search.
struct FarmerSearch {
    FarmerSearch(QString searchText, int maximum = 0) : text(std::move(searchText)), limit(maximum) {}

    QString text;
    int limit = 0;
};

} // namespace tarvola
