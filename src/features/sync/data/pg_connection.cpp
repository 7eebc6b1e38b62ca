/*
 * Wraps a libpq connection for the sync code: it connects in non-blocking steps that honour a
 * deadline and an abandon flag, runs SQL with text parameters, and turns every libpq failure into
 * a PgError carrying a French message, the raw detail and, when known, the SQLSTATE. PgResult owns
 * a PGresult through a shared pointer that frees it with PQclear, and reads values from their text
 * form. The connection opens in the constructor, which throws on failure, and closes in the
 * destructor.
 */
#include "features/sync/data/pg_connection.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>

#include <libpq-fe.h>

#include <QDeadlineTimer>
#include <QStringList>

namespace tarvola::sync {

// The detail becomes what() for logs while the French message is for users; an empty SQLSTATE
// means no server code was known.
PgError::PgError(const QString &frenchMessage, const QString &detail, QString sqlState)
    : std::runtime_error(detail.toStdString()), m_frenchMessage(frenchMessage), m_sqlState(std::move(sqlState))
{
}

// The checks run in order on lower-cased text and the first match wins: a text mentioning both
// authentication and ssl gets the password message. Anything unmatched falls back to the
// unreachable-server message.
QString frenchConnectionMessage(const QString &text)
{
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("password authentication failed")) ||
        lower.contains(QLatin1String("no password supplied")) ||
        lower.contains(QLatin1String("authentication failed"))) {
        return QStringLiteral("Le serveur a refusé l'utilisateur ou le mot de passe : saisissez-les dans "
                              "Paramétrages, onglet « Réseau ».");
    }
    if (lower.contains(QLatin1String("certificate")) || lower.contains(QLatin1String("ssl")) ||
        lower.contains(QLatin1String("root cert"))) {
        return QStringLiteral("La connexion sécurisée au serveur a échoué : son certificat n'est pas reconnu par le "
                              "fichier de certificat choisi, ou ce fichier est absent.");
    }
    if (lower.contains(QLatin1String("does not exist"))) {
        return QStringLiteral("Le serveur ne connaît pas cette base de données ou cet utilisateur.");
    }
    if (lower.contains(QLatin1String("timeout")) || lower.contains(QLatin1String("timed out"))) {
        return QStringLiteral("Le serveur ne répond pas (délai dépassé).");
    }
    if (lower.contains(QLatin1String("could not translate host name"))) {
        return QStringLiteral("Adresse du serveur inconnue : vérifiez l'adresse et le réseau.");
    }
    return QStringLiteral("Serveur injoignable : vérifiez l'adresse, le port et le réseau.");
}

namespace {

QString libpqText(const char *text)
{
    return QString::fromUtf8(text ? text : "").trimmed();
}

// Adds the connect time-out when the string does not set one. libpq joins a
// keyword/value string and separate keywords itself, so nothing is parsed
// by hand here.
} // namespace

