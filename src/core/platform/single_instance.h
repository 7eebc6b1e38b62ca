#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

namespace tarvola {

// One main window per user and database file: two would read the same
// scale port, drive two customer displays and write the same file.
//
// The claim is a lock file, created owner-only (0600, whatever the umask)
// and held open and locked (flock) for the life of the returned object. It
// names the holder: process id, program, host name and user. The holder
// also listens on a local socket named after the lock file, so a second
// start can ask it to bring its window forward.
//
// A lock file found in place is held only when the process it names is
// alive, runs the program it names (not another program that reuses its
// id) for this user on this host, and answers on the local socket, or holds
// the file locked (it is starting). Anything else (an empty or garbled
// file, a dead process, another host name, another user, a process that
// does not answer) is stale: it is taken over, with a diagnostic line. A
// lock that cannot be written is reported with the reason in French (a
// read-only or full disk), never as "already running".
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Claimed,        // this process is the only one; keep the returned object
        AlreadyRunning, // another live process holds the claim
        Unavailable,    // the lock file cannot be written (no directory, no right, disk full)
    };
    struct Claim {
        Outcome outcome = Outcome::Unavailable;
        std::unique_ptr<SingleInstance> instance; // set when Claimed
        QString error;                            // set when Unavailable: why, in French
    };

    // "<documents>/tarvola.db.lock", beside the database file.
    static QString defaultLockFilePath();

    static Claim claim(const QString &lockFilePath);

    // Asks the process that holds `lockFilePath` to bring its window
    // forward; false when it could not be reached within `timeoutMs`.
    static bool askRunningInstanceToShow(const QString &lockFilePath, int timeoutMs = 2000);

    // What a second start tells the user before it ends.
    static QString alreadyRunningMessage();
    // What a start tells the user when the lock cannot be written (`claim`
    // is Unavailable); Tarvola starts all the same.
    static QString unavailableMessage(const Claim &claim);

    ~SingleInstance() override;

    // Runs on this object's thread each time another start asks for the
    // window (see askRunningInstanceToShow).
    void setShowRequestHandler(std::function<void()> handler) { m_onShowRequest = std::move(handler); }

private:
    SingleInstance(QString lockFilePath, int descriptor);
    // Listens on the local socket named after the lock file.
    void _listen();

    QString m_lockFilePath;
    int m_descriptor;
    QLocalServer *m_server = nullptr;
    std::function<void()> m_onShowRequest;
};

} // namespace tarvola
