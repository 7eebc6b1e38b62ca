#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tarvola::testing {

// A PostgreSQL server of the test's own: initdb into a temporary folder, a
// free TCP port on 127.0.0.1, a socket folder of its own, started with
// pg_ctl and stopped ("fast") when the object goes away, also when the test
// failed. PostgreSQL refuses to run as root: as root the folders are given to
// the unprivileged "postgres" user and the server runs as that user;
// otherwise it runs as the current user. The superuser's name is in
// `superuser()` (trust authentication on the socket; TCP needs a password
// for every role but the superuser, see `setTlsFiles`).
class PrivatePostgres {
public:
    PrivatePostgres();
    ~PrivatePostgres();
    PrivatePostgres(const PrivatePostgres &) = delete;
    PrivatePostgres &operator=(const PrivatePostgres &) = delete;

    // Why the server could not be started (no PostgreSQL installed...);
    // empty when it runs.
    QString failure() const { return m_failure; }
    bool isRunning() const { return m_running; }

    QString socketDir() const { return m_socketDir; }
    int port() const { return m_port; }
    QString superuser() const { return m_superuser; }
    // A connection string to `database` as the superuser over the socket.
    QString superuserDsn(const QString &database = QStringLiteral("postgres")) const;
    // A connection string to `database` as `user` over the socket.
    QString socketDsn(const QString &database, const QString &user) const;

    // Creates a database (a fresh one per test case keeps them apart).
    void createDatabase(const QString &name);
    // Runs SQL as the superuser (psql), raising QFAIL-worthy text on error.
    QString psql(const QString &database, const QString &sql) const;

    void stop();
    void start();
    // Stops (SIGSTOP) or lets go on (SIGCONT) the server and every process of
    // it: connections stay open and nothing answers, as when the server's
    // machine hangs or the network drops without telling anyone.
    void freeze();
    void thaw();

    // Turns TLS on (server certificate and key in PEM files) and restarts.
    void enableTls(const QString &certificateFile, const QString &keyFile);

private:
    void _signalAll(int signal) const;
    int _run(const QStringList &command, QString *output = nullptr) const;
    QStringList _asServerUser(const QStringList &command) const;

    QTemporaryDir m_root;
    QString m_dataDir;
    QString m_socketDir;
    QString m_binDir;
    QString m_superuser;
    QString m_failure;
    int m_port = 0;
    bool m_asPostgresUser = false;
    bool m_running = false;
};

// Makes a certificate authority and a server certificate for `hostName`
// signed by it, in `directory` (openssl): ca.crt, server.crt, server.key.
// Returns an empty text on success, else the reason.
QString makeCertificates(const QString &directory, const QString &hostName, const QString &caName);

} // namespace tarvola::testing
