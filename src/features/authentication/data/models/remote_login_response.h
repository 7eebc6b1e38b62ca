#pragma once

#include "features/authentication/domain/entities/user_role.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tarvola {

// The parts of a remote login answer that the sign-in uses. A field that is
// absent or JSON null is "not given"; a field of another type makes the whole
// answer unusable.
struct RemoteLoginResponse {
    QString accessToken;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    UserRole role = UserRole::Operator;
    std::optional<qint64> companyId;

    bool operator==(const RemoteLoginResponse &) const = default;

    // Needs "access_token" (a bearer token, see ApiClient::isBearerToken)
    // and "user" (object); "first_name",
    // "last_name" and "role" must be texts and "company_id" an integer where
    // given. Returns nothing when the answer does not follow that form.
    static std::optional<RemoteLoginResponse> decode(const QJsonObject &object);
};

} // namespace tarvola
