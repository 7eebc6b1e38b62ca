#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

struct pg_conn;
struct pg_result;

namespace tarvola::sync {

// An error of the head office's database or of the way to it. `what()` is
// the server's or libpq's own text (for the diagnostic output);
// `frenchMessage()` is what a station's user reads. `sqlState` is the
// server's five-character code ("42501": refused by a right or a row
// policy), empty when the server was not reached.
class PgError : public std::runtime_error {
public:
    PgError(const QString &frenchMessage, const QString &detail, QString sqlState = {});
    QString frenchMessage() const { return m_frenchMessage; }
    QString sqlState() const { return m_sqlState; }
    // No answer from the server: it is down, the network is cut, or the
    // connection was lost (as opposed to a statement the server refused).
    bool isConnectionLost() const { return m_sqlState.isEmpty() || m_sqlState.startsWith(QLatin1String("08")); }

private:
    QString m_frenchMessage;
    QString m_sqlState;
};

// The rows of one statement's answer, in text form.
class PgResult {
public:
    explicit PgResult(pg_result *result);
    int rows() const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    qint64 int64(int row, int column) const;
    double real(int row, int column) const;

private:
    std::shared_ptr<pg_result> m_result;
};

// One parameter: NULL or its text, always sent apart from the SQL text.
using PgParam = std::optional<QByteArray>;

// One connection to PostgreSQL through libpq.
//
// Blocking: every call waits for the server, so it is used only on the
// sender's own thread (or by the command-line tool), never on the user
// interface's or the database's thread. Values always travel as parameters
// ($1, $2...), never inside the SQL text. Not thread-safe.
class PgConnection {
public:
    // Connects with the libpq connection string `dsn`; `password`, when
    // given, is handed to libpq apart from the string (so it never appears
    // in a string that could be shown or written). A connect time-out of
    // 10 s applies unless the string sets one. `user`, when given, replaces
    // the string's user (also handed apart, so no quoting is involved).
    // Throws PgError. While connecting, `abandon` (when given) is looked at
    // every tenth of a second: once true, the attempt ends with a PgError.
    // TCP keepalives and a send time-out of 30 s apply unless the string
    // sets them, so a peer that vanished without a word is noticed.
    PgConnection(const QString &dsn, const std::optional<QString> &password = std::nullopt,
                 const std::optional<QString> &user = std::nullopt, const std::atomic<bool> *abandon = nullptr);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    PgResult exec(const QString &sql, const std::vector<PgParam> &params = {});
    // Several statements in one text (a schema file), no parameters.
    void execScript(const QString &sql);
    bool isOk() const;
    // Shuts the connection's socket down, so that a statement waiting for
    // the server ends at once with a lost connection. The one call another
    // thread may make, while the owner keeps the object alive.
    void shutDownSocket();
    QString userName() const;
    // SSL in use on this connection.
    bool usesSsl() const;
    // The password as the server stores it (SCRAM hash made here, so the
    // clear text never travels to the server's logs).
    QByteArray encryptedPassword(const QString &password, const QString &role);
    // The identifier quoted for SQL text (for role names in DDL).
    QString quotedIdentifier(const QString &name);

private:
    pg_conn *m_connection = nullptr;
};

// The French explanation of an error text libpq gives while connecting.
QString frenchConnectionMessage(const QString &libpqText);

} // namespace tarvola::sync
