#include "core/network/api_client.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace tarvola {

namespace {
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
    if (!m_baseUrl.isEmpty()) {
        m_unsafeReason = unsafeBaseUrlReason(m_baseUrl);
        if (!m_unsafeReason.isEmpty()) {
            qWarning().noquote() << "Serveur distant ignoré:" << m_unsafeReason;
        }
    }
}

QUrl ApiClient::configuredBaseUrl()
{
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
    if (m_baseUrl.isEmpty()) {
        throw ApiError(QStringLiteral("Aucun serveur distant configuré"));
    }
    if (!m_unsafeReason.isEmpty()) {
        qDebug().noquote() << "Requête" << path << "non envoyée:" << m_unsafeReason;
        throw ApiError(QStringLiteral("Serveur distant refusé: ") + m_unsafeReason);
    }
    QNetworkRequest request(_resolve(path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    // Request interceptor: the bearer token of the last remote login. A
    // stored value that is not a bearer token (line breaks would add headers
    // of the server's choosing) is no token.
    if (m_preferences) {
        if (const auto token = m_preferences->getString(QString::fromLatin1(kAccessTokenKey)); token) {
            if (isBearerToken(*token)) {
                request.setRawHeader("Authorization", "Bearer " + token->toLatin1());
            } else if (!token->isEmpty()) {
                qDebug().noquote() << "Jeton d'accès enregistré mal formé: non envoyé";
            }
        }
    }
    // Connection set-up is bounded too (a route that drops packets).
    request.setTransferTimeout(int(m_timeout.count()));

    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // A proxy from the environment cannot reach this computer's own server.
    if (const QHostAddress host(request.url().host());
        host.isLoopback() || request.url().host() == QLatin1String("localhost")) {
        manager.setProxy(QNetworkProxy::NoProxy);
    }
    std::unique_ptr<QNetworkReply> reply(manager.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    // Qt buffers at most this much of the body; it is taken out as it comes,
    // and the request is given up beyond the limit.
    reply->setReadBufferSize(kMaxReplyBytes + 1);

    // The whole request, not only each pause in the transfer, is bounded.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    bool tooLarge = false;
    QByteArray received;
    auto giveUpIfTooLarge = [&] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (received.size() > kMaxReplyBytes || (announced.isValid() && announced.toLongLong() > kMaxReplyBytes)) {
            tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, giveUpIfTooLarge);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        if (!tooLarge) {
            received += reply->read(kMaxReplyBytes + 1 - received.size());
            giveUpIfTooLarge();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(m_timeout);
    if (!reply->isFinished()) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    deadline.stop();
    if (!tooLarge) {
        received += reply->read(kMaxReplyBytes + 1 - received.size());
        giveUpIfTooLarge();
    }

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (tooLarge) {
        qDebug().noquote() << "Requête" << path << "abandonnée: réponse de plus de" << kMaxReplyBytes << "octets";
        throw ApiError(QStringLiteral("Réponse du serveur trop volumineuse"));
    }
    if (timedOut || !statusAttribute.isValid()) {
        const QString reason = timedOut ? QStringLiteral("délai dépassé") : reply->errorString();
        qDebug().noquote() << "Requête" << path << "sans réponse:" << reason;
        throw ApiError(QStringLiteral("Pas de réponse du serveur: ") + reason);
    }

    ApiResponse response;
    response.statusCode = statusAttribute.toInt();
    response.body = received;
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
