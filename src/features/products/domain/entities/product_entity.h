#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tarvola {

// A product bought by weight. Compared by value over every field.
struct ProductEntity {
    std::optional<qint64> id;        // absent until stored
    QString name;                    // stored trimmed
    std::optional<QString> code;     // none when empty after trimming
    std::optional<double> unitPrice; // price per unit, in FCFA
    QString unit = QStringLiteral("kg");
    bool isActive = true;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    // Kept for the history, reports and exports, no longer offered for new
    // weighings; how a product that weighings name leaves the catalogue.
    bool isArchived = false;

    bool operator==(const ProductEntity &) const = default;
};

} // namespace tarvola
