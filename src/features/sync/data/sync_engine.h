#pragma once

#include "core/database/app_database.h"
#include "features/sync/data/network_settings.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tarvola::sync {

class PgConnection;

// What one round of synchronisation did.
struct SyncCycleResult {
    bool reachedServer = false;
    // French, for the top bar's tooltip; empty when all went well.
    QString errorMessage;
    // The server refused the account (no password, a wrong one, an unknown
    // user): trying again with the same password will not help.
    bool accountRefused = false;
    int pushedFarmers = 0;
    int pushedWeighings = 0;
    int refusedRows = 0;
    int pulledRows = 0;
};

// One round: every pending farmer, then every pending weighing, in batches,
// then the catalogues changed at the head office since the last pull.
//
// Blocking (libpq and the database thread), so it runs on the sender's own
// thread. Each batch is read in one short job of the database thread, sent
// in one statement, and confirmed in one short job; between them the
// database thread serves the weighings and the screens. A round cut at any
// point (the process killed, the server stopped, the network lost) leaves
// every row either confirmed or still pending, and the next round sends the
// pending ones again, which the head office takes without duplicate.
class SyncEngine {
public:
    using PasswordProvider = std::function<std::optional<QString>()>;
    enum class Stage { BeforePush, AfterCentralCommit };

    SyncEngine(std::shared_ptr<AppDatabase> database, NetworkSettings settings, PasswordProvider password);
    ~SyncEngine();

    SyncCycleResult runOnce();
    // Only tries to connect and to read the station's row; the French reason
    // when that fails.
    std::optional<QString> testConnection();

    void setBatchSize(int rows) { m_batchSize = rows; }
    // Tests: called at the two points where a push can be cut; a hook that
    // throws cuts the round there.
    void setFaultHook(std::function<void(Stage)> hook) { m_faultHook = std::move(hook); }
    // Drops the connection (the next round connects again).
    void disconnect();
    // Any thread: the round under way (connecting, or waiting for the
    // server's answer) ends at once with a lost connection, and so does
    // every later one. For closing the program without waiting for a
    // server that stopped answering.
    void abandon();

private:
    PgConnection &_connection();
    template <class Read, class Push, class Mark, class Refuse>
    int _pushAll(Read read, Push push, Mark mark, Refuse refuse, int &refused);

    std::shared_ptr<AppDatabase> m_database;
    NetworkSettings m_settings;
    PasswordProvider m_password;
    std::unique_ptr<PgConnection> m_connection; // replaced under m_connectionMutex
    std::mutex m_connectionMutex;
    std::atomic<bool> m_abandoned{false};
    std::function<void(Stage)> m_faultHook;
    int m_batchSize = 500;
};

} // namespace tarvola::sync
