#pragma once

#include "core/network/api_client.h"

#include <QJsonObject>

#include <memory>
#include <stdexcept>

namespace tarvola {

// Raised by the remote login for every failure; the sign-in treats all of
// them alike and falls back to the local check.
class RemoteLoginError : public std::runtime_error {
public:
    explicit RemoteLoginError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The remote login endpoint. Synchronous: call from a worker thread.
class AuthRemoteDataSource {
public:
    virtual ~AuthRemoteDataSource() = default;
    // Returns the decoded response object of POST "/auth/login"; raises
    // RemoteLoginError otherwise.
    virtual QJsonObject login(const QString &username, const QString &password) = 0;
};

class AuthRemoteDataSourceImpl final : public AuthRemoteDataSource {
public:
    explicit AuthRemoteDataSourceImpl(std::shared_ptr<ApiClient> client) : m_client(std::move(client)) {}

    // 200 or 201 with a JSON object: that object. Another 2xx status:
    // "Échec de la connexion". No connection, the time-out or a status
    // outside 2xx: the "message" text of the error body, or "Erreur lors de
    // la connexion".
    QJsonObject login(const QString &username, const QString &password) override;

private:
    std::shared_ptr<ApiClient> m_client;
};

} // namespace tarvola
