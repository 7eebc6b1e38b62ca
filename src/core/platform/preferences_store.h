#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace tarvola {

// The key-value preferences store. It holds only the remote login's
// "access_token", kept protected for the current user account at rest: the
// implementation chosen at start uses the desktop's secret service where one
// runs, else an owner-only (0600) file in the user's configuration
// directory. Values are never written to the diagnostic output.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    virtual std::optional<QString> getString(const QString &key) const = 0;
    virtual bool setString(const QString &key, const QString &value) = 0;
    virtual bool remove(const QString &key) = 0;
};

// File-backed store: one JSON object in `filePath`, created with mode 0600
// and rewritten atomically. Thread-safe.
class OwnerOnlyFilePreferencesStore final : public PreferencesStore {
public:
    explicit OwnerOnlyFilePreferencesStore(QString filePath);

    // $XDG_CONFIG_HOME/tarvola/preferences.json (or ~/.config/...).
    static QString defaultFilePath();

    std::optional<QString> getString(const QString &key) const override;
    bool setString(const QString &key, const QString &value) override;
    bool remove(const QString &key) override;

    const QString &filePath() const { return m_filePath; }

private:
    QString m_filePath;
};

} // namespace tarvola

namespace tarvola {
// The store used by the application: see PreferencesStore.
std::shared_ptr<PreferencesStore> createPreferencesStore();
} // namespace tarvola
