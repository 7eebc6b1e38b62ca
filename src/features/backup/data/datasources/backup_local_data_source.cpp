#include "features/backup/data/datasources/backup_local_data_source.h"

#include "core/database/owner_only_file.h"
#include "core/database/schema.h"
#include "core/database/storage_error_text.h"
#include "core/errors/local_storage_exception.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <thread>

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

// An empty file readable by its owner only, for SQLite to fill: the copy is
// never readable by others, not even while it is written.
void createPrivateFile(const QString &path)
{
    QFile::remove(path);
    db::prepareOwnerOnlyFile(path);
    if (!QFileInfo::exists(path)) {
        fail(QStringLiteral("Impossible d'écrire dans le dossier « %1 »")
                 .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
    }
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

// Runs `action`; any error that is not already worded for the user becomes
// one that says what failed, followed by the engine's or system's text.
template <class Action> auto explained(const QString &what, Action &&action) -> decltype(action())
{
    try {
        return action();
    } catch (const LocalStorageException &) {
        throw;
    } catch (const std::exception &error) {
        throw LocalStorageException(what + QStringLiteral(" : ") + storageErrorText(error), 500);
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
    explained(QStringLiteral("La sauvegarde n'a pas pu être écrite"), [&] {
        if (sameFile(destination, m_database->connection()->filePath())) {
            fail(QStringLiteral("Choisissez un autre fichier que la base de données en service."), 400);
        }
        const QString directory = QFileInfo(destination).absolutePath();
        if (!QDir().mkpath(directory)) {
            fail(QStringLiteral("Impossible de créer le dossier « %1 »").arg(QDir::toNativeSeparators(directory)));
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
                         .arg(displayName(destination), QString::fromStdString(error.message())));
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

void BackupLocalDataSource::rotateBackups()
{
    const QDir directory(backupDirectory());
    QList<QDate> dates;
    for (const QString &name : directory.entryList(QDir::Files)) {
        if (const auto date = dailyBackupDate(name)) {
            dates.push_back(*date);
        } else if (name.endsWith(QLatin1String(".partiel")) && dailyBackupDate(name.chopped(8))) {
            // Left by a copy interrupted by a crash or a power cut: no copy
            // runs now (the lock is held), so it is nobody's.
            QFile::remove(directory.filePath(name));
        }
    }
    for (const QDate &date : backupDatesToDelete(dates)) {
        const QString name = dailyBackupFileName(date);
        if (!QFile::remove(directory.filePath(name))) {
            qWarning().noquote() << "Old backup could not be deleted:" << directory.filePath(name);
        }
    }
}

std::optional<QDateTime> BackupLocalDataSource::lastBackupTime() const
{
    const QDir directory(backupDirectory());
    std::optional<QDateTime> newest;
    for (const QFileInfo &file : directory.entryInfoList(QDir::Files)) {
        if (!dailyBackupDate(file.fileName())) {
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
    DailyBackupReport report;
    const QString path = QDir(backupDirectory()).filePath(dailyBackupFileName(m_clock->now().date()));
    report.path = path;
    try {
        if (keepExisting && QFileInfo::exists(path)) {
            report.status = DailyBackupStatus::AlreadyDone;
        } else {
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
                rotateBackups();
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

BackupFileInfo BackupLocalDataSource::inspectBackup(const QString &path)
{
    return explained(QStringLiteral("La sauvegarde « %1 » n'a pas pu être lue").arg(displayName(path)), [&] {
        const QString name = displayName(path);
        if (sameFile(path, m_database->connection()->filePath())) {
            fail(QStringLiteral("Ce fichier est la base de données en service : choisissez une sauvegarde."), 400);
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            fail(QStringLiteral("Impossible de lire le fichier « %1 » : %2").arg(name, file.errorString()), 400);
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
    });
}

RestoreReport BackupLocalDataSource::restoreBackup(const QString &path)
{
    // Checked again: the file may have changed since it was offered.
    inspectBackup(path);
    std::lock_guard lock(m_mutex);
    RestoreReport report;
    const QDir directory(backupDirectory());
    // 1. The current data first, as it is (damaged or not: it may be all
    //    there is), beside the daily copies, which the rotation leaves alone.
    report.previousDataCopy =
        directory.filePath(QStringLiteral("tarvola-avant-restauration-") +
                           m_clock->now().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral(".db"));
    try {
        _backupToLocked(report.previousDataCopy, false);
    } catch (const LocalStorageException &error) {
        fail(QStringLiteral("La base actuelle n'a pas pu être mise de côté, rien n'a été restauré. ") +
             error.message());
    }
    // 2. The backup staged in a private copy and brought to the current
    //    schema there, so an upgrade that fails leaves the live data as it is.
    const QString staged = directory.filePath(QStringLiteral(".restauration-en-cours.db"));
    explained(QStringLiteral("La restauration a échoué, la base actuelle n'a pas changé"), [&] {
        createPrivateFile(staged);
        try {
            SQLite::Database stage(staged.toStdString(), SQLite::OPEN_READWRITE);
            {
                SQLite::Database source(path.toStdString(), SQLite::OPEN_READONLY);
                copyWhole(stage.getHandle(), source.getHandle());
            }
            db::prepareSchema(stage);
            const QStringList problems = checkProblems(stage, "PRAGMA integrity_check");
            if (!problems.isEmpty()) {
                qWarning().noquote() << "Staged restore copy failed its integrity check:" << problems.join(u'\n');
                fail(QStringLiteral("la copie préparée ne passe pas le contrôle d'intégrité"));
            }
            // 3. Into the live database in one step on its own thread: SQLite
            //    writes it as one transaction, so it is all or nothing, and
            //    the connection stays open on the restored data.
            m_database->runInDatabaseThread(
                [&](SQLite::Database &live) { copyWhole(live.getHandle(), stage.getHandle()); });
        } catch (...) {
            QFile::remove(staged);
            throw;
        }
        QFile::remove(staged);
    });
    qInfo().noquote() << "Backup restored from" << path << "- previous data kept in" << report.previousDataCopy;
    return report;
}

} // namespace tarvola
