/*
 * Holds the head office's sign-in to the central database and the connection its reads share.
 * signIn opens a connection, asks the server whether the role belongs to tarvola_head_office, and
 * only then keeps the connection, role and password. _connection hands that connection out, and
 * reopens it from the kept credentials when it is missing or no longer ok. A kept password is what
 * marks the session as signed in, and signOut or a new signIn clears all three under the mutex.
 */
#include "features/head_office/data/central_session.h"

#include "features/sync/data/network_settings.h"

#include <QDebug>
#include <QSettings>

namespace tarvola::head_office {

HeadOfficeSettings readHeadOfficeSettings()
{
    const QSettings settings(sync::networkSettingsFilePath(), QSettings::IniFormat);
    // The mode is trimmed and lower-cased, so " Head-Office " selects head-office mode. A missing
    // dsn key yields an empty string, which connect later refuses.
    const QString mode = settings.value(QStringLiteral("network/mode")).toString().trimmed().toLower();
    return HeadOfficeSettings{mode == QLatin1String("head-office"),
                              settings.value(QStringLiteral("network/dsn")).toString().trimmed()};
}

namespace {

// Raised by _connection when no password is kept.
const QString kNotSignedIn = QStringLiteral("La session du siège est fermée : reconnectez-vous.");

// The connection string actually used, or the French reason it is refused.
std::unique_ptr<sync::PgConnection> connect(const QString &dsn, const QString &role, const QString &password)
{
    // An empty dsn is refused before any network use, and the message tells the user where to add
    // it.
    if (dsn.isEmpty()) {
        throw sync::PgError(QStringLiteral("Aucun serveur central n'est indiqué : ajoutez « dsn= » dans la section "
                                           "[network] de tarvola.conf."),
                            QStringLiteral("no dsn"), QStringLiteral("22023"));
    }
    // The dsn is checked and turned into a connection string by sync. If it is refused, the
    // refusal reason becomes the error's message.
    const auto connection = sync::connectionStringFor(dsn);
    if (!connection) {
        throw sync::PgError(connection.error(), QStringLiteral("dsn refused"), QStringLiteral("22023"));
    }
    // The password and the role are passed separately from the connection string.
    return std::make_unique<sync::PgConnection>(*connection, password, role);
}

} // namespace

CentralSession::CentralSession(QString dsn) : m_dsn(std::move(dsn))
{
}

std::optional<QString> CentralSession::signIn(const QString &role, const QString &password)
{
    std::lock_guard lock(m_mutex);
    // State is cleared first, so any failed attempt below leaves the session signed out rather
    // than still on the previous account.
    m_connection.reset();
    m_password.reset();
    m_role.clear();
    // An empty role is refused without contacting the server.
    if (role.isEmpty()) {
        return QStringLiteral("Saisissez le nom du compte du siège.");
    }
    try {
        auto connection = connect(m_dsn, role, password);
        // Decided by the server, from the role's memberships.
        const sync::PgResult member =
            connection->exec(QStringLiteral("SELECT pg_has_role(current_user, 'tarvola_head_office', 'MEMBER')"));
        // The server answers the boolean as text, where "t" means true. On any other answer the
        // new connection is dropped when this scope ends, and the session stays signed out.
        if (member.text(0, 0) != QLatin1String("t")) {
            return QStringLiteral("Ce compte n'est pas un compte du siège : seul un compte membre de "
                                  "« tarvola_head_office » ouvre les statistiques de toutes les stations.");
        }
        m_connection = std::move(connection);
        m_role = role;
        // The role and password are kept so that _connection can reopen the connection later.
        m_password = password;
        return std::nullopt;
    } catch (const sync::PgError &error) {
        qWarning().noquote() << "Connexion du siège refusée:" << error.what();
        // 28P01 is the server's code for a failed password check. 42704 is its code for an
        // undefined object, which here is the missing tarvola_head_office role.
        if (error.sqlState() == QLatin1String("28P01")) {
            return QStringLiteral("Nom d'utilisateur ou mot de passe incorrect.");
        }
        if (error.sqlState() == QLatin1String("42704")) {
            return QStringLiteral("La base centrale n'est pas préparée : lancez « tarvola-central init » sur le "
                                  "serveur.");
        }
        if (error.isConnectionLost()) {
            return QStringLiteral("Serveur central injoignable. ") + error.frenchMessage();
        }
        return error.frenchMessage();
    }
}

void CentralSession::signOut()
{
    std::lock_guard lock(m_mutex);
    m_connection.reset();
    m_password.reset();
    m_role.clear();
}

bool CentralSession::isSignedIn() const
{
    std::lock_guard lock(m_mutex);
    // The connection may be absent or broken while the session is signed in; it is reopened on
    // next use.
    return m_password.has_value();
}

QString CentralSession::role() const
{
    std::lock_guard lock(m_mutex);
    return m_role;
}

sync::PgConnection &CentralSession::_connection()
{
    // Before sign-in, or after signOut, every read fails with the French sign-in message.
    if (!m_password) {
        throw sync::PgError(kNotSignedIn, QStringLiteral("not signed in"), QStringLiteral("28000"));
    }
    // A missing or broken connection is replaced with one opened from the kept role and password.
    // The reset comes first, so if connect throws, the session holds no connection and the next
    // call tries again.
    if (!m_connection || !m_connection->isOk()) {
        m_connection.reset();
        m_connection = connect(m_dsn, m_role, *m_password);
    }
    return *m_connection;
}

} // namespace tarvola::head_office
