/*
 * Brings the head office's PostgreSQL schema up to date and creates the login roles for stations
 * and the head office. initSchema holds a session advisory lock the whole time and makes sure the
 * schema_migrations table exists. It then reads the highest recorded version, refuses a database
 * newer than the last known step, and runs each later step in its own transaction along with the
 * row that records it. The lock is released on success and on failure. addStation and
 * addHeadOffice both end in setPassword, which does nothing when no password is given.
 */
#include "central_schema.h"

namespace tarvola::central {

using sync::PgConnection;
using sync::PgError;

namespace {
// Any fixed number: the key of the advisory lock taken while the schema
// changes.
constexpr const char *kSchemaLockKey = "7411120021";

int currentVersion(PgConnection &connection)
{
    // coalesce turns the NULL max of an empty table into 0, so a fresh database counts as version
    // 0 and every step runs.
    auto result = connection.exec(QStringLiteral("SELECT coalesce(max(version), 0) FROM schema_migrations"));
    return int(result.int64(0, 0));
}
} // namespace

std::vector<int> initSchema(PgConnection &connection, std::optional<int> upTo)
{
    // pg_advisory_lock waits while another session holds the key, so a second run starts only
    // after the first unlocks, then reads the higher version and skips those steps.
    connection.exec(QStringLiteral("SELECT pg_advisory_lock($1)"), {QByteArray(kSchemaLockKey)});
    std::vector<int> applied;
    try {
        connection.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_migrations ("
                                       "version integer PRIMARY KEY, file_name text NOT NULL, "
                                       "applied_at timestamptz NOT NULL DEFAULT now())"));
        const int version = currentVersion(connection);
        // Relies on migrations() being in ascending order: the last entry is the newest known
        // version, and an empty list gives 0.
        const int known = migrations().empty() ? 0 : migrations().back().version;
        if (version > known) {
            throw PgError(QStringLiteral("Cette base centrale est à la version %1 ; ce programme connaît jusqu'à la "
                                         "version %2. Utilisez la version la plus récente de tarvola-central.")
                              .arg(version)
                              .arg(known),
                          QStringLiteral("schema version %1 > %2").arg(version).arg(known));
        }
        for (const Migration &migration : migrations()) {
            // With version 1 recorded and upTo 3, only steps 2 and 3 run, and step 4 onward waits
            // for a later run.
            if (migration.version <= version || (upTo && migration.version > *upTo)) {
                continue;
            }
            // The step's SQL and its schema_migrations row commit together, so a failed step
            // leaves neither behind and is retried on the next run.
            connection.execScript(QStringLiteral("BEGIN"));
            try {
                connection.execScript(QString::fromUtf8(migration.sql));
                connection.exec(QStringLiteral("INSERT INTO schema_migrations (version, file_name) VALUES ($1, $2)"),
                                {QByteArray::number(migration.version), QByteArray(migration.fileName)});
                connection.execScript(QStringLiteral("COMMIT"));
            } catch (...) {
                // ROLLBACK is only sent while the connection still works.
                if (connection.isOk()) {
                    connection.execScript(QStringLiteral("ROLLBACK"));
                }
                throw;
            }
            applied.push_back(migration.version);
        }
    } catch (...) {
        // The unlock is skipped on a broken connection.
        if (connection.isOk()) {
            connection.exec(QStringLiteral("SELECT pg_advisory_unlock($1)"), {QByteArray(kSchemaLockKey)});
        }
        throw;
    }
    connection.exec(QStringLiteral("SELECT pg_advisory_unlock($1)"), {QByteArray(kSchemaLockKey)});
    return applied;
}

namespace {
void setPassword(PgConnection &connection, const QString &role, const std::optional<QString> &password)
{
    if (!password) {
        return;
    }
    // ALTER ROLE takes no parameters: the role is quoted by libpq and the
    // password is a SCRAM hash made here, quoted as a literal of hex-safe
    // characters (the hash holds only base64 and "$:=" characters).
    const QByteArray hash = connection.encryptedPassword(*password, role);
    // Any other character, such as a quote, throws before the statement is built.
    for (char c : hash) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || QByteArray("+/=$:-").contains(c))) {
            throw PgError(QStringLiteral("Empreinte de mot de passe inattendue."), QStringLiteral("hash"));
        }
    }
    connection.exec(QStringLiteral("ALTER ROLE %1 PASSWORD '%2'")
                        .arg(connection.quotedIdentifier(role), QString::fromLatin1(hash)));
}
} // namespace

QString addStation(PgConnection &connection, const QString &code, const std::optional<QString> &password)
{
    // tarvola_add_station returns the role name used for the password.
    auto result = connection.exec(QStringLiteral("SELECT tarvola_add_station($1)"), {code.toUtf8()});
    const QString role = result.text(0, 0);
    setPassword(connection, role, password);
    return role;
}

void addHeadOffice(PgConnection &connection, const QString &role, const std::optional<QString> &password)
{
    const QString quoted = connection.quotedIdentifier(role);
    // Checking first lets a rerun on an existing role go on to the GRANT and password instead of
    // failing at CREATE ROLE.
    auto exists = connection.exec(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = $1"), {role.toUtf8()});
    if (exists.rows() == 0) {
        connection.exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(quoted));
    }
    connection.exec(QStringLiteral("GRANT tarvola_head_office TO %1").arg(quoted));
    setPassword(connection, role, password);
}

} // namespace tarvola::central
