#pragma once

#include "features/sync/data/network_settings.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvola {
class AppDatabase;
class PreferencesStore;
} // namespace tarvola

namespace tarvola::sync {

class SyncService;

// "Réseau": where this station sends its weighings. Address, port,
// database, station code, user, password and the certificate file of the
// head office's server; "Tester la connexion" tries them on a worker thread
// (the screen stays usable); "Enregistrer" writes them to tarvola.conf
// ([network] dsn= and station=) and the password to the keyring (or this
// session's memory when no keyring runs; never to a file), then restarts the
// sender. Empty address and station: the station works alone.
class NetworkSettingsTab : public QWidget {
    Q_OBJECT
public:
    NetworkSettingsTab(std::shared_ptr<AppDatabase> database, std::shared_ptr<PreferencesStore> preferences,
                       SyncService *service, QWidget *parent = nullptr);

private:
    NetworkSettings _settingsFromFields() const;
    void _testConnection();
    void _save();
    void _chooseCertificate();
    void _showResult(const QString &text, bool ok);

    std::shared_ptr<AppDatabase> m_database;
    std::shared_ptr<PreferencesStore> m_preferences;
    SyncService *m_service;
    QLineEdit *m_host;
    QLineEdit *m_port;
    QLineEdit *m_databaseName;
    QLineEdit *m_station;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QLineEdit *m_certificate;
    QPushButton *m_test;
    QPushButton *m_save;
    QLabel *m_result;
};

} // namespace tarvola::sync
