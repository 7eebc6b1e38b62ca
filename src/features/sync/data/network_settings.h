#pragma once

#include <QString>

#include <expected>

namespace tarvola::sync {

// Where the station sends its weighings: a libpq connection string without
// password and the station's code, as given in the section [network] of
// $XDG_CONFIG_HOME/tarvola/tarvola.conf (`dsn=`, `station=`), which the
// "Réseau" tab also writes. A station without them works alone, as always.
struct NetworkSettings {
    QString dsn;
    QString stationCode;
    bool isConfigured() const { return !dsn.trimmed().isEmpty() && !stationCode.trimmed().isEmpty(); }
    bool operator==(const NetworkSettings &) const = default;
};

QString networkSettingsFilePath();
NetworkSettings readNetworkSettings();
// Writes the two keys, keeping every other line of the file.
bool writeNetworkSettings(const NetworkSettings &settings);

// The fields of the "Réseau" tab, and the string they make.
struct NetworkFields {
    QString host;
    QString port;
    QString database;
    QString user;
    QString certificateFile;
    bool operator==(const NetworkFields &) const = default;
};
NetworkFields fieldsOfDsn(const QString &dsn);
QString dsnOfFields(const NetworkFields &fields);

// True for a server on this computer: no host (the local socket), a socket
// folder, "localhost" or a loopback address.
bool isThisComputer(const QString &host);

// The string actually used to connect, or the French reason it is refused:
// - a password in it is refused (it belongs in the keyring, never in a file);
// - towards another computer, the server's certificate must be checked
//   against the chosen CA file (`sslmode=verify-full`, whatever mode the
//   string asked for) and the CA file (`sslrootcert`) must exist.
std::expected<QString, QString> connectionStringFor(const QString &dsn);

// The key of the station's password in the preferences store (keyring).
inline constexpr const char *kNetworkPasswordKey = "network_password";

} // namespace tarvola::sync
