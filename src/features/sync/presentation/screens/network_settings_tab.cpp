/*
 * Builds the "Réseau" settings tab and carries out its two actions. The constructor reads the
 * stored settings and splits the DSN into one field per part; _settingsFromFields puts the fields
 * back together for both the test and the save. A test runs a throwaway SyncEngine on a worker
 * thread with the unsaved fields. A save checks the DSN, writes the settings file, and stores the
 * typed password through the preferences store off the UI thread. It then gives the password to
 * the SyncService and restarts it. Every outcome goes through _showResult.
 */
#include "features/sync/presentation/screens/network_settings_tab.h"

#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/dialogs.h"
#include "core/platform/preferences_store.h"
#include "core/utils/async.h"
#include "features/sync/data/sync_engine.h"
#include "features/sync/presentation/state/sync_service.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvola::sync {

namespace {
// The accessible name repeats the form label, so a screen reader announces the field even though
// the label is a separate widget.
QLineEdit *field(const QString &objectName, const QString &label, const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(objectName);
    edit->setAccessibleName(label);
    return edit;
}
} // namespace

NetworkSettingsTab::NetworkSettingsTab(std::shared_ptr<AppDatabase> database,
                                       std::shared_ptr<PreferencesStore> preferences, SyncService *service,
                                       QWidget *parent)
    : QWidget(parent), m_database(std::move(database)), m_preferences(std::move(preferences)), m_service(service)
{
    setObjectName(QStringLiteral("networkSettingsTab"));
    // The stored password is never loaded into a field; the password field starts empty and only
    // its placeholder tells whether one is kept.
    const NetworkSettings stored = readNetworkSettings();
    const NetworkFields fields = fieldsOfDsn(stored.dsn);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Serveur du siège"), this);
    title->setProperty("role", QStringLiteral("title"));
    layout->addWidget(title);
    auto *explanation = new QLabel(QStringLiteral("Les pesées de ce poste sont envoyées au serveur du siège dès qu'il "
                                                  "répond ; sans serveur, le poste travaille seul."),
                                   this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    auto *form = new QFormLayout;
    m_host = field(QStringLiteral("networkHostEdit"), QStringLiteral("Adresse du serveur"), fields.host, this);
    m_port = field(QStringLiteral("networkPortEdit"), QStringLiteral("Port"), fields.port, this);
    m_port->setPlaceholderText(QStringLiteral("5432"));
    m_databaseName =
        field(QStringLiteral("networkDatabaseEdit"), QStringLiteral("Base de données"), fields.database, this);
    m_station =
        field(QStringLiteral("networkStationEdit"), QStringLiteral("Code de la station"), stored.stationCode, this);
    m_user = field(QStringLiteral("networkUserEdit"), QStringLiteral("Utilisateur"), fields.user, this);
    m_password = field(QStringLiteral("networkPasswordEdit"), QStringLiteral("Mot de passe"), QString(), this);
    m_password->setEchoMode(QLineEdit::Password);
    // Whether a password is kept: asked off the UI thread (the keyring may
    // take seconds to answer).
    if (m_preferences) {
        // The worker captures its own copy of the pointer, not `this`, so no widget member is
        // touched off the UI thread.
        auto preferences = m_preferences;
        runThenDeliver(
            this, [preferences] { return preferences->getString(QLatin1String(kNetworkPasswordKey)).has_value(); },
            [this](bool hasPassword) {
                m_password->setPlaceholderText(
                    hasPassword ? QStringLiteral("(enregistré ; laisser vide pour le garder)") : QString());
            });
    }
    m_certificate = field(QStringLiteral("networkCertificateEdit"), QStringLiteral("Fichier de certificat"),
                          fields.certificateFile, this);
    auto *chooser = new QPushButton(QStringLiteral("Choisir…"), this);
    chooser->setObjectName(QStringLiteral("networkCertificateButton"));
    auto *certificateRow = new QHBoxLayout;
    certificateRow->addWidget(m_certificate, 1);
    certificateRow->addWidget(chooser);
    form->addRow(QStringLiteral("Adresse du serveur"), m_host);
    form->addRow(QStringLiteral("Port"), m_port);
    form->addRow(QStringLiteral("Base de données"), m_databaseName);
    form->addRow(QStringLiteral("Code de la station"), m_station);
    form->addRow(QStringLiteral("Utilisateur"), m_user);
    form->addRow(QStringLiteral("Mot de passe"), m_password);
    form->addRow(QStringLiteral("Fichier de certificat"), certificateRow);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    m_test = new QPushButton(QStringLiteral("Tester la connexion"), this);
    m_test->setObjectName(QStringLiteral("networkTestButton"));
    m_save = new QPushButton(QStringLiteral("Enregistrer"), this);
    m_save->setObjectName(QStringLiteral("networkSaveButton"));
    buttons->addWidget(m_test);
    buttons->addWidget(m_save);
    buttons->addStretch();
    layout->addLayout(buttons);
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("networkResultLabel"));
    // Plain text, so a server error message is shown exactly as written and never read as markup.
    m_result->setTextFormat(Qt::PlainText);
    m_result->setWordWrap(true);
    layout->addWidget(m_result);
    layout->addStretch();

    connect(chooser, &QPushButton::clicked, this, &NetworkSettingsTab::_chooseCertificate);
    connect(m_test, &QPushButton::clicked, this, &NetworkSettingsTab::_testConnection);
    connect(m_save, &QPushButton::clicked, this, &NetworkSettingsTab::_save);
}

