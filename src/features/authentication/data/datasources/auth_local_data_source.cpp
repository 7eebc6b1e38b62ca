/*
 * Maps the users table to UserEntity values and back through AppDatabase. Each operation runs
 * inside guardLocalStorage. Reads convert rows with _mapToEntity, and writes build a
 * UsersCompanion. Deletion runs its own SQL in one transaction on the database thread, so the
 * weighing check, the delete and the administrator check either all take effect or none do.
 */
#include "features/authentication/data/datasources/auth_local_data_source.h"

#include "core/errors/local_storage_exception.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace tarvola {

QString AuthLocalDataSource::userHasWeighingsMessage()
{
    return QStringLiteral("Cet utilisateur a déjà enregistré des pesées : il ne peut pas être supprimé. "
                          "Désactivez plutôt son compte.");
}

AuthLocalDataSource::AuthLocalDataSource(std::shared_ptr<AppDatabase> database, std::shared_ptr<const Clock> clock)
    : m_database(std::move(database)), m_clock(std::move(clock))
{
}

// The role text goes through UserRoleExtension::fromString; every other field is copied as stored.
UserEntity AuthLocalDataSource::_mapToEntity(const db::User &row)
{
    UserEntity user;
    user.id = row.id;
    user.firstName = row.firstName;
    user.lastName = row.lastName;
    user.username = row.username;
    user.passwordHash = row.passwordHash;
    user.role = UserRoleExtension::fromString(row.role);
    user.isActive = row.isActive;
    user.companyId = row.companyId;
    user.createdAt = row.createdAt;
    user.lastLogin = row.lastLogin;
    return user;
}

bool AuthLocalDataSource::hasUsers()
{
    // Loads every user row just to test for emptiness.
    return guardLocalStorage([&] { return !m_database->getAllUsers().isEmpty(); });
}

QList<UserEntity> AuthLocalDataSource::getUsers()
{
    return guardLocalStorage([&] {
        QList<UserEntity> users;
        for (const db::User &row : m_database->getAllUsers()) {
            users.append(_mapToEntity(row));
        }
        return users;
    });
}

std::optional<UserEntity> AuthLocalDataSource::getUserByUsername(const QString &username)
{
    return guardLocalStorage([&]() -> std::optional<UserEntity> {
        const auto row = m_database->getUserByUsername(username);
        // A missing row yields std::nullopt, not an exception.
        return row ? std::optional(_mapToEntity(*row)) : std::nullopt;
    });
}

std::optional<UserEntity> AuthLocalDataSource::getUserById(qint64 id)
{
    return guardLocalStorage([&]() -> std::optional<UserEntity> {
        const auto row = m_database->getUserById(id);
        return row ? std::optional(_mapToEntity(*row)) : std::nullopt;
    });
}

namespace {
// Leaves id unset, so createUser inserts without one, while updateUser fills it in afterwards.
db::UsersCompanion companionOf(const UserEntity &user)
{
    db::UsersCompanion row;
    row.username = user.username;
    row.firstName = user.firstName;
    row.lastName = user.lastName;
    // An absent hash is stored as the empty text.
    row.passwordHash = user.passwordHash.value_or(QString());
    row.role = UserRoleExtension::storedText(user.role);
    row.isActive = user.isActive;
    row.companyId = user.companyId;
    return row;
}
} // namespace

void AuthLocalDataSource::createUser(const UserEntity &user)
{
    guardLocalStorage([&] { m_database->insertUser(companionOf(user)); });
}

void AuthLocalDataSource::updateUser(const UserEntity &user)
{
    guardLocalStorage([&] {
        // A record without an id cannot name a row, so it is refused with status 400 before
        // anything is written.
        if (!user.id) {
            throw LocalStorageException(QStringLiteral("Utilisateur sans identifiant"), 400);
        }
        db::UsersCompanion row = companionOf(user);
        row.id = *user.id;
        try {
            m_database->updateUser(row);
        } catch (const LastAdministratorError &error) {
            throw LocalStorageException(QString::fromUtf8(error.what()), 409);
        }
    });
}

void AuthLocalDataSource::updateLastLogin(qint64 id)
{
    guardLocalStorage([&] {
        // Reads the stored row first, so an unknown id changes nothing, and copies its username,
        // hash, role and active flag into the companion alongside the new login time.
        const auto stored = m_database->getUserById(id);
        if (!stored) {
            return;
        }
        db::UsersCompanion row;
        row.id = id;
        row.lastLogin = m_clock->now();
        row.username = stored->username;
        row.passwordHash = stored->passwordHash;
        row.role = stored->role;
        row.isActive = stored->isActive;
        m_database->updateUser(row);
    });
}

void AuthLocalDataSource::deleteUser(qint64 id)
{
    guardLocalStorage([&] {
        m_database->runInDatabaseThread([id](SQLite::Database &db) {
            // If any throw below leaves commit() unreached, the SQLiteCpp Transaction rolls back
            // when it is destroyed, so a refused delete leaves the table untouched.
            SQLite::Transaction transaction(db);
            SQLite::Statement count(db, "SELECT COUNT(*) FROM \"weighings\" WHERE \"user_id\" = ?");
            count.bind(1, static_cast<int64_t>(id));
            count.executeStep();
            if (count.getColumn(0).getInt64() > 0) {
                throw LocalStorageException(userHasWeighingsMessage(), 409);
            }
            // The administrator count is taken before and after the delete. For example, removing
            // the only active administrator goes from 1 to 0, so the delete is refused with 409;
            // if there were 0 before, the check never refuses.
            const bool hadAdministrator = db::activeAdministratorCount(db) > 0;
            SQLite::Statement remove(db, "DELETE FROM \"users\" WHERE \"id\" = ?");
            remove.bind(1, static_cast<int64_t>(id));
            // exec() returns the number of rows removed, so 0 means no user had this id, giving
            // 404 and a rollback.
            if (remove.exec() == 0) {
                throw LocalStorageException(QStringLiteral("Utilisateur non trouvé"), 404);
            }
            if (hadAdministrator && db::activeAdministratorCount(db) == 0) {
                throw LocalStorageException(QString::fromUtf8(LastAdministratorError().what()), 409);
            }
            transaction.commit();
        });
    });
}

} // namespace tarvola
