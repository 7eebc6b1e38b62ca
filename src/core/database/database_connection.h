#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace SQLite {
class Database;
}

namespace tarvola::db {

// The one connection to the database file, owned by one background thread.
//
// Jobs run on that thread one at a time, in the order they were sent. `run`
// may be called from any thread except the database thread itself; it blocks
// the caller until the job is done and returns its value or rethrows its
// error. Never call it from the UI thread: state holders call it from the
// worker pool.
//
// The file is opened lazily by the first job: the directory returned by the
// resolver is created if missing, "tarvola.db" is opened (created when
// absent, readable by its owner only; see owner_only_file.h) and brought to
// the current schema (see schema.h; a file of a later version is refused).
// When any of that fails, the job that triggered it fails with the error's
// text and the connection stays closed, so the next job tries again. The
// file is never deleted, truncated or replaced.
//
// Another program may hold the file for a while (a backup, the sqlite3
// tool): a statement that finds it locked waits up to kBusyTimeout before it
// fails with the engine's "database is locked".
class DatabaseConnection {
public:
    using DirectoryResolver = std::function<QString()>;

    static constexpr const char *kFileName = "tarvola.db";
    static constexpr std::chrono::milliseconds kBusyTimeout{5000};

    explicit DatabaseConnection(DirectoryResolver directoryResolver);
    ~DatabaseConnection();

    DatabaseConnection(const DatabaseConnection &) = delete;
    DatabaseConnection &operator=(const DatabaseConnection &) = delete;

    template <class Job> auto run(Job &&job) -> std::invoke_result_t<Job, SQLite::Database &>
    {
        using R = std::invoke_result_t<Job, SQLite::Database &>;
        std::packaged_task<R()> task([this, job = std::forward<Job>(job)]() mutable -> R {
            // Counted before the caller is answered, so that whoever learns of
            // a write also sees the revision it made.
            const ChangeNote note{this};
            return job(_openedDatabase());
        });
        std::future<R> future = task.get_future();
        _post([&task]() { task(); });
        return future.get();
    }

    // Full path of the database file (resolves the directory; does not open).
    QString filePath() const;

    // A number that grows whenever the data may have changed: a job that
    // inserted, updated or deleted rows through this connection, the file
    // opened anew, or markDataReplaced(). Equal numbers mean nothing was
    // written in between, so what was read then still holds. Any thread.
    quint64 dataRevision() const { return m_revision.load(std::memory_order_acquire); }
    // For writes the row counts do not see (a whole base copied in by the
    // backup API). Any thread.
    void markDataReplaced() { m_revision.fetch_add(1, std::memory_order_acq_rel); }

private:
    struct ChangeNote {
        DatabaseConnection *connection;
        ~ChangeNote() { connection->_noteChanges(); }
    };
    void _noteChanges(); // database thread only
    void _post(std::function<void()> task);
    void _workerLoop();
    SQLite::Database &_openedDatabase(); // database thread only

    DirectoryResolver m_directoryResolver;
    std::unique_ptr<SQLite::Database> m_database; // database thread only
    const void *m_countedHandle = nullptr;        // database thread only
    qint64 m_countedChanges = 0;                  // database thread only
    std::atomic<quint64> m_revision{0};

    std::mutex m_mutex;
    std::condition_variable m_wakeUp;
    std::deque<std::function<void()>> m_queue;
    bool m_stopping = false;
    std::thread m_thread; // started by the first job
};

} // namespace tarvola::db
