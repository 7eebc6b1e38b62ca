/*
 * Handles sign-in and user management over a local user store, plus an optional remote login
 * service and an optional preferences store; the last two are null-checked before use, the local
 * store is not. login looks the user up locally and refuses a disabled account. It then tries the
 * remote service when one is set, and falls back to the local hash check. A well-formed remote
 * answer writes the access token to the preferences and creates or refreshes the local row. The
 * other operations wrap single local-store calls, turning storage errors into failures through
 * toResult with UserStorageFailures. logout removes the same token key that the remote sign-in
 * writes.
 */
#include "features/authentication/data/repositories/auth_repository.h"

#include "core/errors/local_storage_exception.h"
#include "core/network/api_client.h"
#include "core/utils/base_repo_mixin.h"
#include "features/authentication/data/models/remote_login_response.h"
#include "features/authentication/domain/password_hash.h"

#include <QDebug>

namespace tarvola {

namespace {
// Storage errors of the user operations: InternalFailure with the error's
// text, code 400.
struct UserStorageFailures {
    static constexpr ConvertedErrors converted = ConvertedErrors::StdExceptions;
    static Failure fromStorage(const LocalStorageException &error)
    {
        qWarning().noquote() << "Erreur de stockage des utilisateurs:" << error.message();
        return InternalFailure(error.message(), 400);
    }
    static Failure fromError(const std::exception &error)
    {
        qWarning().noquote() << "Erreur des utilisateurs:" << error.what();
        // what() gives a byte string, read here as UTF-8 for the failure's text.
        return InternalFailure(QString::fromUtf8(error.what()), 400);
    }
};
} // namespace

// Used when the name has no local row and no remote attempt produced a user.
QString AuthRepo::unknownUserMessage()
{
    return QStringLiteral("Identifiants invalides ou première connexion requise avec internet.");
}

// Shared by a wrong password and a disabled account, so the answer does not tell the two apart.
QString AuthRepo::wrongCredentialsMessage()
{
    return QStringLiteral("Identifiants incorrects ou serveur injoignable.");
}

AuthRepo::AuthRepo(std::shared_ptr<IAuthLocalDataSource> local, std::shared_ptr<AuthRemoteDataSource> remote,
                   std::shared_ptr<PreferencesStore> preferences)
    : m_local(std::move(local)), m_remote(std::move(remote)), m_preferences(std::move(preferences))
{
}

Result<UserEntity> AuthRepo::login(const QString &username, const QString &password)
{
    // A failing lookup ends the sign-in before any remote attempt; an absent row is not a failure
    // here.
    const Result<std::optional<UserEntity>> lookedUp =
        toResult<UserStorageFailures>([&] { return m_local->getUserByUsername(username); });
    if (!lookedUp) {
        return std::unexpected(lookedUp.error());
    }
    const std::optional<UserEntity> &local = *lookedUp;
    // Hashed once. The remote path stores this hash in the local row, and the local check compares
    // the stored one against it.
    const QString hash = hashPassword(password);

    // Checked before the remote try, so a server that accepts the password never re-enables an
    // account disabled on this station.
    if (local && !local->isActive) {
        return std::unexpected(AuthFailure(wrongCredentialsMessage(), 401));
    }

    // With no remote source the sign-in is purely local. A remote attempt that gives nothing also
    // falls through to the local check.
    if (m_remote) {
        if (auto remoteUser = _remoteLogin(username, password, local, hash)) {
            return *remoteUser;
        }
    }
    return _localCheck(local, hash);
}

std::optional<UserEntity> AuthRepo::_remoteLogin(const QString &username, const QString &password,
                                                 const std::optional<UserEntity> &local, const QString &hash)
{
    try {
        // Any RemoteLoginError, storage error or other standard exception from here on is caught
        // at the end and yields nothing, which sends login to the local check.
        const QJsonObject answer = m_remote->login(username, password);
        const auto decoded = RemoteLoginResponse::decode(answer);
        if (!decoded) {
            qDebug().noquote() << "Connexion distante: réponse incomplète ou mal typée, vérification locale";
            return std::nullopt;
        }
        // Written before the local row, so the token remains stored even if the write below fails
        // and the sign-in falls back to the local check.
        if (m_preferences) {
            m_preferences->setString(QString::fromLatin1(ApiClient::kAccessTokenKey), decoded->accessToken);
        }
        // A known user keeps their id, active flag and dates. A new one starts as an active
        // Operator under the typed name. Both then take the server's role.
        UserEntity base;
        if (local) {
            base = *local;
        } else {
            base.username = username;
            base.role = UserRole::Operator;
            base.isActive = true;
        }
        UserEntity updated = base;
        updated.passwordHash = hash;
        updated.role = decoded->role;
        // Names or company absent from the answer keep the local values rather than clearing them.
        if (decoded->firstName) {
            updated.firstName = decoded->firstName;
        }
        if (decoded->lastName) {
            updated.lastName = decoded->lastName;
        }
        if (decoded->companyId) {
            updated.companyId = decoded->companyId;
        }
        if (local) {
            try {
                m_local->updateUser(updated);
            } catch (const LocalStorageException &error) {
                // Only a 409 refusal is retried, with the local role. Any other storage error is
                // rethrown and caught at the end.
                if (error.statusCode() != 409) {
                    throw;
                }
                // The server's role would leave the station without an
                // enabled administrator: the rest is refreshed, the role kept.
                qDebug().noquote() << "Connexion distante: rôle local gardé (dernier administrateur actif)";
                updated.role = local->role;
                m_local->updateUser(updated);
            }
        } else {
            m_local->createUser(updated);
        }
        // Read back so the result carries what the store holds, such as a new row's id. If nothing
        // is found, the written entity is returned and its absent id is recorded as 0.
        const std::optional<UserEntity> reread = m_local->getUserByUsername(username);
        const UserEntity result = reread ? *reread : updated;
        _recordSignIn(result.id.value_or(0));
        return result;
    } catch (const RemoteLoginError &error) {
        qDebug().noquote() << "Connexion distante refusée ou impossible:" << error.message();
    } catch (const LocalStorageException &error) {
        qWarning().noquote() << "Connexion distante: erreur de stockage:" << error.message();
    } catch (const std::exception &error) {
        qWarning().noquote() << "Connexion distante interrompue:" << error.what();
    }
    return std::nullopt;
}

Result<UserEntity> AuthRepo::_localCheck(const std::optional<UserEntity> &local, const QString &hash)
{
    if (!local) {
        return std::unexpected(AuthFailure(unknownUserMessage(), 401));
    }
    if (local->passwordHash.value_or(QString()) != hash) {
        return std::unexpected(AuthFailure(wrongCredentialsMessage(), 401));
    }
    // Only the exact name "admin" stored as Operator is promoted; an "admin" that is already Admin
    // or SuperAdmin passes unchanged.
    if (local->username == QStringLiteral("admin") && local->role == UserRole::Operator) {
        UserEntity promoted = *local;
        promoted.role = UserRole::Admin;
        // A failed write is only logged; the caller still receives the Admin role for this
        // session.
        try {
            m_local->updateUser(promoted);
        } catch (const std::exception &error) {
            // Signed in with the role all the same; stored at a later sign-in.
            qWarning().noquote() << "Connexion: le rôle administrateur de « admin » n'a pas pu être enregistré:"
                                 << QString::fromUtf8(error.what());
        }
        return promoted;
    }
    _recordSignIn(local->id.value_or(0));
    return *local;
}

void AuthRepo::_recordSignIn(qint64 id)
{
    // The time of the last sign-in is a record, not a condition: a disk that
    // is full or read-only must not lock out a user whose password is right
    // (an administrator must still reach "Sauvegarder maintenant").
    try {
        m_local->updateLastLogin(id);
    } catch (const std::exception &error) {
        qWarning().noquote() << "Connexion: l'heure de connexion n'a pas pu être enregistrée:"
                             << QString::fromUtf8(error.what());
    }
}

Result<bool> AuthRepo::hasUsers()
{
    return toResult<UserStorageFailures>([&] { return m_local->hasUsers(); });
}

Result<Unit> AuthRepo::createLocalUser(const UserEntity &user)
{
    return toResult<UserStorageFailures>([&] {
        // Built field by field, so any id, creation time or last sign-in time in the argument is
        // not passed to the store.
        UserEntity stored;
        stored.firstName = user.firstName;
        stored.lastName = user.lastName;
        stored.username = user.username;
        stored.role = user.role;
        stored.isActive = user.isActive;
        stored.companyId = user.companyId;
        // The incoming passwordHash carries the clear password and is hashed here exactly once.
        stored.passwordHash = hashPassword(user.passwordHash.value_or(QString()));
        m_local->createUser(stored);
    });
}

Result<QList<UserEntity>> AuthRepo::getUsers()
{
    return toResult<UserStorageFailures>([&] { return m_local->getUsers(); });
}

Result<UserEntity> AuthRepo::getUserById(qint64 id)
{
    const Result<std::optional<UserEntity>> found =
        toResult<UserStorageFailures>([&] { return m_local->getUserById(id); });
    if (!found) {
        return std::unexpected(found.error());
    }
    // The outer check catches a storage failure; this one catches an absent row, reported as 404.
    if (!*found) {
        return std::unexpected(InternalFailure(QStringLiteral("Utilisateur non trouvé"), 404));
    }
    return **found;
}

Result<Unit> AuthRepo::updateUser(const UserEntity &user)
{
    return toResult<UserStorageFailures>([&] { m_local->updateUser(user); });
}

Result<Unit> AuthRepo::deleteUser(qint64 id)
{
    // Only LocalStorageException is converted here. A 500 from the store becomes 400, while other
    // codes such as 409 or 404 pass unchanged.
    try {
        m_local->deleteUser(id);
        return Unit{};
    } catch (const LocalStorageException &error) {
        // A refused deletion keeps its own code (409, 404) for the screen.
        return std::unexpected(InternalFailure(error.message(), error.statusCode() == 500 ? 400 : error.statusCode()));
    }
}

Result<Unit> AuthRepo::logout()
{
    // Only the access token is removed; without a preferences store the call still succeeds.
    if (m_preferences) {
        m_preferences->remove(QString::fromLatin1(ApiClient::kAccessTokenKey));
    }
    return Unit{};
}

} // namespace tarvola
