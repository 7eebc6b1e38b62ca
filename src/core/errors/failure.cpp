/*
 * Gives a Failure a debug form that names its kind, then its message and status code in
 * parentheses, restoring the stream's spacing settings afterwards.
 */
#include "core/errors/failure.h"

namespace tarvola {

namespace {
const char *kindName(FailureKind kind)
{
    switch (kind) {
    case FailureKind::LocalStorage:
        return "LocalStorageFailure";
    case FailureKind::Internal:
        return "InternalFailure";
    case FailureKind::SerialPort:
        return "SerialPortFailure";
    case FailureKind::Auth:
        return "AuthFailure";
    }
    // Reached only by a kind value outside the four named ones.
    return "Failure";
}
} // namespace

QDebug operator<<(QDebug debug, const Failure &failure)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << kindName(failure.kind) << '(' << failure.message << ", " << failure.statusCode << ')';
    return debug;
}

} // namespace tarvola