// When both address and database are blank, the DSN stays empty (the station works alone) but the
// station code is still kept. A database without an address still yields a DSN.
NetworkSettings NetworkSettingsTab::_settingsFromFields() const
{
    if (m_host->text().trimmed().isEmpty() && m_databaseName->text().trimmed().isEmpty()) {
        return NetworkSettings{QString(), m_station->text().trimmed()};
    }
    return NetworkSettings{dsnOfFields(NetworkFields{m_host->text(), m_port->text(), m_databaseName->text(),
                                                     m_user->text(), m_certificate->text()}),
                           m_station->text().trimmed()};
}

void NetworkSettingsTab::_showResult(const QString &text, bool ok)
{
    m_result->setText(text);
    m_result->setAccessibleName(text);
    // The whole stylesheet is replaced each time, so a success after a failure goes back from the
    // error colour to the primary one.
    m_result->setStyleSheet(QStringLiteral("color: %1;").arg((ok ? AppTheme::primary : AppTheme::error).name()));
}

void NetworkSettingsTab::_chooseCertificate()
{
    const QString file = FileDialogs::getOpenFileName(this, QStringLiteral("Certificat du serveur"),
                                                      QStringLiteral("Certificats (*.crt *.pem *.cer);;Tous (*)"));
    // An empty name means the dialog was cancelled; the previous path is kept.
    if (!file.isEmpty()) {
        m_certificate->setText(file);
    }
}

void NetworkSettingsTab::_testConnection()
{
    const NetworkSettings settings = _settingsFromFields();
    if (!settings.isConfigured()) {
        _showResult(QStringLiteral("Indiquez au moins l'adresse ou la base de données, et le code de la station."),
                    false);
        return;
    }
    // An empty field means "use the kept password", so it becomes no value rather than an empty
    // string.
    std::optional<QString> typed;
    if (!m_password->text().isEmpty()) {
        typed = m_password->text();
    }
    // Disabled until the result is delivered, so only one test runs at a time.
    m_test->setEnabled(false);
    _showResult(QStringLiteral("Connexion en cours…"), true);
    auto database = m_database;
    auto preferences = m_preferences;
    runThenDeliver(
        this,
        [database, settings, typed, preferences] {
            // A typed password wins over the kept one, the same order the sender uses; the keyring
            // is read here on the worker, never on the UI thread.
            std::optional<QString> password = typed;
            if (!password && preferences) {
                password = preferences->getString(QLatin1String(kNetworkPasswordKey));
            }
            // The engine uses the fields as they are on screen and a fixed password. Nothing is
            // saved and the running sender is not touched.
            SyncEngine engine(database, settings, [password] { return password; });
            return engine.testConnection();
        },
        [this](const std::optional<QString> &problem) {
            m_test->setEnabled(true);
            if (problem) {
                _showResult(*problem, false);
            } else {
                _showResult(QStringLiteral("Connexion réussie : le serveur reconnaît cette station."), true);
            }
        });
}

void NetworkSettingsTab::_save()
{
    const NetworkSettings settings = _settingsFromFields();
    // Only a non-empty DSN is checked; an empty one is valid and means the station works alone. A
    // bad DSN stops the save before anything is written.
    if (!settings.dsn.isEmpty()) {
        const auto checked = connectionStringFor(settings.dsn);
        if (!checked) {
            _showResult(checked.error(), false);
            return;
        }
    }
    // The settings file is written before the password. If that write fails, nothing else changes
    // and the typed password stays in its field.
    if (!writeNetworkSettings(settings)) {
        _showResult(QStringLiteral("Impossible d'écrire le fichier de réglages %1.").arg(networkSettingsFilePath()),
                    false);
        return;
    }
    const QString message = settings.isConfigured()
                                ? QStringLiteral("Réglages enregistrés ; l'envoi vers le siège démarre.")
                                : QStringLiteral("Réglages enregistrés ; ce poste travaille seul.");
    // Read, then cleared at once, so the password does not stay on screen while the keyring is
    // written.
    const QString password = m_password->text();
    m_password->clear();
    // With no store, or with the field left empty, nothing goes to the keyring. An empty field
    // leaves both the kept and the session password as they are; a password typed with no store
    // becomes a session password.
    if (!m_preferences || password.isEmpty()) {
        if (m_service) {
            if (!password.isEmpty()) {
                m_service->setSessionPassword(password);
            }
            m_service->restart();
        }
        _showResult(message, true);
        return;
    }
    // The keyring is written off the UI thread; the sender starts again
    // once the password is kept.
    m_save->setEnabled(false);
    auto preferences = m_preferences;
    runThenDeliver(
        this, [preferences, password] { return preferences->setString(QLatin1String(kNetworkPasswordKey), password); },
        [this, message, password](bool kept) {
            m_save->setEnabled(true);
            if (m_service) {
                // The password just typed serves from now on: kept, it
                // replaces one typed at sign-in; not kept, it lasts the
                // session.
                m_service->setSessionPassword(kept ? std::nullopt : std::optional<QString>(password));
                // After the session password is set, the new sender reads the keyring when it
                // starts. Example: the password is kept, the session value is cleared, and the new
                // sender connects with the password just stored.
                m_service->restart();
            }
            // When the password was not kept, the message gets a warning about it and is shown in
            // the error colour.
            _showResult(kept ? message
                             : message + QStringLiteral(" Le mot de passe n'a pas pu être gardé : il sert jusqu'à la "
                                                        "fermeture du programme, puis sera demandé à la connexion."),
                        kept);
        });
}

} // namespace tarvola::sync
