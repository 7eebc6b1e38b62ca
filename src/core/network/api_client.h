#pragma once

#include "core/network/api_error.h"
#include "core/platform/preferences_store.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

namespace tarvola {

// A decoded answer with a status within 200 to 299.
struct ApiResponse {
    int statusCode = 0;
    QByteArray body;
    // The body decoded as JSON; undefined when it is empty or not JSON.
    QJsonValue data;
};

// The JSON-over-HTTP client of the remote server.
//
// Every request path is relative to the base address. Default headers:
// "Content-Type" and "Accept" set to "application/json". Before each request
// the stored "access_token" (if any) is sent as "Authorization: Bearer ...";
// a 401 answer removes it from the preferences store.
//
// Calls are synchronous and block the calling thread until the answer, an
// error or the time-out: call them from a worker thread, never the UI or the
// database thread. Each call builds its own QNetworkAccessManager in the
// calling thread (the manager must live in the thread that uses it). The
// time-out bounds the whole request, from the connection to the last byte,
// so a server that accepts the connection and never answers cannot hold the
// caller longer than that.
class ApiClient {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{10000};
    static constexpr const char *kAccessTokenKey = "access_token";
    // A development server on this computer, over plain HTTP.
    static constexpr const char *kDefaultBaseUrl = "http://127.0.0.1:3000";
    static constexpr const char *kBaseUrlEnvironmentVariable = "TARVOLA_API_BASE_URL";

    ApiClient(QUrl baseUrl, std::shared_ptr<PreferencesStore> preferences,
              std::chrono::milliseconds timeout = kDefaultTimeout);

    // The configured base address: the environment variable
    // TARVOLA_API_BASE_URL when set and non-empty, else the key
    // "api/base_url" of $XDG_CONFIG_HOME/tarvola/tarvola.conf (INI), else
    // kDefaultBaseUrl.
    static QUrl configuredBaseUrl();

    // POSTs `body` as JSON. Returns the answer when its status is within 200
    // to 299; otherwise throws ApiError (with the status and decoded body
    // when the server answered).
    ApiResponse post(const QString &path, const QJsonObject &body) const;

    const QUrl &baseUrl() const { return m_baseUrl; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

private:
    QUrl _resolve(const QString &path) const;

    QUrl m_baseUrl;
    std::shared_ptr<PreferencesStore> m_preferences;
    std::chrono::milliseconds m_timeout;
};

} // namespace tarvola
