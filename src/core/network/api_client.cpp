/*
 * Sends JSON POST requests to the configured remote server and turns each answer into an
 * ApiResponse or an ApiError. The base address is judged once at construction, and post refuses a
 * missing or unsafe one before connecting. Each request carries the stored access token when it is
 * a well-formed bearer token. It runs through boundedHttpPost with the client's time-out and size
 * cap, and its body is decoded as JSON. A status outside 200 to 299 throws, and a 401 also removes
 * the stored token.
 */
#include "core/network/api_client.h"

#include "core/network/bounded_http.h"

#include <QDebug>
#include <QDir>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace tarvola {

namespace {
// Blank bodies, bodies that fail to parse and documents that are neither object nor array all read
// as undefined, so callers check the value's type instead of handling a parse error.
QJsonValue decodeBody(const QByteArray &body)
{
    if (body.trimmed().isEmpty()) {
        return QJsonValue(QJsonValue::Undefined);
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        return QJsonValue(QJsonValue::Undefined);
    }
    if (document.isObject()) {
        return document.object();
    }
    if (document.isArray()) {
        return document.array();
    }
    return QJsonValue(QJsonValue::Undefined);
}
} // namespace

ApiClient::ApiClient(QUrl baseUrl, std::shared_ptr<PreferencesStore> preferences, std::chrono::milliseconds timeout)
    : m_baseUrl(std::move(baseUrl)), m_preferences(std::move(preferences)), m_timeout(timeout)
{
    // Worked out once and kept, so post only tests the stored text; an empty address gets no
    // reason, and post refuses it with its own message.
    if (!m_baseUrl.isEmpty()) {
        m_unsafeReason = unsafeBaseUrlReason(m_baseUrl);
        if (!m_unsafeReason.isEmpty()) {
            qWarning().noquote() << "Serveur distant ignoré:" << m_unsafeReason;
        }
    }
}

QUrl ApiClient::configuredBaseUrl()
{
    // A variable holding only spaces counts as unset and falls through to the file; the file's
    // value is trimmed the same way.
    const QString fromEnvironment = qEnvironmentVariable(kBaseUrlEnvironmentVariable).trimmed();
    if (!fromEnvironment.isEmpty()) {
        return QUrl(fromEnvironment);
    }
    const QString configFile = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                   .filePath(QStringLiteral("tarvola/tarvola.conf"));
    const QSettings settings(configFile, QSettings::IniFormat);
    const QString fromFile = settings.value(QStringLiteral("api/base_url")).toString().trimmed();
    if (!fromFile.isEmpty()) {
        return QUrl(fromFile);
    }
    return {};
}

QString ApiClient::unsafeBaseUrlReason(const QUrl &baseUrl)
{
    // User info is removed from the address shown, so a password written into the URL never
    // reaches the message.
    const QString address = baseUrl.toString(QUrl::RemoveUserInfo);
    if (!baseUrl.isValid() || baseUrl.host().isEmpty()) {
        return QStringLiteral("l'adresse « %1 » n'est pas une adresse de serveur valable").arg(address);
    }
    const QString scheme = baseUrl.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return {};
    }
    if (scheme == QLatin1String("http")) {
        const QString host = baseUrl.host().toLower();
        if (QHostAddress(host).isLoopback() || host == QLatin1String("localhost")) {
            return {};
        }
        return QStringLiteral("l'adresse « %1 » envoie les mots de passe en clair sur le réseau : utilisez "
                              "une adresse https:// (http:// n'est accepté que vers cet ordinateur)")
            .arg(address);
    }
    return QStringLiteral("l'adresse « %1 » doit commencer par https://").arg(address);
}

bool ApiClient::isBearerToken(const QString &token)
{
    static const QRegularExpression b64token(QStringLiteral("^[A-Za-z0-9\\-._~+/]+=*$"));
    return b64token.match(token).hasMatch();
}

QUrl ApiClient::_resolve(const QString &path) const
{
    QString base = m_baseUrl.toString();
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    return QUrl(base + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path));
}

ApiResponse ApiClient::post(const QString &path, const QJsonObject &body) const
{
    // The missing address is checked before the unsafe one, so an unconfigured client reports that
    // no server is configured.
    if (m_baseUrl.isEmpty()) {
        throw ApiError(QStringLiteral("Aucun serveur distant configuré"));
    }
    if (!m_unsafeReason.isEmpty()) {
        qDebug().noquote() << "Requête" << path << "non envoyée:" << m_unsafeReason;
        throw ApiError(QStringLiteral("Serveur distant refusé: ") + m_unsafeReason);
    }
    QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    // Request interceptor: the stored access token, when there is one. A
    // stored value that is not a bearer token (line breaks would add headers
    // of the server's choosing) is no token.
    if (m_preferences) {
        if (const auto token = m_preferences->getString(QString::fromLatin1(kAccessTokenKey)); token) {
            if (isBearerToken(*token)) {
                headers.append({"Authorization", "Bearer " + token->toLatin1()});
            } else if (!token->isEmpty()) {
                qDebug().noquote() << "Jeton d'accès enregistré mal formé: non envoyé";
            }
        }
    }
    // Redirects are not followed; the whole exchange is bounded in time and
    // its body in size, whatever the framing the server chooses.
    const auto answer = boundedHttpPost(_resolve(path), headers, QJsonDocument(body).toJson(QJsonDocument::Compact),
                                        m_timeout, kMaxReplyBytes);
    // An oversized reply gets a fixed message, with the detail only on the diagnostic output;
    // every other transport failure passes its reason on to the caller.
    if (!answer) {
        if (answer.error().kind == HttpFailure::Kind::TooLarge) {
            qDebug().noquote() << "Requête" << path << "abandonnée:" << answer.error().reason;
            throw ApiError(QStringLiteral("Réponse du serveur trop volumineuse"));
        }
        qDebug().noquote() << "Requête" << path << "sans réponse:" << answer.error().reason;
        throw ApiError(QStringLiteral("Pas de réponse du serveur: ") + answer.error().reason);
    }

    ApiResponse response;
    response.statusCode = answer->statusCode;
    response.body = answer->body;
    // Decoded before the status check so that an ApiError for a refused request can carry the
    // server's decoded body.
    response.data = decodeBody(response.body);

    if (response.statusCode < 200 || response.statusCode > 299) {
        // Error interceptor: a refused token is forgotten.
        if (response.statusCode == 401 && m_preferences) {
            m_preferences->remove(QString::fromLatin1(kAccessTokenKey));
        }
        qDebug().noquote() << "Requête" << path << "refusée, statut" << response.statusCode;
        throw ApiError(QStringLiteral("Statut HTTP %1").arg(response.statusCode), response.statusCode, response.data);
    }
    return response;
}

} // namespace tarvola
