/*
 * Refuses changes that would lower, disable or delete the signed-in user's own account. The checks
 * rank roles, and they apply only when the changed account's id equals the signed-in user's id.
 */
#include "features/authentication/domain/own_account_rules.h"

namespace tarvola {

namespace {
// HeadOffice ranks with Operator, so changing one into the other never counts as lowering.
int rank(UserRole role)
{
    switch (role) {
    case UserRole::Operator:
    case UserRole::HeadOffice:
        return 0;
    case UserRole::Admin:
        return 1;
    case UserRole::SuperAdmin:
        return 2;
    }
    return 0;
}

bool isSignedIn(const std::optional<UserEntity> &signedIn, std::optional<qint64> userId)
{
    // Both ids must be present, so an account without an id never counts as one's own.
    return signedIn && signedIn->id && userId && *signedIn->id == *userId;
}
} // namespace

std::optional<Failure> ownAccountChangeRefusal(const std::optional<UserEntity> &signedIn, const UserEntity &changed)
{
    if (!isSignedIn(signedIn, changed.id)) {
        return std::nullopt;
    }
    // Example: a SuperAdmin (2) setting themselves to Admin (1) is refused, while Admin to
    // SuperAdmin passes.
    if (rank(changed.role) < rank(signedIn->role)) {
        return AuthFailure(QStringLiteral("Vous ne pouvez pas retirer vos propres droits : demandez-le à un autre "
                                          "administrateur."),
                           403);
    }
    // Tested after the role, so a change that both lowers and disables reports the role message.
    if (!changed.isActive) {
        return AuthFailure(QStringLiteral("Vous ne pouvez pas désactiver votre propre compte."), 403);
    }
    return std::nullopt;
}

std::optional<Failure> ownAccountDeletionRefusal(const std::optional<UserEntity> &signedIn, qint64 userId)
{
    if (!isSignedIn(signedIn, userId)) {
        return std::nullopt;
    }
    return AuthFailure(QStringLiteral("Vous ne pouvez pas supprimer votre propre compte."), 403);
}

} // namespace tarvola