PgConnection::PgConnection(const QString &dsn, const std::optional<QString> &password,
                           const std::optional<QString> &user, const std::atomic<bool> *abandon)
{
    const QByteArray dsnBytes = dsn.toUtf8();
    // These byte arrays must live until PQconnectStartParams returns, because the value array
    // points into them.
    const QByteArray passwordBytes = password ? password->toUtf8() : QByteArray();
    const QByteArray userBytes = user ? user->toUtf8() : QByteArray();
    std::vector<const char *> keys{"dbname"};
    std::vector<const char *> values{dsnBytes.constData()};
    // Each only when the string does not set it: the string's own say wins.
    const std::pair<const char *, const char *> defaults[] = {{"connect_timeout", "10"}, {"keepalives", "1"},
                                                              {"keepalives_idle", "10"}, {"keepalives_interval", "5"},
                                                              {"keepalives_count", "3"}, {"tcp_user_timeout", "30000"}};
    for (const auto &[key, value] : defaults) {
        if (!dsn.contains(QLatin1String(key))) {
            keys.push_back(key);
            values.push_back(value);
        }
    }
    // Later keywords override what the expanded string set.
    if (user) {
        keys.push_back("user");
        values.push_back(userBytes.constData());
    }
    if (password) {
        keys.push_back("password");
        values.push_back(passwordBytes.constData());
    }
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    // Both arrays end with a null entry, which is how libpq finds their end.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname = 1: the first value is a whole connection string whose
    // settings the later keywords complete. Connected step by step (libpq's
    // own waiting cannot be interrupted), within the connect time-out.
    m_connection = PQconnectStartParams(keys.data(), values.data(), 1);
    // A null result means libpq could not allocate the connection object.
    if (!m_connection) {
        throw PgError(QStringLiteral("Mémoire insuffisante pour se connecter au serveur."), QStringLiteral("libpq"));
    }
    // fail frees the connection itself because a throwing constructor runs no destructor; the
    // 28P01 code is given only when the server wanted a password or refused authentication, so
    // callers can tell a refused account from an outage.
    const auto fail = [this](const QString &text) {
        // The server answered but refused the account: not an outage.
        const bool refusedAccount =
            PQconnectionNeedsPassword(m_connection) || text.contains(QLatin1String("authentication failed"));
        PQfinish(m_connection);
        m_connection = nullptr;
        throw PgError(frenchConnectionMessage(text), text, refusedAccount ? QStringLiteral("28P01") : QString());
    };
    int timeoutSeconds = 10;
    // The effective connect_timeout is read back from libpq, so a value set in the dsn wins over
    // the default added above: connect_timeout=3 gives a 3-second deadline.
    if (PQconninfoOption *options = PQconninfo(m_connection)) {
        for (PQconninfoOption *option = options; option->keyword; ++option) {
            if (qstrcmp(option->keyword, "connect_timeout") == 0 && option->val) {
                timeoutSeconds = QByteArray(option->val).trimmed().toInt();
            }
        }
        PQconninfoFree(options);
    }
    // 0 (or less) waits as long as it takes, as libpq does.
    const QDeadlineTimer deadline =
        timeoutSeconds > 0 ? QDeadlineTimer(std::chrono::seconds(timeoutSeconds)) : QDeadlineTimer::Forever;
    // libpq expects to be polled first as though it had asked to write.
    PostgresPollingStatusType progress = PGRES_POLLING_WRITING;
    while (PQstatus(m_connection) != CONNECTION_BAD && progress != PGRES_POLLING_OK &&
           progress != PGRES_POLLING_FAILED) {
        if (abandon && abandon->load()) {
            fail(QStringLiteral("connection attempt abandoned"));
        }
        if (deadline.hasExpired()) {
            fail(QStringLiteral("timeout expired"));
        }
        pollfd waiting{};
        waiting.fd = PQsocket(m_connection);
        waiting.events = progress == PGRES_POLLING_READING ? POLLIN : POLLOUT;
        // Each wait lasts at most 100 ms, so the abandon flag and the deadline are checked at
        // least that often; near the deadline the slice shrinks to what is left, but never below 1
        // ms. Example: 40 ms left gives a 40 ms poll.
        const int slice =
            deadline.isForever() ? 100 : int(std::min<qint64>(100, std::max<qint64>(1, deadline.remainingTime())));
        // Without a socket yet, poll is skipped and PQconnectPoll runs at once.
        const int ready = waiting.fd < 0 ? 1 : ::poll(&waiting, 1, slice);
        if (ready < 0 && errno != EINTR) {
            fail(QStringLiteral("poll: ") + QString::fromLocal8Bit(std::strerror(errno)));
        }
        // A poll that timed out or was interrupted leaves progress as it was and loops back to the
        // checks.
        if (ready > 0) {
            progress = PQconnectPoll(m_connection);
        }
    }
    // Covers both a failed poll and a connection that went bad, using libpq's own error text.
    if (PQstatus(m_connection) != CONNECTION_OK) {
        fail(libpqText(PQerrorMessage(m_connection)));
    }
    // The server's notices ("already exists, skipping") are not for users.
    PQsetNoticeProcessor(
        m_connection, [](void *, const char *) {}, nullptr);
}

PgConnection::~PgConnection()
{
    if (m_connection) {
        PQfinish(m_connection);
    }
}

void PgConnection::shutDownSocket()
{
    // Shutting the socket down makes any pending read or write on it fail, so a waiting call
    // returns with an error; the connection object itself is freed only in the destructor.
    const int socket = m_connection ? PQsocket(m_connection) : -1;
    if (socket >= 0) {
        ::shutdown(socket, SHUT_RDWR);
    }
}

bool PgConnection::isOk() const
{
    return m_connection && PQstatus(m_connection) == CONNECTION_OK;
}

QString PgConnection::userName() const
{
    return libpqText(PQuser(m_connection));
}

