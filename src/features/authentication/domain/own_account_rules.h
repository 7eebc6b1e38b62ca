#pragma once

#include "core/errors/failure.h"
#include "features/authentication/domain/entities/user_entity.h"

#include <optional>

namespace tarvola {

// What the signed-in user may not do to their own account from the accounts
// screen: lower their own role, disable it, or delete it. They would lock
// themselves out in the middle of their session (and possibly the station
// out of its settings). Another administrator may do it.
//
// Each returns the refusal (an AuthFailure, code 403, with a French message)
// or nothing when the change is allowed; nobody signed in refuses nothing.
std::optional<Failure> ownAccountChangeRefusal(const std::optional<UserEntity> &signedIn, const UserEntity &changed);
std::optional<Failure> ownAccountDeletionRefusal(const std::optional<UserEntity> &signedIn, qint64 userId);

} // namespace tarvola
