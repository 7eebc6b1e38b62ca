#pragma once

#include "features/sync/data/pg_connection.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tarvola::head_office {

// What makes a computer the head office's: `mode=head-office` in the section
// [network] of tarvola.conf (beside `dsn=`, a libpq connection string to the
// central database without password; its user is the one typed at sign-in).
// Anything else is a station.
struct HeadOfficeSettings {
    bool isHeadOffice = false;
    QString dsn;
    bool operator==(const HeadOfficeSettings &) const = default;
};
HeadOfficeSettings readHeadOfficeSettings();

// The signed-in head office account: its PostgreSQL role and password, held
// in memory only (never written), and one connection to the central
// database made with them. Any thread: calls are taken one at a time, each
// blocking on the server (so never on the user interface's thread).
class CentralSession {
public:
    explicit CentralSession(QString dsn);

    // Connects as `role` with `password` and checks on the server that the
    // role is a member of tarvola_head_office. On success the session holds
    // them; otherwise it is signed out and the French reason is returned
    // (wrong name or password, server unreachable, a station's or another
    // account, central database not prepared).
    std::optional<QString> signIn(const QString &role, const QString &password);
    // Forgets the password and closes the connection.
    void signOut();
    bool isSignedIn() const;
    QString role() const;

    // Runs `work` on the session's connection, connecting again when it was
    // lost. Raises sync::PgError (a French message) when signed out or when
    // the server fails; a lost connection is dropped so the next call makes a
    // new one.
    template <class Work> auto run(Work &&work)
    {
        std::lock_guard lock(m_mutex);
        sync::PgConnection &connection = _connection();
        try {
            return work(connection);
        } catch (const sync::PgError &error) {
            if (error.isConnectionLost() || !connection.isOk()) {
                m_connection.reset();
            }
            throw;
        }
    }

private:
    sync::PgConnection &_connection();

    mutable std::mutex m_mutex;
    QString m_dsn;
    QString m_role;
    std::optional<QString> m_password;
    std::unique_ptr<sync::PgConnection> m_connection;
};

} // namespace tarvola::head_office
