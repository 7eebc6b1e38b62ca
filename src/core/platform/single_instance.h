#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

namespace tarvola {

// One main window per user and database file: two would read the same
// scale port, drive two customer displays and write the same file.
//
// The claim is a lock file (QLockFile) held for the life of the returned
// object. A lock left by a program that ended without releasing it (a crash,
// a power cut) is recovered: it names a process that no longer runs. The
// holder also listens on a local socket named after the lock file, so a
// second start can ask it to bring its window forward.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Claimed,        // this process is the only one; keep the returned object
        AlreadyRunning, // another live process holds the claim
        Unavailable,    // the lock file cannot be written (no directory, no right)
    };
    struct Claim {
        Outcome outcome = Outcome::Unavailable;
        std::unique_ptr<SingleInstance> instance; // set when Claimed
        QString error;                            // set when Unavailable
    };

    // "<documents>/tarvola.db.lock", beside the database file.
    static QString defaultLockFilePath();

    static Claim claim(const QString &lockFilePath);

    // Asks the process that holds `lockFilePath` to bring its window
    // forward; false when it could not be reached within `timeoutMs`.
    static bool askRunningInstanceToShow(const QString &lockFilePath, int timeoutMs = 2000);

    // What a second start tells the user before it ends.
    static QString alreadyRunningMessage();

    ~SingleInstance() override;

    // Runs on this object's thread each time another start asks for the
    // window (see askRunningInstanceToShow).
    void setShowRequestHandler(std::function<void()> handler) { m_onShowRequest = std::move(handler); }

private:
    explicit SingleInstance(const QString &lockFilePath);

    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
    std::function<void()> m_onShowRequest;
};

} // namespace tarvola
