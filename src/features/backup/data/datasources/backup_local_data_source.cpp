#include "features/backup/data/datasources/backup_local_data_source.h"

#include "core/database/app_database.h"
#include "core/database/owner_only_file.h"
#include "core/database/schema.h"
#include "core/database/storage_error_text.h"
#include "core/database/tables/sync_tables.h"
#include "core/errors/local_storage_exception.h"
#include "core/platform/system_error_text.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tarvola {

namespace {

[[noreturn]] void fail(const QString &message, int statusCode = 500)
{
    throw LocalStorageException(message, statusCode);
}

QString displayName(const QString &path)
{
    return QFileInfo(path).fileName();
}

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() && second.exists()) {
        return first.canonicalFilePath() == second.canonicalFilePath();
    }
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

// An empty file readable by its owner only (0600 whatever the umask), for
// SQLite to fill: the copy is never readable by others, not even while it is
// written. Whatever had that name is replaced (O_EXCL after the removal: a
// link planted there is never followed).
void createPrivateFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    ::unlink(native.constData());
    const int descriptor = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        fail(QStringLiteral("Impossible d'écrire dans le dossier « %1 » : %2")
                 .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()), systemErrorText(errno, path)));
    }
    ::fchmod(descriptor, 0600);
    ::close(descriptor);
}

// The private copy a backup file is brought to the current schema and
// checked in, before it may replace the current data; and what SQLite may
// leave beside it.
const QString kStagingName = QStringLiteral(".restauration-en-cours.db");
constexpr const char *kSqliteCompanions[] = {"", "-journal", "-wal", "-shm"};

void removeStaging(const QString &staged)
{
    for (const char *suffix : kSqliteCompanions) {
        QFile::remove(staged + QLatin1String(suffix));
    }
}

// The user's words for the first differences between a file's tables and
// the program's.
QString describeDifferences(const QStringList &differences)
{
    constexpr qsizetype kShown = 3;
    QString text = differences.mid(0, kShown).join(QStringLiteral(" ; "));
    if (differences.size() > kShown) {
        text += QStringLiteral(" ; et %1 autre(s)").arg(differences.size() - kShown);
    }
    return text;
}

// The lines of an integrity or quick check other than the single "ok".
QStringList checkProblems(SQLite::Database &database, const char *pragma)
{
    SQLite::Statement statement(database, pragma);
    QStringList lines;
    while (statement.executeStep()) {
        lines << QString::fromStdString(statement.getColumn(0).getString());
    }
    if (lines == QStringList{QStringLiteral("ok")}) {
        return {};
    }
    return lines.isEmpty() ? QStringList{QStringLiteral("aucune réponse")} : lines;
}

// Copies `source` into `destination` in one step, both connections owned by
// the calling thread; raises with the engine's text.
void copyWhole(sqlite3 *destination, sqlite3 *source)
{
    sqlite3_backup *backup = sqlite3_backup_init(destination, "main", source, "main");
    if (!backup) {
        throw SQLite::Exception(destination, sqlite3_errcode(destination));
    }
    const int step = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE) {
        throw SQLite::Exception(sqlite3_errstr(step), step);
    }
    if (finish != SQLITE_OK) {
        throw SQLite::Exception(destination, finish);
    }
}

} // namespace

BackupLocalDataSource::BackupLocalDataSource(std::shared_ptr<AppDatabase> database, std::shared_ptr<const Clock> clock,
                                             DirectoryResolver backupDirectory)
    : m_database(std::move(database)), m_clock(std::move(clock)), m_backupDirectory(std::move(backupDirectory))
{
}

QString BackupLocalDataSource::backupDirectory() const
{
    return m_backupDirectory();
}

void BackupLocalDataSource::backupTo(const QString &destination)
{
    std::lock_guard lock(m_mutex);
    _backupToLocked(destination, true);
}

