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

    bool operator==(const FarmerEntity &) const = default;
};

} // namespace tarvola
