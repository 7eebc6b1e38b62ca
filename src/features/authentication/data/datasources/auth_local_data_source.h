/*
 * Implements the users-table interface over AppDatabase. The clock is used only to stamp the last
 * login time.
 */
#pragma once

#include "core/database/app_database.h"
#include "core/platform/clock.h"
#include "features/authentication/data/datasources/i_auth_local_data_source.h"

#include <memory>

namespace tarvola {

class AuthLocalDataSource final : public IAuthLocalDataSource {
public:
    // The message of a refused deletion.
    static QString userHasWeighingsMessage();

    AuthLocalDataSource(std::shared_ptr<AppDatabase> database, std::shared_ptr<const Clock> clock);

    bool hasUsers() override;
    QList<UserEntity> getUsers() override;
    std::optional<UserEntity> getUserByUsername(const QString &username) override;
    std::optional<UserEntity> getUserById(qint64 id) override;
    void createUser(const UserEntity &user) override;
    void updateUser(const UserEntity &user) override;
    void updateLastLogin(qint64 id) override;
    void deleteUser(qint64 id) override;

    // Public and static, so rows read elsewhere can be converted the same way.
    static UserEntity _mapToEntity(const db::User &row);

private:
    std::shared_ptr<AppDatabase> m_database;
    std::shared_ptr<const Clock> m_clock;
};

} // namespace tarvola
