#pragma once

#include <QString>

namespace tarvola {

// The stored password hash: SHA-256 over the UTF-8 bytes of the password
// exactly as typed (no trimming), as 64 lowercase hexadecimal digits. No salt
// and no iteration: stored databases and the remote login rely on this form.
QString hashPassword(const QString &password);

} // namespace tarvola
