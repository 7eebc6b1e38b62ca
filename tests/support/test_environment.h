#pragma once

#include "core/database/app_database.h"
#include "core/platform/clock.h"

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace tarvola::testing {

// Points HOME (and the XDG directories) at a fresh temporary directory for
// the life of the object, so the documents directory, the database file and
// the preferences never touch the real user's. Restores nothing: each test
// process gets its own.
class TemporaryHome {
public:
    TemporaryHome();
    QString path() const { return m_dir.path(); }
    QString documentsPath() const; // <home>/Documents (not created)

private:
    QTemporaryDir m_dir;
};

// A clock that says what the test tells it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime now = QDateTime(QDate(2024, 3, 15), QTime(10, 0))) : m_now(std::move(now)) {}
    QDateTime now() const override
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    void set(QDateTime now)
    {
        std::lock_guard lock(m_mutex);
        m_now = std::move(now);
    }

private:
    mutable std::mutex m_mutex;
    QDateTime m_now;
};

// SHA-256 of the file's bytes (empty when it cannot be read): compares a
// file with itself before and after, to show that nothing touched it.
QByteArray digestOf(const QString &path);

// A real database file "tarvola.db" in `directory` (created on the first
// statement), with its own database thread.
struct TestDatabase {
    explicit TestDatabase(const QString &directory, std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>());
    QString directory;
    QString filePath() const;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<AppDatabase> database;
};

// The diagnostic lines (qDebug, qInfo, qWarning…) written while `action`
// runs, in order, instead of the usual output.
QStringList diagnosticsOf(const std::function<void()> &action);

// The full st_mode of `path` itself (a link is not followed): type and
// permission bits; 0 when it does not exist.
unsigned modeOf(const QString &path);

} // namespace tarvola::testing
