/*
 * Implements the in-memory store as one hash guarded by one mutex, and gives the path of the old
 * token file.
 */
#include "core/platform/preferences_store.h"

#include <QDir>
#include <QStandardPaths>

namespace tarvola {

std::optional<QString> SessionPreferencesStore::getString(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_values.constFind(key);
    // An absent key gives nullopt; a key stored with an empty value gives an empty string.
    if (found == m_values.cend()) {
        return std::nullopt;
    }
    return *found;
}

bool SessionPreferencesStore::setString(const QString &key, const QString &value)
{
    QMutexLocker lock(&m_mutex);
    // Storing an existing key replaces its value.
    m_values.insert(key, value);
    return true;
}

bool SessionPreferencesStore::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    // Removing an absent key still reports success.
    m_values.remove(key);
    return true;
}

QString legacyPreferencesFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("tarvola/preferences.json"));
}

} // namespace tarvola
