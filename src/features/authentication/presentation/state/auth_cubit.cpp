/*
 * Keeps who is signed in: each operation publishes a state on the UI thread, gives the repository
 * call to runInBackground, and publishes the answer when it returns. Two counters keep late
 * answers out. m_actionEpoch lets a status check speak only if nothing was asked after it.
 * m_sessionEpoch makes a logout void any sign-in or refresh still running. m_user changes only
 * through _signIn and logout, so it always matches the last AuthAuthenticated published, until a
 * logout.
 */
#include "features/authentication/presentation/state/auth_cubit.h"

#include <QtConcurrent/QtConcurrentRun>

namespace tarvola {

AuthCubit::AuthCubit(std::shared_ptr<IAuthRepo> repo, QObject *parent)
    : Cubit<AuthState>(AuthInitial{}, StateEquality::ByIdentity, parent), m_repo(std::move(repo))
{
}

void AuthCubit::checkAuthStatus()
{
    publish(AuthLoading{});
    // The lambda gets its own copy of the shared pointer, so it does not reach through `this` for
    // the repository.
    auto repo = m_repo;
    // Example: the check takes action 1 and a login then raises the counter to 2, so this check's
    // answer sees 1 != 2 and is dropped.
    const quint64 action = ++m_actionEpoch;
    runInBackground([repo] { return repo->hasUsers(); },
                    [this, action](const Result<bool> &result) {
                        // A sign-in (or another check, or a sign-out) asked
                        // meanwhile decides the state: an older answer to
                        // "is there anybody?" must not replace it.
                        if (action != m_actionEpoch) {
                            return;
                        }
                        if (!result) {
                            publish(AuthFailureState{result.error()});
                        } else if (*result) {
                            publish(AuthUnauthenticated{});
                        } else {
                            publish(AuthNeedsSetup{});
                        }
                    });
}

void AuthCubit::login(const QString &username, const QString &password)
{
    // Raised only to silence a status check still running. This sign-in's own answer is guarded by
    // the session epoch, which only a logout changes.
    ++m_actionEpoch;
    publish(AuthLoading{});
    auto repo = m_repo;
    const quint64 epoch = m_sessionEpoch;
    runInBackground([repo, username, password] { return repo->login(username, password); },
                    [this, epoch](const Result<UserEntity> &result) {
                        if (epoch != m_sessionEpoch) {
                            return;
                        }
                        if (!result) {
                            publish(AuthFailureState{result.error()});
                        } else {
                            _signIn(*result);
                        }
                    });
}

void AuthCubit::createFirstAdmin(const QString &username, const QString &password)
{
    ++m_actionEpoch;
    publish(AuthLoading{});
    auto repo = m_repo;
    // Carries both steps out of the worker in one value, so the UI side can tell a failed creation
    // from a failed sign-in. signIn stays an error unless the creation succeeded and login was
    // tried.
    struct Outcome {
        std::optional<Failure> creationFailure;
        Result<UserEntity> signIn = std::unexpected(Failure{});
    };
    runInBackground(
        [repo, username, password] {
            Outcome outcome;
            UserEntity admin;
            admin.username = username;
            admin.passwordHash = password; // clear here; stored hashed
            admin.role = UserRole::Admin;
            admin.isActive = true;
            const Result<Unit> created = repo->createLocalUser(admin);
            // A failed creation stops here, and no sign-in is attempted.
            if (!created) {
                outcome.creationFailure = created.error();
                return outcome;
            }
            outcome.signIn = repo->login(username, password);
            return outcome;
        },
        [this](const Outcome &outcome) {
            if (outcome.creationFailure) {
                publish(AuthFailureState{*outcome.creationFailure});
            } else if (!outcome.signIn) {
                // The account exists by now, so the user is sent to the plain sign-in screen
                // rather than shown a failure.
                publish(AuthUnauthenticated{});
            } else {
                _signIn(*outcome.signIn);
            }
        });
}

void AuthCubit::refreshSession()
{
    // There is nothing to re-read without a signed-in user who has a stored id.
    if (!m_user || !m_user->id) {
        return;
    }
    auto repo = m_repo;
    const qint64 id = *m_user->id;
    const quint64 epoch = m_sessionEpoch;
    runInBackground([repo, id] { return repo->getUserById(id); },
                    [this, id, epoch](const Result<UserEntity> &result) {
                        // Signed out (or signed in as someone else) meanwhile.
                        if (epoch != m_sessionEpoch || !m_user || m_user->id != id || !result) {
                            return;
                        }
                        _signIn(*result);
                    });
}

void AuthCubit::logout()
{
    // The session epoch drops pending sign-ins and refreshes, and the action epoch drops a pending
    // status check.
    ++m_sessionEpoch;
    ++m_actionEpoch;
    auto repo = m_repo;
    // The token removal may touch the secret service: not on the UI thread.
    (void)QtConcurrent::run([repo] { repo->logout(); });
    // The state changes at once, without waiting for the token removal, and its outcome is not
    // looked at.
    m_user.reset();
    publish(AuthUnauthenticated{});
}

void AuthCubit::clearError()
{
    // Only a failure is turned back, so a call made after another state has replaced it changes
    // nothing.
    if (std::holds_alternative<AuthFailureState>(state())) {
        publish(AuthUnauthenticated{});
    }
}

std::optional<qint64> AuthCubit::currentUserIdIfOperator() const
{
    if (m_user && m_user->role == UserRole::Operator) {
        // The id is itself optional: an operator without a stored id also gives none.
        return m_user->id;
    }
    return std::nullopt;
}

void AuthCubit::_signIn(const UserEntity &user)
{
    // Set before publishing, so a listener that reads signedInUser() during the publication sees
    // the new user.
    m_user = user;
    publish(AuthAuthenticated{user});
}

} // namespace tarvola
