/*
 * Gives each test process its own temporary home, its own database directory, file digests,
 * captured Qt diagnostics and raw file modes.
 */
#include "support/test_environment.h"

#include <QCryptographicHash>
#include <QDir>

#include <cstdlib>
#include <sys/stat.h>

namespace tarvola::testing {

// Overwrites HOME and the XDG variables with paths under the temporary directory, for the rest of
// the process.
TemporaryHome::TemporaryHome()
{
    const QByteArray home = m_dir.path().toUtf8();
    ::setenv("HOME", home.constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").constData(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").constData(), 1);
    ::unsetenv("XDG_DOCUMENTS_DIR");
}

QString TemporaryHome::documentsPath() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("Documents"));
}

TestDatabase::TestDatabase(const QString &dir, std::shared_ptr<FakeClock> fakeClock)
    : directory(dir), clock(std::move(fakeClock))
{
    // The connection asks the lambda for its directory, which here is always the test's directory.
    auto connection = std::make_shared<db::DatabaseConnection>([dir] { return dir; });
    database = std::make_shared<AppDatabase>(connection, clock);
}

QString TestDatabase::filePath() const
{
    return QDir(directory).filePath(QStringLiteral("tarvola.db"));
}

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A captureless lambda is needed for qInstallMessageHandler, so the target list lives in a static
// pointer. std::exchange saves the outer list so nested calls restore it afterwards.
QStringList diagnosticsOf(const std::function<void()> &action)
{
    static QStringList *lines = nullptr;
    QStringList captured;
    QStringList *outer = std::exchange(lines, &captured);
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { lines->append(message); });
    action();
    qInstallMessageHandler(previous);
    lines = outer;
    return captured;
}

unsigned modeOf(const QString &path)
{
    struct stat status {};
    // Uses lstat, so a symlink reports its own mode. Any failure gives 0.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? unsigned(status.st_mode) : 0;
}

} // namespace tarvola::testing
