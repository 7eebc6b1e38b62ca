#pragma once

#include <QJsonValue>
#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace tarvola {

// A failed request of ApiClient: no connection, the time-out, or a status
// outside 200 to 299. `statusCode` and `responseData` are set only when the
// server answered; `responseData` is the decoded JSON body (undefined when the
// body was empty or not JSON). `message` is for diagnostics: it never carries
// request data (user names, passwords, tokens).
class ApiError : public std::exception {
public:
    ApiError(QString message, std::optional<int> statusCode = std::nullopt, QJsonValue responseData = {})
        : m_message(std::move(message)), m_statusCode(statusCode), m_responseData(std::move(responseData)),
          m_utf8(m_message.toStdString())
    {
    }

    const QString &message() const { return m_message; }
    bool hasResponse() const { return m_statusCode.has_value(); }
    std::optional<int> statusCode() const { return m_statusCode; }
    const QJsonValue &responseData() const { return m_responseData; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::optional<int> m_statusCode;
    QJsonValue m_responseData;
    std::string m_utf8;
};

} // namespace tarvola
