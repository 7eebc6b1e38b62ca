#include "features/authentication/data/models/remote_login_response.h"

#include "core/network/api_client.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace tarvola {

namespace {
// Undefined or null: not given (true, empty). Text: given. Else: malformed.
bool readOptionalText(const QJsonValue &value, std::optional<QString> &out)
{
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    if (!value.isString()) {
        return false;
    }
    out = value.toString();
    return true;
}
} // namespace

std::optional<RemoteLoginResponse> RemoteLoginResponse::decode(const QJsonObject &object)
{
    const QJsonValue token = object.value(QStringLiteral("access_token"));
    const QJsonValue user = object.value(QStringLiteral("user"));
    // A token that could not travel as a bearer token (line breaks would
    // add headers of the server's choosing to later requests) is no token.
    if (!token.isString() || !ApiClient::isBearerToken(token.toString()) || !user.isObject()) {
        return std::nullopt;
    }
    const QJsonObject userObject = user.toObject();
    RemoteLoginResponse response;
    response.accessToken = token.toString();

    std::optional<QString> role;
    if (!readOptionalText(userObject.value(QStringLiteral("first_name")), response.firstName) ||
        !readOptionalText(userObject.value(QStringLiteral("last_name")), response.lastName) ||
        !readOptionalText(userObject.value(QStringLiteral("role")), role)) {
        return std::nullopt;
    }
    response.role = UserRoleExtension::fromString(role);

    const QJsonValue companyId = userObject.value(QStringLiteral("company_id"));
    if (!companyId.isUndefined() && !companyId.isNull()) {
        if (!companyId.isDouble()) {
            return std::nullopt;
        }
        const double number = companyId.toDouble();
        // Beyond 2^53 a JSON number no longer names one integer exactly.
        constexpr double kLargestExact = 9007199254740992.0;
        if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > kLargestExact) {
            return std::nullopt;
        }
        response.companyId = static_cast<qint64>(number);
    }
    return response;
}

} // namespace tarvola
