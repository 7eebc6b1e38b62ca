#pragma once

#include "core/utils/cubit.h"
#include "features/authentication/domain/repositories/i_auth_repository.h"
#include "features/authentication/presentation/state/auth_state.h"

#include <memory>
#include <optional>

namespace tarvola {

// Whether anybody is signed in, and who. One instance for the whole main
// window. Lives on the UI thread; repository calls run on the worker pool
// and every operation ends in a decisive state (never left in AuthLoading).
// The session is kept in memory only.
class AuthCubit : public Cubit<AuthState> {
    Q_OBJECT
public:
    explicit AuthCubit(std::shared_ptr<IAuthRepo> repo, QObject *parent = nullptr);

    // AuthLoading, then AuthNeedsSetup, AuthUnauthenticated or AuthFailureState;
    // the answer is dropped when a sign-in, a sign-out or another check was
    // asked before it came (the window's first check is slower than a sign-in
    // typed at once, on a busy worker pool).
    void checkAuthStatus();
    // `username` already trimmed by the caller; the password as typed.
    void login(const QString &username, const QString &password);
    // Creates the first administrator, then signs them in. A sign-in that
    // fails after a successful creation publishes AuthUnauthenticated.
    void createFirstAdmin(const QString &username, const QString &password);
    // Re-reads the signed-in user by id and publishes AuthAuthenticated with
    // the fresh record; a failure, or nobody signed in, changes nothing.
    void refreshSession();
    void logout();
    // From AuthFailureState back to AuthUnauthenticated; otherwise nothing.
    void clearError();

    const std::optional<UserEntity> &signedInUser() const { return m_user; }
    // The signed-in user's id when their role is operator; none otherwise.
    std::optional<qint64> currentUserIdIfOperator() const;

private:
    void _signIn(const UserEntity &user);

    std::shared_ptr<IAuthRepo> m_repo;
    std::optional<UserEntity> m_user;
    // Incremented at every logout, so a sign-in or refresh that finishes
    // after it cannot bring the old session back.
    quint64 m_sessionEpoch = 0;
    // Incremented by every check, sign-in, first administrator and logout:
    // a status check answers only if nothing was asked after it.
    quint64 m_actionEpoch = 0;
};

} // namespace tarvola
