#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tarvola {

// What the "À propos" screen tells: this program's version and where its
// data lives.
struct AboutInfo {
    QString version;
    QString databasePath;
    std::optional<int> schemaVersion;      // none when the file could not be read
    std::optional<QDateTime> lastBackupAt; // none when no daily copy exists
    bool operator==(const AboutInfo &) const = default;
};

} // namespace tarvola