bool PgConnection::usesSsl() const
{
    return PQsslInUse(m_connection) == 1;
}

namespace {
// Takes ownership of result and clears it before throwing. A missing SQLSTATE or a connection no
// longer OK is reported as a lost connection without a code; any other server refusal keeps its
// SQLSTATE.
void throwResultError(pg_conn *connection, PGresult *result)
{
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QString sqlState = libpqText(state);
    const QString text = libpqText(result ? PQresultErrorMessage(result) : PQerrorMessage(connection));
    if (result) {
        PQclear(result);
    }
    if (sqlState.isEmpty() || PQstatus(connection) != CONNECTION_OK) {
        throw PgError(QStringLiteral("La connexion au serveur a été perdue."), text);
    }
    if (sqlState == QLatin1String("42501")) {
        throw PgError(QStringLiteral("Le serveur a refusé l'écriture : ce compte n'y a pas droit."), text, sqlState);
    }
    throw PgError(QStringLiteral("Le serveur a refusé la demande : %1").arg(text), text, sqlState);
}
} // namespace

PgResult PgConnection::exec(const QString &sql, const std::vector<PgParam> &params)
{
    const QByteArray sqlBytes = sql.toUtf8();
    std::vector<const char *> values;
    values.reserve(params.size());
    for (const PgParam &param : params) {
        // A null parameter is sent as SQL NULL; the others are text values whose types the server
        // infers.
        values.push_back(param ? param->constData() : nullptr);
    }
    // The final 0 asks for results in text format, which PgResult's readers parse.
    PGresult *result = PQexecParams(m_connection, sqlBytes.constData(), int(params.size()), nullptr, values.data(),
                                    nullptr, nullptr, 0);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throwResultError(m_connection, result);
    }
    // On success PgResult takes ownership; on failure throwResultError has already cleared the
    // result.
    return PgResult(result);
}

void PgConnection::execScript(const QString &sql)
{
    // PQexec sends the text without parameters, so it may hold several statements.
    PGresult *result = PQexec(m_connection, sql.toUtf8().constData());
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throwResultError(m_connection, result);
    }
    PQclear(result);
}

QByteArray PgConnection::encryptedPassword(const QString &password, const QString &role)
{
    char *hash =
        PQencryptPasswordConn(m_connection, password.toUtf8().constData(), role.toUtf8().constData(), "scram-sha-256");
    if (!hash) {
        throwResultError(m_connection, nullptr);
    }
    const QByteArray value(hash);
    PQfreemem(hash);
    return value;
}

QString PgConnection::quotedIdentifier(const QString &name)
{
    const QByteArray bytes = name.toUtf8();
    // A null return means libpq could not quote the name, and the connection's error message then
    // explains why.
    char *quoted = PQescapeIdentifier(m_connection, bytes.constData(), size_t(bytes.size()));
    if (!quoted) {
        throwResultError(m_connection, nullptr);
    }
    const QString value = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return value;
}

// PQclear is the deleter, so copies of a result share one PGresult, freed when the last copy goes.
PgResult::PgResult(pg_result *result) : m_result(result, PQclear)
{
}

int PgResult::rows() const
{
    return PQntuples(m_result.get());
}

bool PgResult::isNull(int row, int column) const
{
    return PQgetisnull(m_result.get(), row, column) == 1;
}

QString PgResult::text(int row, int column) const
{
    return QString::fromUtf8(PQgetvalue(m_result.get(), row, column));
}

qint64 PgResult::int64(int row, int column) const
{
    // Parses the text form; a NULL, which libpq gives as empty text, or a non-numeric value reads
    // as 0.
    return QByteArray(PQgetvalue(m_result.get(), row, column)).toLongLong();
}

double PgResult::real(int row, int column) const
{
    // PostgreSQL's double precision also holds 'NaN' and '±Infinity' (and
    // NaN passes a ">= 0" check there): such a value would reach prices and
    // amounts, so it is refused as a data error, never read as a number.
    const QByteArray text(PQgetvalue(m_result.get(), row, column));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        throw PgError(
            QStringLiteral("Le serveur central a envoyé un nombre illisible (%1).").arg(QString::fromUtf8(text)),
            QStringLiteral("valeur non finie ou illisible en ligne %1, colonne %2").arg(row).arg(column),
            QStringLiteral("22000"));
    }
    return value;
}

} // namespace tarvola::sync
