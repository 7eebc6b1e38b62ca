#pragma once

#include <QDebug>
#include <QString>

namespace tarvola {

// The kinds of failure that cross a repository boundary. A failure is a plain
// value: two failures are equal when kind, message and status code are.
enum class FailureKind {
    LocalStorage,
    Internal,
    SerialPort,
    Auth,
};

struct Failure {
    FailureKind kind = FailureKind::Internal;
    QString message;
    int statusCode = 500;

    bool operator==(const Failure &) const = default;
};

inline Failure LocalStorageFailure(QString message, int statusCode = 500)
{
    return {FailureKind::LocalStorage, std::move(message), statusCode};
}

inline Failure InternalFailure(QString message, int statusCode = 500)
{
    return {FailureKind::Internal, std::move(message), statusCode};
}

inline Failure SerialPortFailure(QString message, int statusCode = 500)
{
    return {FailureKind::SerialPort, std::move(message), statusCode};
}

inline Failure AuthFailure(QString message, int statusCode = 401)
{
    return {FailureKind::Auth, std::move(message), statusCode};
}

// How every screen words a failure: "Erreur: " followed by its message.
inline QString errorText(const QString &message)
{
    return QStringLiteral("Erreur: ") + message;
}
inline QString errorText(const Failure &failure)
{
    return errorText(failure.message);
}

QDebug operator<<(QDebug debug, const Failure &failure);

} // namespace tarvola
