#include "features/sync/presentation/state/sync_service.h"

#include "features/sync/data/sync_engine.h"
#include "features/sync/data/sync_local_store.h"

#include <QDebug>
#include <QScopeGuard>

#include <chrono>

namespace tarvola::sync {

SyncService::SyncService(std::shared_ptr<AppDatabase> database, std::shared_ptr<PreferencesStore> preferences,
                         std::shared_ptr<const Clock> clock, QObject *parent)
    : QObject(parent), m_database(std::move(database)), m_preferences(std::move(preferences)), m_clock(std::move(clock))
{
    qRegisterMetaType<tarvola::sync::SyncStatus>();
}

SyncService::~SyncService()
{
    stop();
}

void SyncService::start()
{
    if (m_running) {
        return;
    }
    m_settings = readNetworkSettings();
    SyncStatus status;
    status.configured = m_settings.isConfigured();
    _publish(status);
    if (!m_settings.isConfigured()) {
        return;
    }
    int generation = 0;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = false;
        generation = ++m_generation;
    }
    m_running = true;
    // The keyring may take seconds to answer: it is read on the sender's
    // thread, never on the UI thread.
    m_threads.emplace_back([this, settings = m_settings, preferences = m_preferences, generation] {
        std::optional<QString> password;
        if (preferences) {
            password = preferences->getString(QLatin1String(kNetworkPasswordKey));
        }
        _loop(settings, password, generation);
    });
}

bool SyncService::_isCurrent(int generation)
{
    std::lock_guard lock(m_mutex);
    return !m_stopping && generation == m_generation;
}

void SyncService::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        ++m_generation;
        // A round waiting for a server that stopped answering (its machine
        // hung, the network dropped without a word) would hold the closing
        // program up to the time-outs: it is cut. What it did not confirm
        // stays pending and goes at the next start.
        for (SyncEngine *engine : m_engines) {
            engine->abandon();
        }
    }
    m_wakeUp.notify_all();
    for (std::thread &thread : m_threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    m_threads.clear();
    m_running = false;
}

void SyncService::restart()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_generation; // the running sender ends after its round
    }
    m_wakeUp.notify_all();
    // The sender still in its round is joined by stop().
    m_running = false;
    start();
}

void SyncService::requestRound()
{
    {
        std::lock_guard lock(m_mutex);
        m_roundRequested = true;
    }
    m_wakeUp.notify_all();
}

void SyncService::setSessionPassword(std::optional<QString> password)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_sessionPassword == password) {
            return;
        }
        m_sessionPassword = std::move(password);
    }
    // No connection is open while the password is missing or refused: the
    // next round connects with this one.
    requestRound();
}

std::optional<QString> SyncService::_sessionPassword()
{
    std::lock_guard lock(m_mutex);
    return m_sessionPassword;
}

void SyncService::_publish(SyncStatus status)
{
    if (status == m_status) {
        return;
    }
    m_status = std::move(status);
    emit statusChanged(m_status);
}

void SyncService::_loop(NetworkSettings settings, std::optional<QString> storedPassword, int generation)
{
    // Read at each connection: a password typed at sign-in while a round
    // runs serves at the next one.
    SyncEngine engine(m_database, settings, [this, storedPassword] {
        std::optional<QString> session = _sessionPassword();
        return session ? session : storedPassword;
    });
    {
        std::lock_guard lock(m_mutex);
        m_engines.insert(&engine);
        if (m_stopping) {
            engine.abandon();
        }
    }
    const auto forgetEngine = qScopeGuard([this, &engine] {
        std::lock_guard lock(m_mutex);
        m_engines.erase(&engine);
    });
    SyncLocalStore store(m_database);
    SyncStatus status;
    status.configured = true;
    const auto publishLater = [this, generation](const SyncStatus &next) {
        QMetaObject::invokeMethod(
            this,
            [this, next, generation] {
                if (_isCurrent(generation)) {
                    _publish(next);
                }
            },
            Qt::QueuedConnection);
    };
    // Known before the first connection, so the sign-in screen can ask.
    status.passwordMissing = !storedPassword && !_sessionPassword();
    publishLater(status);
    int failures = 0;
    while (_isCurrent(generation)) {
        const SyncCycleResult result = engine.runOnce();
        if (!_isCurrent(generation)) {
            return; // stopped or restarted meanwhile: its status is not ours to tell
        }
        const QDateTime now = m_clock->now();
        status.known = true;
        status.lastError = result.errorMessage;
        status.accountRefused = result.accountRefused;
        status.passwordMissing = !storedPassword && !_sessionPassword();
        if (result.reachedServer) {
            status.reachable = true;
            status.unreachableSince = {};
            if (result.errorMessage.isEmpty()) {
                status.lastSuccess = now;
            }
            // A refused account is asked again less and less often: the
            // same password will not be taken, and a server may lock an
            // account that fails every 2 seconds.
            failures = result.accountRefused ? failures + 1 : 0;
        } else {
            if (status.reachable || !status.unreachableSince.isValid()) {
                status.unreachableSince = now;
            }
            status.reachable = false;
            ++failures;
        }
        try {
            status.pendingWeighings = store.pendingWeighingCount();
            status.refusedWeighings = store.refusedWeighingCount();
        } catch (const std::exception &error) {
            qWarning().noquote() << "Synchronisation, base locale:" << error.what();
        }
        publishLater(status);

        const auto pause = failures == 0 ? std::chrono::seconds(2)
                                         : std::chrono::seconds(std::min(60, 5 << std::min(failures - 1, 4)));
        std::unique_lock lock(m_mutex);
        m_wakeUp.wait_for(lock, pause,
                          [this, generation] { return m_stopping || m_roundRequested || generation != m_generation; });
        m_roundRequested = false;
    }
}

} // namespace tarvola::sync
