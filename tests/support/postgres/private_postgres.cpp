/*
 * Runs a throw-away PostgreSQL server for tests, plus helpers around it. The constructor finds the
 * newest installed server binaries, prepares data and socket folders under a temporary root, runs
 * initdb, rewrites pg_hba.conf and starts the server with pg_ctl. A failing step leaves its reason
 * in m_failure and stops there. Server commands go through _run, wrapped by _asServerUser in
 * runuser when the process is root. start and stop track m_running, so repeating either does
 * nothing. freeze and thaw signal the postmaster and its children found in /proc, and
 * makeCertificates prepares TLS files with openssl.
 */
#include "support/postgres/private_postgres.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace tarvola::testing {

namespace {

// Directory names are sorted by name and walked from the last, so the last version folder holding
// an initdb wins, e.g. 16 over 15. An empty result means nothing was found.
QString findBinDir()
{
    QDir lib(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = lib.filePath(*it + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb"))) {
            return bin;
        }
    }
    return {};
}

// The kernel picks a free port. The listener closes when `server` goes out of scope, so the port
// is only free until someone else binds it. Returns 0 when listening fails.
int freePort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return server.serverPort();
}

} // namespace

PrivatePostgres::PrivatePostgres()
{
    m_binDir = findBinDir();
    if (m_binDir.isEmpty()) {
        m_failure = QStringLiteral("PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb): run "
                                   "scripts/setup-deps.sh");
        return;
    }
    // PostgreSQL refuses to run as root, so under root every server command later runs as the
    // postgres user.
    m_asPostgresUser = geteuid() == 0;
    // The server's user must reach its folders: the temporary root is made
    // traversable, the data and socket folders belong to that user.
    QFile::setPermissions(m_root.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                             QFileDevice::ExeGroup | QFileDevice::ExeOther);
    m_dataDir = m_root.filePath(QStringLiteral("data"));
    m_socketDir = m_root.filePath(QStringLiteral("socket"));
    QDir().mkpath(m_dataDir);
    QDir().mkpath(m_socketDir);
    if (m_asPostgresUser) {
        // chown is not wrapped by _asServerUser: only root may hand folders to another user.
        if (_run({QStringLiteral("chown"), QStringLiteral("postgres:postgres"), m_dataDir, m_socketDir}) != 0) {
            m_failure = QStringLiteral("cannot give the data folder to the postgres user");
            return;
        }
        m_superuser = QStringLiteral("postgres");
    } else {
        // Without root, the server runs as the current user, whose name becomes the superuser.
        // "tarvola" is used only when USER is unset.
        m_superuser = qEnvironmentVariable("USER", QStringLiteral("tarvola"));
    }
    QString output;
    // Fixing the encoding and the C.UTF-8 locale keeps the cluster independent of the machine's
    // locale settings. The superuser name passed with -U is the one every DSN later uses.
    if (_run(_asServerUser({m_binDir + QStringLiteral("/initdb"), QStringLiteral("-D"), m_dataDir, QStringLiteral("-U"),
                            m_superuser, QStringLiteral("--auth-local=trust"),
                            QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                            QStringLiteral("--locale=C.UTF-8")}),
             &output) != 0) {
        m_failure = QStringLiteral("initdb failed: ") + output;
        return;
    }
    // The superuser may also come over TCP without a password (tests of TLS
    // connect as stations, with passwords).
    QFile hba(m_dataDir + QStringLiteral("/pg_hba.conf"));
    if (hba.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        hba.write("local all all trust\n"
                  "hostssl all all 127.0.0.1/32 scram-sha-256\n"
                  "host all all 127.0.0.1/32 scram-sha-256\n");
        hba.close();
    }
    // start records its own failure in m_failure.
    start();
}

PrivatePostgres::~PrivatePostgres()
{
    stop();
}

// As root, a command such as "initdb -D d" becomes "runuser -u postgres -- initdb -D d". Otherwise
// it is returned unchanged.
QStringList PrivatePostgres::_asServerUser(const QStringList &command) const
{
    if (!m_asPostgresUser) {
        return command;
    }
    return QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                       QStringLiteral("--")} +
           command;
}