void BackupLocalDataSource::_copyLiveInto(SQLite::Database &destination)
{
    // The copy advances a few hundred pages per turn on the database thread,
    // so weighings saved meanwhile wait at most one turn. Changes made
    // between two turns go through the same connection, and SQLite carries
    // them into the copy: it holds every row committed before it ends.
    sqlite3_backup *backup = nullptr;
    int busyTurns = 0;
    try {
        for (;;) {
            const int status = m_database->runInDatabaseThread([&](SQLite::Database &live) {
                if (!backup) {
                    backup = sqlite3_backup_init(destination.getHandle(), "main", live.getHandle(), "main");
                    if (!backup) {
                        throw SQLite::Exception(destination.getHandle(), sqlite3_errcode(destination.getHandle()));
                    }
                }
                const int step = sqlite3_backup_step(backup, kPagesPerStep);
                if (step == SQLITE_OK || step == SQLITE_BUSY || step == SQLITE_LOCKED) {
                    return step;
                }
                const int finish = sqlite3_backup_finish(backup);
                backup = nullptr;
                return step == SQLITE_DONE ? finish : step;
            });
            if (!backup) {
                if (status != SQLITE_OK) {
                    throw SQLite::Exception(sqlite3_errstr(status), status);
                }
                return;
            }
            if (status == SQLITE_BUSY || status == SQLITE_LOCKED) {
                if (++busyTurns > 200) {
                    throw SQLite::Exception(sqlite3_errstr(status), status);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    } catch (...) {
        if (backup) {
            m_database->runInDatabaseThread([&](SQLite::Database &) { sqlite3_backup_finish(backup); });
        }
        throw;
    }
}

void BackupLocalDataSource::_backupToLocked(const QString &destination, bool requireIntegrity)
{
    guardLocalStorage(QStringLiteral("La sauvegarde n'a pas pu être écrite"), [&] {
        if (sameFile(destination, m_database->connection()->filePath())) {
            fail(QStringLiteral("Choisissez un autre fichier que la base de données en service."), 400);
        }
        const QString directory = QFileInfo(destination).absolutePath();
        // A folder made here is private; one the user chose stays as it is.
        if (!QFileInfo(directory).isDir()) {
            if (const int error = db::ensurePrivateDirectory(directory)) {
                fail(QStringLiteral("Impossible de créer le dossier « %1 » : %2")
                         .arg(QDir::toNativeSeparators(directory), systemErrorText(error, directory)));
            }
        }
        // Written beside the destination under another name and renamed once
        // complete and verified: a failed or interrupted copy never replaces
        // a good one.
        const QString partial = destination + QStringLiteral(".partiel");
        createPrivateFile(partial);
        try {
            {
                SQLite::Database copy(partial.toStdString(), SQLite::OPEN_READWRITE);
                _copyLiveInto(copy);
            }
            if (requireIntegrity) {
                SQLite::Database copy(partial.toStdString(), SQLite::OPEN_READONLY);
                const QStringList problems = checkProblems(copy, "PRAGMA integrity_check");
                if (!problems.isEmpty()) {
                    qWarning().noquote() << "Backup copy failed its integrity check:" << problems.join(u'\n');
                    fail(QStringLiteral("la copie ne passe pas le contrôle d'intégrité"));
                }
            }
            db::restrictToOwner(partial);
            std::error_code error;
            std::filesystem::rename(partial.toStdString(), destination.toStdString(), error);
            if (error) {
                fail(QStringLiteral("Impossible de renommer la copie en « %1 » : %2")
                         .arg(displayName(destination), systemErrorText(error.value(), destination)));
            }
        } catch (...) {
            QFile::remove(partial);
            throw;
        }
    });
}

QStringList BackupLocalDataSource::quickCheck()
{
    return m_database->runInDatabaseThread(
        [](SQLite::Database &live) { return checkProblems(live, "PRAGMA quick_check"); });
}

QStringList BackupLocalDataSource::_quickCheckProblems()
{
    try {
        return quickCheck();
    } catch (const SQLite::Exception &error) {
        // A file damaged badly enough fails the check with an error rather
        // than with report lines.
        const int code = error.getErrorCode() & 0xFF;
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
            return {storageErrorText(error)};
        }
        fail(QStringLiteral("La vérification de la base de données a échoué : ") + storageErrorText(error));
    } catch (const std::exception &error) {
        fail(QStringLiteral("La vérification de la base de données a échoué : ") + storageErrorText(error));
    }
}

void BackupLocalDataSource::rotateBackups(const QDate &newestGood)
{
    const QDir directory(backupDirectory());
    QList<QDate> dates;
    for (const QString &name : directory.entryList(QDir::Files | QDir::System)) {
        if (const auto date = dailyBackupDate(name)) {
            dates.push_back(*date);
        }
    }
    for (const QDate &date : backupDatesToDelete(dates, newestGood)) {
        const QString name = dailyBackupFileName(date);
        if (!QFile::remove(directory.filePath(name))) {
            qWarning().noquote() << "Old backup could not be deleted:" << directory.filePath(name);
        }
    }
}

void BackupLocalDataSource::_clearLeftoversOnce()
{
    if (std::exchange(m_leftoversCleared, true)) {
        return;
    }
    // Left by a copy or a restore cut short (the program killed, a power
    // cut): with the one-instance lock held and m_mutex taken, no copy runs,
    // so they are nobody's. Each may be as large as the database.
    const QDir directory(backupDirectory());
    for (const QFileInfo &file : directory.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString name = file.fileName();
        bool leftover = false;
        for (const char *suffix : kSqliteCompanions) {
            leftover = leftover || name.endsWith(QStringLiteral(".partiel") + QLatin1String(suffix)) ||
                       name == kStagingName + QLatin1String(suffix);
        }
        if (leftover && QFile::remove(file.absoluteFilePath())) {
            qInfo().noquote() << "Leftover of an interrupted copy or restore removed:" << file.absoluteFilePath()
                              << file.size() << "bytes";
        }
    }
}

QString BackupLocalDataSource::_preparedBackupDirectory()
{
    const QString directory = backupDirectory();
    if (const int error = db::ensurePrivateDirectory(directory)) {
        fail(QStringLiteral("Impossible de préparer le dossier des sauvegardes « %1 » : %2")
                 .arg(QDir::toNativeSeparators(directory), systemErrorText(error, directory)));
    }
    return directory;
}

QString BackupLocalDataSource::_whyNotTodaysCopy(const QString &path, const QDate &today)
{
    // Only a copy this program could have made today counts: anybody may
    // have put a file of that name there (a folder left open to others, a
    // copy of another day renamed), and counting it would skip the day's
    // copy. lstat: a link is never followed.
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return QStringLiteral("absente");
    }
    if (!S_ISREG(status.st_mode)) {
        return QStringLiteral("ce n'est pas un fichier ordinaire");
    }
    if (status.st_uid != ::geteuid()) {
        return QStringLiteral("elle appartient à un autre utilisateur");
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return QStringLiteral("elle est ouverte aux autres utilisateurs");
    }
    if (QDateTime::fromSecsSinceEpoch(status.st_mtime) < QDateTime(today, QTime(0, 0))) {
        return QStringLiteral("elle date d'avant aujourd'hui");
    }
    try {
        SQLite::Database copy(path.toStdString(), SQLite::OPEN_READONLY);
        const QStringList problems = checkProblems(copy, "PRAGMA quick_check");
        if (!problems.isEmpty()) {
            return QStringLiteral("elle ne passe pas le contrôle rapide");
        }
    } catch (const std::exception &error) {
        return QStringLiteral("elle est illisible (%1)").arg(QString::fromUtf8(error.what()));
    }
    return {};
}

std::optional<QDate> BackupLocalDataSource::_newestCopyDateAfter(const QDate &today) const
{
    std::optional<QDate> newest;
    for (const QString &name : QDir(backupDirectory()).entryList(QDir::Files | QDir::System)) {
        const auto date = dailyBackupDate(name);
        if (date && *date > today && (!newest || *date > *newest)) {
            newest = date;
        }
    }
    return newest;
}

std::optional<qint64> BackupLocalDataSource::_lowDiskSpace() const
{
    const QStorageInfo storage(QFileInfo(m_database->connection()->filePath()).absolutePath());
    if (!storage.isValid() || !storage.isReady()) {
        return std::nullopt;
    }
    const qint64 available = storage.bytesAvailable();
    if (available < 0 || available >= kLowDiskSpaceBytes) {
        return std::nullopt;
    }
    return available;
}

bool BackupLocalDataSource::hasCopies() const
{
    static const QRegularExpression ours(QStringLiteral("^tarvola-.+\\.db$"));
    for (const QString &name : QDir(backupDirectory()).entryList(QDir::Files)) {
        if (ours.match(name).hasMatch()) {
            return true;
        }
    }
    return false;
}

std::optional<QDateTime> BackupLocalDataSource::lastBackupTime() const
{
    const QDir directory(backupDirectory());
    std::optional<QDateTime> newest;
    for (const QFileInfo &file : directory.entryInfoList(QDir::Files)) {
        if (!dailyBackupDate(file.fileName()) || file.isSymLink() || file.ownerId() != ::geteuid()) {
            continue;
        }
        const QDateTime modified = file.lastModified();
        if (!newest || modified > *newest) {
            newest = modified;
        }
    }
    return newest;
}

DailyBackupReport BackupLocalDataSource::_writeToday(bool quickCheckFirst, bool keepExisting)
{
    std::lock_guard lock(m_mutex);
    _clearLeftoversOnce();
    DailyBackupReport report;
    const QDate today = m_clock->now().date();
    try {
        const QString path = QDir(_preparedBackupDirectory()).filePath(dailyBackupFileName(today));
        report.path = path;
        const QString notCounted = keepExisting ? _whyNotTodaysCopy(path, today) : QString();
        if (keepExisting && notCounted.isEmpty()) {
            report.status = DailyBackupStatus::AlreadyDone;
        } else {
            if (keepExisting && QFileInfo(path).exists()) {
                qWarning().noquote() << "The file" << path
                                     << "is not counted as today's copy (" + notCounted + "): a fresh copy replaces it";
            }
            const QStringList problems = quickCheckFirst ? _quickCheckProblems() : QStringList();
            if (!problems.isEmpty()) {
                // A damaged database is not copied over anything and no
                // older copy is deleted: they are what a restore needs.
                qWarning().noquote() << "Database quick check failed:" << problems.join(u'\n');
                report.status = DailyBackupStatus::DatabaseDamaged;
                report.message = QStringLiteral("La vérification de la base de données a signalé un problème : "
                                                "le fichier est endommagé.");
            } else {
                _backupToLocked(path, true);
                rotateBackups(today);
                report.status = DailyBackupStatus::Written;
            }
        }
    } catch (const LocalStorageException &error) {
        qWarning().noquote() << "Daily backup failed:" << error.message();
        report.status = DailyBackupStatus::Failed;
        report.message = error.message();
    }
    if (report.isProblem()) {
        report.path.clear();
    }
    report.lastGoodBackup = lastBackupTime();
    if (const auto newest = _newestCopyDateAfter(today)) {
        report.clockDoubt = DailyBackupReport::ClockDoubt{today, *newest};
    }
    report.lowDiskSpaceBytes = _lowDiskSpace();
    return report;
}

DailyBackupReport BackupLocalDataSource::runDailyBackup()
{
    return _writeToday(true, true);
}

DailyBackupReport BackupLocalDataSource::refreshTodayBackup()
{
    // The copy's integrity check covers what the quick check would find.
    return _writeToday(false, false);
}

BackupFileInfo BackupLocalDataSource::_readOffered(const QString &path)
{
    const QString name = displayName(path);
    if (sameFile(path, m_database->connection()->filePath())) {
        fail(QStringLiteral("Ce fichier est la base de données en service : choisissez une sauvegarde."), 400);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("Impossible de lire le fichier « %1 » : %2")
                 .arg(name, systemErrorText(file.errorString(), path)),
             400);
    }
    static const QByteArray header("SQLite format 3\0", 16);
    if (file.read(header.size()) != header) {
        fail(QStringLiteral("« %1 » n'est pas une sauvegarde Tarvola : ce n'est pas une base de données SQLite.")
                 .arg(name),
             400);
    }
    file.close();

    SQLite::Database backup(path.toStdString(), SQLite::OPEN_READONLY);
    QStringList problems;
    try {
        problems = checkProblems(backup, "PRAGMA integrity_check");
    } catch (const SQLite::Exception &error) {
        problems << storageErrorText(error); // too damaged even to be checked
    }
    if (!problems.isEmpty()) {
        fail(QStringLiteral("La sauvegarde « %1 » est endommagée : elle ne passe pas le contrôle d'intégrité.")
                 .arg(name),
             400);
    }
    int version = 0;
    try {
        version = db::refuseNewerSchema(backup);
    } catch (const db::NewerSchemaError &newer) {
        fail(QStringLiteral("La sauvegarde « %1 » vient d'une version plus récente de Tarvola (schéma %2 ; ce "
                            "programme lit jusqu'au schéma %3). Mettez Tarvola à jour avant de la restaurer.")
                 .arg(name)
                 .arg(newer.fileVersion())
                 .arg(db::kSchemaVersion),
             400);
    }
    // Version 0 is a file no version of this program has written.
    if (version < 1 || !backup.tableExists("weighings")) {
        fail(QStringLiteral("« %1 » n'est pas une sauvegarde Tarvola : elle ne contient pas de pesées.").arg(name),
             400);
    }
    BackupFileInfo info;
    info.path = path;
    info.savedAt = QFileInfo(path).lastModified();
    info.schemaVersion = version;
    info.weighingCount = backup.execAndGet("SELECT COUNT(*) FROM \"weighings\"").getInt64();
    SQLite::Statement last(backup, "SELECT MAX(MAX(COALESCE(\"weighing_date1\", 0), "
                                   "COALESCE(\"weighing_date2\", 0))) FROM \"weighings\"");
    if (last.executeStep() && !last.getColumn(0).isNull() && last.getColumn(0).getInt64() > 0) {
        info.lastWeighingAt = db::fromEpochSeconds(last.getColumn(0).getInt64());
    }
    return info;
}

