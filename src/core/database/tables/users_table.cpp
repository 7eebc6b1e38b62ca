/*
 * Binds User to the SQL table "users" and returns its CREATE statement.
 */
#include "core/database/tables/users_table.h"

namespace tarvola::db {

TARVOLA_DEFINE_TABLE(User, UsersCompanion, TARVOLA_USERS_COLUMNS, "users")

const char *userCreateSql()
{
    // username is UNIQUE, so inserting a second row with the same name fails with a constraint
    // error. password_hash is NOT NULL with no default, so every insert must supply it. role
    // defaults to 'operator', is_active to 1, and last_login stays NULL until written.
    return "CREATE TABLE IF NOT EXISTS \"users\" ("
           "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
           "\"remote_id\" TEXT NULL, "
           "\"first_name\" TEXT NULL, "
           "\"last_name\" TEXT NULL, "
           "\"username\" TEXT NOT NULL UNIQUE, "
           "\"password_hash\" TEXT NOT NULL, "
           "\"role\" TEXT NOT NULL DEFAULT 'operator', "
           "\"is_active\" INTEGER NOT NULL DEFAULT 1 CHECK (\"is_active\" IN (0, 1)), "
           "\"company_id\" INTEGER NULL REFERENCES companies (id), "
           "\"sync_status\" TEXT NOT NULL DEFAULT 'pending', "
           "\"created_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
           "\"updated_at\" INTEGER NULL, "
           "\"last_login\" INTEGER NULL)";
}

} // namespace tarvola::db
