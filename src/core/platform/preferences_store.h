#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <memory>
#include <optional>

namespace tarvola {

// The key-value preferences store. It holds only the remote login's
// "access_token", which is never kept in clear text in a file: the
// implementation chosen at start uses the desktop's secret service where one
// runs, else the memory of this process (the token then lasts for the
// session only). Values are never written to the diagnostic output.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    virtual std::optional<QString> getString(const QString &key) const = 0;
    virtual bool setString(const QString &key, const QString &value) = 0;
    virtual bool remove(const QString &key) = 0;
};

// Keeps the values in this process's memory only: nothing is written
// anywhere, and everything is forgotten when the process ends. Thread-safe.
class SessionPreferencesStore final : public PreferencesStore {
public:
    std::optional<QString> getString(const QString &key) const override;
    bool setString(const QString &key, const QString &value) override;
    bool remove(const QString &key) override;

private:
    mutable QMutex m_mutex;
    QHash<QString, QString> m_values;
};

// $XDG_CONFIG_HOME/tarvola/preferences.json (or ~/.config/...): where earlier
// versions kept the access token in a file. It is deleted at start.
QString legacyPreferencesFilePath();

// The store used by the application: see PreferencesStore.
std::shared_ptr<PreferencesStore> createPreferencesStore();

} // namespace tarvola