QString BackupLocalDataSource::_stageChecked(const BackupFileInfo &offered)
{
    const QString name = displayName(offered.path);
    const QString staged = QDir(_preparedBackupDirectory()).filePath(kStagingName);
    createPrivateFile(staged);
    try {
        {
            SQLite::Database stage(staged.toStdString(), SQLite::OPEN_READWRITE);
            SQLite::Database source(offered.path.toStdString(), SQLite::OPEN_READONLY);
            copyWhole(stage.getHandle(), source.getHandle());
        }
        // Opened again so that SQLite reads the copied header: a file saved
        // in WAL mode would carry that mode into the live file for good.
        SQLite::Database stage(staged.toStdString(), SQLite::OPEN_READWRITE);
        stage.exec("PRAGMA journal_mode = DELETE");
        try {
            db::prepareSchema(stage);
        } catch (const std::exception &error) {
            fail(QStringLiteral("« %1 » ne correspond pas aux tables de sa version (%2) : %3")
                     .arg(name)
                     .arg(offered.schemaVersion)
                     .arg(storageErrorText(error)),
                 400);
        }
        const QStringList problems = checkProblems(stage, "PRAGMA integrity_check");
        if (!problems.isEmpty()) {
            qWarning().noquote() << "Staged restore copy failed its integrity check:" << problems.join(u'\n');
            fail(QStringLiteral("la copie préparée ne passe pas le contrôle d'intégrité"));
        }
        // Checked before anything of the current data is touched: a file
        // without the tables and columns the program reads, or without an
        // enabled administrator, would lock everybody out once restored.
        const QStringList differences = db::describedSchemaDifferences(stage);
        if (!differences.isEmpty()) {
            qWarning().noquote() << "Backup file" << offered.path << "differs from the schema:" << differences;
            fail(QStringLiteral("« %1 » n'est pas une sauvegarde complète de Tarvola (version %2 de ses tables) : %3. "
                                "Choisissez une autre sauvegarde.")
                     .arg(name)
                     .arg(offered.schemaVersion)
                     .arg(describeDifferences(differences)),
                 400);
        }
        if (db::activeAdministratorCount(stage) == 0) {
            fail(
                QStringLiteral("« %1 » ne contient aucun compte administrateur actif : après la restauration, plus "
                               "personne ne pourrait gérer la station ni ses comptes. Choisissez une autre sauvegarde.")
                    .arg(name),
                400);
        }
    } catch (...) {
        removeStaging(staged);
        throw;
    }
    return staged;
}

