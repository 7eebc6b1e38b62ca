/*
 * Runs database jobs on one worker thread that starts on first use. `_post` queues a job under the
 * mutex and starts the thread. `_workerLoop` runs the jobs in order until stopping with an empty
 * queue. `_openedDatabase` creates, protects and migrates the file on the first job that needs it.
 * After each job, `_noteChanges` bumps the revision when the engine's change count or handle
 * differs from what it last counted.
 */
#include "core/database/database_connection.h"

#include "core/database/weighing_reports.h"

#include "core/database/owner_only_file.h"
#include "core/database/schema.h"

#include <QDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <stdexcept>

namespace tarvola::db {

DatabaseConnection::DatabaseConnection(DirectoryResolver directoryResolver)
    : m_directoryResolver(std::move(directoryResolver))
{
}

DatabaseConnection::~DatabaseConnection()
{
    {
        // The flag is set under the mutex so the worker's wait cannot miss it; the worker still
        // runs every queued job before it exits, so a caller blocked in run gets its answer.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wakeUp.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

QString DatabaseConnection::filePath() const
{
    return QDir(m_directoryResolver()).filePath(QString::fromLatin1(kFileName));
}

void DatabaseConnection::_post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        // Such a job would wait on a future only this thread can fulfil, so it is refused rather
        // than left to deadlock.
        if (m_thread.get_id() == std::this_thread::get_id()) {
            throw std::logic_error("DatabaseConnection::run called from the database thread");
        }
        m_queue.push_back(std::move(task));
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { _workerLoop(); });
        }
    }
    m_wakeUp.notify_one();
}

void DatabaseConnection::_workerLoop()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wakeUp.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty()) {
                break; // stopping and nothing left to run
            }
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        task();
    }
    m_database.reset();
}

void DatabaseConnection::_noteChanges()
{
    if (!m_database) {
        return;
    }
    const void *handle = m_database->getHandle();
    // The count restarts with each new handle, so the handle is compared too: the first opening
    // changes the handle from null and bumps the revision even with zero changes.
    const qint64 changes = sqlite3_total_changes64(m_database->getHandle());
    if (handle != m_countedHandle || changes != m_countedChanges) {
        m_countedHandle = handle;
        m_countedChanges = changes;
        m_revision.fetch_add(1, std::memory_order_acq_rel);
    }
}

SQLite::Database &DatabaseConnection::_openedDatabase()
{
    if (m_database) {
        return *m_database;
    }
    const QString directory = m_directoryResolver();
    // Failing here leaves m_database null, so the next job tries the whole opening again.
    if (directory.isEmpty() || !QDir().mkpath(directory)) {
        throw std::runtime_error(
            QStringLiteral("Impossible de créer le dossier des documents « %1 »").arg(directory).toStdString());
    }
    const QString path = QDir(directory).filePath(QString::fromLatin1(kFileName));
    prepareOwnerOnlyFile(path);
    auto database = std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                                       int(kBusyTimeout.count()));
    // SQLite silently falls back to read-only when the file cannot be
    // written; the station would then lose every weighing it records. Refuse
    // at once, with the engine's own text for that condition.
    if (sqlite3_db_readonly(database->getHandle(), "main") == 1) {
        throw SQLite::Exception(sqlite3_errstr(SQLITE_READONLY), SQLITE_READONLY);
    }
    prepareSchema(*database);
    reports::registerFunctions(*database);
    m_database = std::move(database);
    return *m_database;
}

} // namespace tarvola::db
