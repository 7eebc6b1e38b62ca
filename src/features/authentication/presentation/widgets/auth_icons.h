#pragma once

#include <QColor>
#include <QIcon>

namespace tarvola {

// Symbols of the sign-in screens and the accounts list, drawn in code.
enum class AuthIconKind { Person, Lock, LockOutline, Eye, EyeCrossed, Balance, Shield, Info, Close };
QIcon authIcon(AuthIconKind kind, const QColor &color);

} // namespace tarvola
