#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tarvola {

// The operating company's details (one record). Compared by value over every
// field.
struct CompanySettingsEntity {
    std::optional<qint64> id;
    QString name;
    QString phone;
    QString poBox;
    QString address;
    QString city;
    QString country;
    QString email;
    std::optional<QString> logoPath; // no screen sets it; every save keeps it
    std::optional<QDateTime> updatedAt;

    bool operator==(const CompanySettingsEntity &) const = default;
};

} // namespace tarvola
