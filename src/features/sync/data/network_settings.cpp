/*
 * Reads and writes the station's network settings in an INI file under the user's configuration
 * folder, and turns a libpq connection string into the fields of the settings tab and back.
 * Parsing is left to libpq's PQconninfoParse, and strings are rebuilt from a sorted key-value map
 * with every value quoted. connectionStringFor is the check before connecting: it refuses
 * unreadable strings and passwords, and for any non-local host forces certificate verification
 * against a readable CA file.
 */
#include "features/sync/data/network_settings.h"

#include <libpq-fe.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <QStandardPaths>

#include <map>

namespace tarvola::sync {

QString networkSettingsFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("tarvola/tarvola.conf"));
}

NetworkSettings readNetworkSettings()
{
    const QSettings settings(networkSettingsFilePath(), QSettings::IniFormat);
    // Both values are trimmed; a missing key reads as empty text, which leaves the settings
    // unconfigured.
    return NetworkSettings{settings.value(QStringLiteral("network/dsn")).toString().trimmed(),
                           settings.value(QStringLiteral("network/station")).toString().trimmed()};
}

bool writeNetworkSettings(const NetworkSettings &values)
{
    QDir().mkpath(QFileInfo(networkSettingsFilePath()).absolutePath());
    QSettings settings(networkSettingsFilePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("network/dsn"), values.dsn);
    settings.setValue(QStringLiteral("network/station"), values.stationCode);
    // sync() writes at once, so status() can report a failed write to the caller here.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

namespace {

// The keywords of a connection string as libpq reads them (so quoting and
// escapes are libpq's own); empty and an error text when it cannot.
std::map<QString, QString> parse(const QString &dsn, QString *error)
{
    std::map<QString, QString> values;
    char *message = nullptr;
    // libpq allocates both the option array and the error message; each is freed with its own
    // libpq call below.
    PQconninfoOption *options = PQconninfoParse(dsn.toUtf8().constData(), &message);
    if (!options) {
        if (error) {
            *error = QString::fromUtf8(message ? message : "").trimmed();
        }
        PQfreemem(message);
        return values;
    }
    // The array ends at an entry with a null keyword; options the string did not set have a null
    // val and are skipped, so the map holds only what the string gave.
    for (PQconninfoOption *option = options; option->keyword; ++option) {
        if (option->val) {
            values[QString::fromUtf8(option->keyword)] = QString::fromUtf8(option->val);
        }
    }
    PQconninfoFree(options);
    return values;
}

// A value quoted for a connection string.
QString quotedValue(const QString &value)
{
    QString escaped = value;
    // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is not
    // doubled again: it's becomes 'it\'s'.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// std::map iterates in key order, so host=a and dbname=b come out as dbname='b' host='a'.
QString join(const std::map<QString, QString> &values)
{
    QStringList parts;
    for (const auto &[key, value] : values) {
        parts << key + QLatin1Char('=') + quotedValue(value);
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

NetworkFields fieldsOfDsn(const QString &dsn)
{
    // An unreadable string gives an empty map, and operator[] yields empty text for absent keys,
    // so every field then comes back empty.
    auto values = parse(dsn, nullptr);
    return NetworkFields{values[QStringLiteral("host")], values[QStringLiteral("port")],
                         values[QStringLiteral("dbname")], values[QStringLiteral("user")],
                         values[QStringLiteral("sslrootcert")]};
}

QString dsnOfFields(const NetworkFields &fields)
{
    std::map<QString, QString> values;
    // Blank fields are left out instead of being written as empty values; the others are stored
    // trimmed.
    const auto put = [&](const char *key, const QString &value) {
        if (!value.trimmed().isEmpty()) {
            values[QLatin1String(key)] = value.trimmed();
        }
    };
    put("host", fields.host);
    put("port", fields.port);
    put("dbname", fields.database);
    put("user", fields.user);
    put("sslrootcert", fields.certificateFile);
    // A remote host gets sslmode=verify-full; a local host gets no sslmode at all.
    if (!isThisComputer(fields.host)) {
        values[QStringLiteral("sslmode")] = QStringLiteral("verify-full");
    }
    return join(values);
}

bool isThisComputer(const QString &host)
{
    const QString trimmed = host.trimmed().toLower();
    // An empty host, a path starting with a slash and localhost count as local without any name
    // lookup.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('/')) || trimmed == QLatin1String("localhost")) {
        return true;
    }
    const QHostAddress address(trimmed);
    // Other text counts as local only when it is a literal loopback address; a host name is never
    // resolved here, so it counts as remote.
    return !address.isNull() && address.isLoopback();
}

std::expected<QString, QString> connectionStringFor(const QString &dsn)
{
    QString error;
    auto values = parse(dsn, &error);
    // An empty map is treated as unreadable, so a string that parses but sets no keyword is
    // refused too.
    if (values.empty()) {
        return std::unexpected(QStringLiteral("Réglage réseau illisible : %1").arg(error));
    }
    if (values.count(QStringLiteral("password"))) {
        return std::unexpected(QStringLiteral("Le réglage réseau contient un mot de passe : retirez-le du fichier "
                                              "(il se saisit dans l'onglet « Réseau » et reste dans le trousseau)."));
    }
    // A host list ("a,b") is checked name by name; hostaddr, when given,
    // decides where the bytes go, but the name is what the certificate
    // must carry, so both must be local for the check to be skipped.
    bool local = true;
    // operator[] inserts an empty host or hostaddr key when absent, so the returned string then
    // carries it as ''; an empty host name splits into one empty part, which counts as local,
    // while hostaddr skips empty parts.
    for (const QString &host : values[QStringLiteral("host")].split(QLatin1Char(','))) {
        local = local && isThisComputer(host);
    }
    for (const QString &address : values[QStringLiteral("hostaddr")].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        local = local && isThisComputer(address);
    }
    if (!local) {
        values[QStringLiteral("sslmode")] = QStringLiteral("verify-full");
        const QString caFile = values[QStringLiteral("sslrootcert")];
        // The value system is refused as well, so an actual CA file must be named.
        if (caFile.isEmpty() || caFile == QLatin1String("system")) {
            return std::unexpected(QStringLiteral("Choisissez le fichier de certificat du serveur (autorité de "
                                                  "certification) : il est obligatoire pour un serveur distant."));
        }
        if (!QFileInfo(caFile).isReadable()) {
            return std::unexpected(QStringLiteral("Fichier de certificat introuvable ou illisible : %1").arg(caFile));
        }
    }
    // The result is rebuilt from the map: keys sorted and every value quoted.
    return join(values);
}

} // namespace tarvola::sync
