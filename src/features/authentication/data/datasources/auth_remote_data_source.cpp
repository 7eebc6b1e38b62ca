/*
 * Posts the credentials to "/auth/login" and turns every kind of failure into a RemoteLoginError,
 * returning only a JSON object that came with status 200 or 201.
 */
#include "features/authentication/data/datasources/auth_remote_data_source.h"

namespace tarvola {

QJsonObject AuthRemoteDataSourceImpl::login(const QString &username, const QString &password)
{
    ApiResponse response;
    try {
        response = m_client->post(QStringLiteral("/auth/login"), QJsonObject{{QStringLiteral("username"), username},
                                                                             {QStringLiteral("password"), password}});
    } catch (const ApiError &error) {
        // The message is read before hasResponse is checked. An error without a response gives no
        // string here, so the generic text is used.
        const QJsonValue message = error.responseData().toObject().value(QStringLiteral("message"));
        if (error.hasResponse() && message.isString() && !message.toString().isEmpty()) {
            throw RemoteLoginError(message.toString());
        }
        throw RemoteLoginError(QStringLiteral("Erreur lors de la connexion"));
    }
    // Another status that post returns without raising, such as 204, is refused here.
    if (response.statusCode != 200 && response.statusCode != 201) {
        throw RemoteLoginError(QStringLiteral("Échec de la connexion"));
    }
    // A 200 whose body is an array or plain text is refused rather than returned as an empty
    // object.
    if (!response.data.isObject()) {
        throw RemoteLoginError(QStringLiteral("Réponse du serveur illisible"));
    }
    return response.data.toObject();
}

} // namespace tarvola
