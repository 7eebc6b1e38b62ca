#include "core/platform/preferences_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>

#include <sys/stat.h>

namespace tarvola {

namespace {
QMutex &storeMutex()
{
    static QMutex mutex;
    return mutex;
}

QJsonObject readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool writeObject(const QString &path, const QJsonObject &object)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The temporary file is created owner-only before any byte is written,
    // so the secret is never readable by others, even briefly.
    const mode_t previous = ::umask(0077);
    QSaveFile file(path);
    const bool opened = file.open(QIODevice::WriteOnly);
    ::umask(previous);
    if (!opened) {
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return file.commit();
}
} // namespace

OwnerOnlyFilePreferencesStore::OwnerOnlyFilePreferencesStore(QString filePath) : m_filePath(std::move(filePath))
{
}

QString OwnerOnlyFilePreferencesStore::defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("tarvola/preferences.json"));
}

std::optional<QString> OwnerOnlyFilePreferencesStore::getString(const QString &key) const
{
    QMutexLocker lock(&storeMutex());
    const QJsonObject object = readObject(m_filePath);
    const auto value = object.value(key);
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

bool OwnerOnlyFilePreferencesStore::setString(const QString &key, const QString &value)
{
    QMutexLocker lock(&storeMutex());
    QJsonObject object = readObject(m_filePath);
    object.insert(key, value);
    return writeObject(m_filePath, object);
}

bool OwnerOnlyFilePreferencesStore::remove(const QString &key)
{
    QMutexLocker lock(&storeMutex());
    QJsonObject object = readObject(m_filePath);
    object.remove(key);
    return writeObject(m_filePath, object);
}

} // namespace tarvola