BackupFileInfo BackupLocalDataSource::inspectBackup(const QString &path)
{
    std::lock_guard lock(m_mutex);
    _clearLeftoversOnce();
    return guardLocalStorage(QStringLiteral("La sauvegarde « %1 » n'a pas pu être lue").arg(displayName(path)), [&] {
        const BackupFileInfo info = _readOffered(path);
        removeStaging(_stageChecked(info));
        return info;
    });
}

RestoreReport BackupLocalDataSource::restoreBackup(const QString &path)
{
    std::lock_guard lock(m_mutex);
    _clearLeftoversOnce();
    // Checked again, the file may have changed since it was offered; and
    // brought to the current schema in a private copy, so a file that fails
    // leaves the current data as it is.
    const QString staged =
        guardLocalStorage(QStringLiteral("La sauvegarde « %1 » n'a pas pu être lue").arg(displayName(path)),
                          [&] { return _stageChecked(_readOffered(path)); });
    RestoreReport report;
    try {
        // The current data first, as it is (damaged or not: it may be all
        // there is), beside the daily copies, which the rotation leaves
        // alone.
        report.previousDataCopy =
            QDir(backupDirectory())
                .filePath(QStringLiteral("tarvola-avant-restauration-") +
                          m_clock->now().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral(".db"));
        try {
            _backupToLocked(report.previousDataCopy, false);
        } catch (const LocalStorageException &error) {
            fail(QStringLiteral("La base actuelle n'a pas pu être mise de côté, rien n'a été restauré. ") +
                 error.message());
        }
        // Into the live database in one step on its own thread: SQLite
        // writes it as one transaction, so it is all or nothing (a restore
        // killed there is rolled back from the journal at the next opening),
        // and the connection stays open on the restored data.
        guardLocalStorage(QStringLiteral("La restauration a échoué, la base actuelle n'a pas changé"), [&] {
            m_database->runInDatabaseThread([&](SQLite::Database &live) {
                // On the database thread, so that no row is written to the
                // live file between the ids read and the copy.
                // A damaged file (the usual reason for a restore) may not
                // tell them: the copy is restored as it is.
                db::SyncIdentity given;
                try {
                    given = db::readSyncIdentity(live);
                } catch (const std::exception &error) {
                    qWarning().noquote() << "Ids and revisions of the replaced data unreadable, the copy keeps its own:"
                                         << storageErrorText(error);
                }
                {
                    SQLite::Database writable(staged.toStdString(), SQLite::OPEN_READWRITE);
                    db::carrySyncIdentity(writable, given);
                }
                SQLite::Database stage(staged.toStdString(), SQLite::OPEN_READONLY);
                copyWhole(live.getHandle(), stage.getHandle());
            });
            // Everything read before no longer holds.
            m_database->connection()->markDataReplaced();
        });
    } catch (...) {
        removeStaging(staged);
        throw;
    }
    removeStaging(staged);
    qInfo().noquote() << "Backup restored from" << path << "- previous data kept in" << report.previousDataCopy;
    return report;
}

} // namespace tarvola
