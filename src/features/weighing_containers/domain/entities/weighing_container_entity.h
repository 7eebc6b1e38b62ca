#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tarvola {

// A container in which produce is brought to the scale. Compared by value
// over every field.
struct WeighingContainerEntity {
    std::optional<qint64> id;
    std::optional<QString> remoteId;   // never set by this system, kept on edit
    QString name;                      // stored trimmed
    std::optional<QString> description;
    double tareWeight = 0.0;           // kilograms
    bool isActive = true;
    QString syncStatus = QStringLiteral("pending");
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    // A copy with a new id; the other fields are unchanged.
    WeighingContainerEntity copyWith(std::optional<qint64> newId) const
    {
        WeighingContainerEntity copy = *this;
        copy.id = newId;
        return copy;
    }

    bool operator==(const WeighingContainerEntity &) const = default;
};

} // namespace tarvola
