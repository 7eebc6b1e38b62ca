/*
 * Adapts the sign-in interface to the head office's central session. login hands the name and
 * password to CentralSession::signIn and, on success, builds a user with the HeadOffice role;
 * logout signs the session out. Every account-management call refuses with the same 403 failure,
 * because the accounts live on the central server.
 */
#include "features/head_office/data/head_office_auth_repository.h"

namespace tarvola::head_office {

namespace {
Failure noLocalAccounts()
{
    return InternalFailure(QStringLiteral("Les comptes du siège se gèrent sur le serveur central, pas ici."), 403);
}
} // namespace

HeadOfficeAuthRepo::HeadOfficeAuthRepo(std::shared_ptr<CentralSession> session) : m_session(std::move(session))
{
}

Result<UserEntity> HeadOfficeAuthRepo::login(const QString &username, const QString &password)
{
    // signIn returns a reason only when it refuses; an empty optional means the session is now
    // signed in. The reason becomes an AuthFailure.
    if (const auto refused = m_session->signIn(username, password)) {
        return std::unexpected(AuthFailure(*refused));
    }
    // No id is set: a head office user has none, only the role name typed at sign-in.
    UserEntity user;
    user.username = username;
    user.role = UserRole::HeadOffice;
    user.lastLogin = QDateTime::currentDateTime();
    return user;
}

Result<Unit> HeadOfficeAuthRepo::createLocalUser(const UserEntity &)
{
    return std::unexpected(noLocalAccounts());
}

Result<QList<UserEntity>> HeadOfficeAuthRepo::getUsers()
{
    return std::unexpected(noLocalAccounts());
}

Result<UserEntity> HeadOfficeAuthRepo::getUserById(qint64)
{
    return std::unexpected(noLocalAccounts());
}

Result<Unit> HeadOfficeAuthRepo::updateUser(const UserEntity &)
{
    return std::unexpected(noLocalAccounts());
}

Result<Unit> HeadOfficeAuthRepo::deleteUser(qint64)
{
    return std::unexpected(noLocalAccounts());
}

Result<Unit> HeadOfficeAuthRepo::logout()
{
    m_session->signOut();
    return Unit{};
}

} // namespace tarvola::head_office