// Returns the exit code, or -1 when the program did not start within 10 s or did not exit
// normally. stdout and stderr are merged into `output`. Running from / keeps the command out of a
// working folder the postgres user might not be able to enter.
int PrivatePostgres::_run(const QStringList &command, QString *output) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(QDir::rootPath());
    process.start(command.front(), command.mid(1));
    if (!process.waitForStarted(10000)) {
        if (output) {
            *output = process.errorString();
        }
        return -1;
    }
    // Up to two minutes for initdb or a waiting pg_ctl.
    process.waitForFinished(120000);
    if (output) {
        *output = QString::fromUtf8(process.readAll());
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void PrivatePostgres::start()
{
    // Does nothing when already running, or when the constructor stopped before choosing a data
    // folder.
    if (m_running || m_dataDir.isEmpty()) {
        return;
    }
    // The port is chosen only once, so a stop then start (as enableTls does) keeps earlier DSNs
    // valid.
    if (m_port == 0) {
        m_port = freePort();
    }
    QString output;
    const QString options =
        QStringLiteral("-k %1 -p %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(m_socketDir).arg(m_port);
    // -w makes pg_ctl wait until the server accepts connections, so exit code 0 means it is ready.
    if (_run(_asServerUser({m_binDir + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), m_dataDir, QStringLiteral("-o"),
                            options, QStringLiteral("-l"), m_dataDir + QStringLiteral("/server.log"),
                            QStringLiteral("-w"), QStringLiteral("start")}),
             &output) != 0) {
        QFile log(m_dataDir + QStringLiteral("/server.log"));
        log.open(QIODevice::ReadOnly);
        // The server log is appended because pg_ctl's own output often lacks the server's reason.
        m_failure = QStringLiteral("pg_ctl start failed: ") + output + QString::fromUtf8(log.readAll());
        return;
    }
    // A later successful start clears a failure left by an earlier attempt.
    m_failure.clear();
    m_running = true;
}

void PrivatePostgres::stop()
{
    if (!m_running) {
        return;
    }
    // Fast mode ends open sessions instead of waiting for clients to leave. The result is ignored
    // and the server counts as stopped.
    _run(_asServerUser({m_binDir + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), m_dataDir, QStringLiteral("-m"),
                        QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")}));
    m_running = false;
}

void PrivatePostgres::freeze()
{
    _signalAll(SIGSTOP);
}

void PrivatePostgres::thaw()
{
    _signalAll(SIGCONT);
}

void PrivatePostgres::_signalAll(int signal) const
{
    // The first line of postmaster.pid is the postmaster's pid. Without the file, because the
    // server never started, nothing is signalled.
    QFile pidFile(QDir(m_dataDir).filePath(QStringLiteral("postmaster.pid")));
    if (!pidFile.open(QIODevice::ReadOnly)) {
        return;
    }
    const pid_t postmaster = pid_t(pidFile.readLine().trimmed().toLongLong());
    if (postmaster <= 0) {
        return;
    }
    ::kill(postmaster, signal);
    // Its children (the backends of the open connections and the workers):
    // the fourth field of /proc/<pid>/stat is the parent.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const pid_t pid = pid_t(entry.toLongLong(&isPid));
        if (!isPid) {
            continue;
        }
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray line = stat.readAll();
        // The name in the second field sits in parentheses and may hold spaces, so parsing starts
        // two bytes after the last ')'. Example: "123 (postgres) S 100 ..." gives fields [S, 100,
        // ...], so fields[1] is the parent pid.
        const qsizetype afterName = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(afterName + 2).split(' ');
        if (fields.size() > 1 && pid_t(fields.at(1).toLongLong()) == postmaster) {
            ::kill(pid, signal);
        }
    }
}

QString PrivatePostgres::superuserDsn(const QString &database) const
{
    return socketDsn(database, m_superuser);
}

QString PrivatePostgres::socketDsn(const QString &database, const QString &user) const
{
    // The host is the socket folder, an absolute path, which libpq takes as a Unix-socket
    // directory. Example: "host=/tmp/x/socket port=54321 dbname=postgres user=postgres".
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(m_socketDir).arg(m_port).arg(database, user);
}

QString PrivatePostgres::psql(const QString &database, const QString &sql) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // -X skips any .psqlrc, and -q -A -t print bare unaligned rows. ON_ERROR_STOP makes a failing
    // statement end psql with a non-zero exit code.
    process.start(m_binDir + QStringLiteral("/psql"),
                  {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                   QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
                   superuserDsn(database), QStringLiteral("-c"), sql});
    process.waitForFinished(60000);
    const QString output = QString::fromUtf8(process.readAll()).trimmed();
    // Failure is reported only through the returned text, prefixed "ERROR: ", so callers must
    // check that prefix.
    if (process.exitCode() != 0) {
        return QStringLiteral("ERROR: ") + output;
    }
    return output;
}

void PrivatePostgres::createDatabase(const QString &name)
{
    // The name is double-quoted, so its case is kept. psql's result is discarded.
    psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
}

void PrivatePostgres::enableTls(const QString &certificateFile, const QString &keyFile)
{
    const QString certificate = m_dataDir + QStringLiteral("/server.crt");
    const QString key = m_dataDir + QStringLiteral("/server.key");
    // Old files are removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(certificate);
    QFile::remove(key);
    QFile::copy(certificateFile, certificate);
    QFile::copy(keyFile, key);
    // PostgreSQL refuses a private key that group or others can read.
    QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (m_asPostgresUser) {
        _run({QStringLiteral("chown"), QStringLiteral("postgres:postgres"), certificate, key});
    }
    QFile conf(m_dataDir + QStringLiteral("/postgresql.auto.conf"));
    // The settings are appended to postgresql.auto.conf, then the server is restarted so that it
    // loads them.
    if (conf.open(QIODevice::Append)) {
        conf.write("ssl = on\nssl_cert_file = 'server.crt'\nssl_key_file = 'server.key'\n");
    }
    conf.close();
    stop();
    start();
}

QString makeCertificates(const QString &directory, const QString &hostName, const QString &caName)
{
    // Each openssl step runs in `directory`, so the relative file names land there. A step returns
    // empty on exit code 0, otherwise its merged output.
    const auto run = [&](const QStringList &args) -> QString {
        QProcess process;
        process.setWorkingDirectory(directory);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("openssl"), args);
        if (!process.waitForStarted(10000)) {
            return QStringLiteral("openssl cannot start: ") + process.errorString();
        }
        process.waitForFinished(60000);
        return process.exitCode() == 0 ? QString() : QString::fromUtf8(process.readAll());
    };
    QDir().mkpath(directory);
    // A self-signed CA valid for 30 days. -nodes leaves the keys unencrypted, so the server can
    // load them without a passphrase.
    QString problem =
        run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-keyout"),
             QStringLiteral("ca.key"), QStringLiteral("-out"), QStringLiteral("ca.crt"), QStringLiteral("-subj"),
             QStringLiteral("/CN=") + caName});
    if (problem.isEmpty()) {
        // Each later step runs only while `problem` is still empty, so the first failure is the
        // one returned.
        problem =
            run({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                 QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                 QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=") + hostName});
    }
    if (problem.isEmpty()) {
        // The host name also goes into subjectAltName, through an extension file given to "x509
        // -req".
        QFile extension(directory + QStringLiteral("/san.ext"));
        extension.open(QIODevice::WriteOnly);
        extension.write(QStringLiteral("subjectAltName=DNS:%1\n").arg(hostName).toUtf8());
        extension.close();
        // -CAcreateserial writes ca.srl beside the CA when no serial file exists yet.
        problem = run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                       QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
                       QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                       QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-extfile"),
                       QStringLiteral("san.ext"), QStringLiteral("-out"), QStringLiteral("server.crt")});
    }
    return problem;
}

} // namespace tarvola::testing
