#pragma once

#include "core/database/app_database.h"
#include "core/platform/clock.h"
#include "core/platform/preferences_store.h"
#include "features/sync/data/network_settings.h"
#include "features/sync/domain/sync_status.h"

#include <QObject>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace tarvola::sync {

class SyncEngine;

// The background sender: from the start of the program (the sign-in screen
// on) until its end, rounds of SyncEngine on a thread of its own, every
// 2 seconds while the server answers, less and less often (up to every
// 60 seconds) while it does not. Nothing here ever waits for the server on
// the UI thread: the status arrives by `statusChanged` (queued). A station
// without the setting starts no thread and shows nothing.
//
// The password: one given for this session (typed at sign-in) wins; else
// the one of the preferences store (keyring, or this session's memory),
// read by the sender's thread when it starts. Neither is ever written to a
// file or to the diagnostic output.
class SyncService : public QObject {
    Q_OBJECT
public:
    SyncService(std::shared_ptr<AppDatabase> database, std::shared_ptr<PreferencesStore> preferences,
                std::shared_ptr<const Clock> clock, QObject *parent = nullptr);
    ~SyncService() override;

    // Reads the settings and starts the sender when there are some.
    void start();
    // Starts the sender again with the settings as they are now, without
    // waiting: the round under way finishes on its own thread and publishes
    // nothing more.
    void restart();
    // Stops the sender: a round under way is cut (a connection being made,
    // a statement waiting for the server) and its thread joined; what it did
    // not confirm stays pending. For the end of the program.
    void stop();
    // Asks for a round now (after a save).
    void requestRound();
    // The password typed at sign-in, kept in this process's memory only
    // (never in the keyring nor a file) until the program ends or another
    // replaces it; none forgets it (the one of the keyring serves again).
    // A round starts at once and connects with it when no connection is
    // open (none is while the password is missing or refused).
    void setSessionPassword(std::optional<QString> password);

    SyncStatus status() const { return m_status; }
    NetworkSettings settings() const { return m_settings; }

signals:
    void statusChanged(const tarvola::sync::SyncStatus &status);

private:
    void _loop(NetworkSettings settings, std::optional<QString> storedPassword, int generation);
    std::optional<QString> _sessionPassword();
    void _publish(SyncStatus status);
    bool _isCurrent(int generation);

    std::shared_ptr<AppDatabase> m_database;
    std::shared_ptr<PreferencesStore> m_preferences;
    std::shared_ptr<const Clock> m_clock;
    NetworkSettings m_settings;
    SyncStatus m_status;

    std::mutex m_mutex;
    std::condition_variable m_wakeUp;
    bool m_stopping = false;
    bool m_roundRequested = false;
    std::optional<QString> m_sessionPassword;
    // Each start has its number; a sender whose number is no longer the
    // current one ends after its round.
    int m_generation = 0;
    bool m_running = false;
    std::vector<std::thread> m_threads;
    // The senders' engines while their threads run (under m_mutex), so that
    // stop() can end a round that waits for a server gone silent.
    std::set<SyncEngine *> m_engines;
};

} // namespace tarvola::sync
