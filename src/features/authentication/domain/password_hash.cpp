/*
 * SHA-256 through Qt, hex-encoded and returned as Latin-1 text.
 */
#include "features/authentication/domain/password_hash.h"

#include <QCryptographicHash>

namespace tarvola {

QString hashPassword(const QString &password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace tarvola
