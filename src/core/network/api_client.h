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
// the stored "access_token" (if any, and only when it is a well-formed bearer
// token) is sent as "Authorization: Bearer ..."; a 401 answer removes it from
// the preferences store.
//
// The base address must be safe to send a password to: "https://" with a
// host, or "http://" to this computer only (a loopback address or
// "localhost"). With no address (the default: no remote server) or an unsafe
// one, every request fails at once, before any connection, with an ApiError
// that says why, and the unsafe address is reported on the diagnostic output.
//
// Calls are synchronous and block the calling thread until the answer, an
// error or the time-out: call them from a worker thread, never the UI or the
// database thread. Each call opens its own connection in the calling thread
// (boundedHttpPost). The time-out bounds the whole request, from the
// connection to the last byte, so a server that accepts the connection and
// never answers cannot hold the caller longer than that. A reply body longer
// than kMaxReplyBytes, announced or not, chunked or not, is not read
// further: the connection is closed and the request fails.
class ApiClient {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{10000};
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;
    static constexpr const char *kAccessTokenKey = "access_token";
    static constexpr const char *kBaseUrlEnvironmentVariable = "TARVOLA_API_BASE_URL";

    ApiClient(QUrl baseUrl, std::shared_ptr<PreferencesStore> preferences,
              std::chrono::milliseconds timeout = kDefaultTimeout);

    // The configured base address: the environment variable
    // TARVOLA_API_BASE_URL when set and non-empty, else the key
    // "api/base_url" of $XDG_CONFIG_HOME/tarvola/tarvola.conf (INI), else
    // none (an empty QUrl: no remote server).
    static QUrl configuredBaseUrl();

    // Why `baseUrl` may not receive a password (a French sentence), or an
    // empty text when it may: https with a host, or http to a loopback
    // address or "localhost".
    static QString unsafeBaseUrlReason(const QUrl &baseUrl);

    // True when `token` is a bearer token as RFC 6750 writes it: one or more
    // of the characters A-Z a-z 0-9 - . _ ~ + /, then any number of "=".
    // Anything else (spaces, line breaks, other characters) is no token.
    static bool isBearerToken(const QString &token);

    // POSTs `body` as JSON. Returns the answer when its status is within 200
    // to 299; otherwise throws ApiError (with the status and decoded body
    // when the server answered).
    ApiResponse post(const QString &path, const QJsonObject &body) const;

    const QUrl &baseUrl() const { return m_baseUrl; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

private:
    QUrl _resolve(const QString &path) const;

    QUrl m_baseUrl;
    QString m_unsafeReason; // empty when m_baseUrl may be used
    std::shared_ptr<PreferencesStore> m_preferences;
    std::chrono::milliseconds m_timeout;
};

} // namespace tarvola
