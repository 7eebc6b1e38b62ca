#include "features/sync/presentation/state/sync_service.h"

#include "features/sync/data/sync_engine.h"
#include "features/sync/data/sync_local_store.h"

#include <QDebug>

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
    if (m_thread.joinable()) {
        return;
    }
    m_settings = readNetworkSettings();
    SyncStatus status;
    status.configured = m_settings.isConfigured();
    _publish(status);
    if (!m_settings.isConfigured()) {
        return;
    }
    std::optional<QString> password;
    if (m_preferences) {
        password = m_preferences->getString(QLatin1String(kNetworkPasswordKey));
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopping = false;
    }
    m_thread = std::thread([this, settings = m_settings, password] { _loop(settings, password); });
}

void SyncService::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wakeUp.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void SyncService::restart()
{
    stop();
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

void SyncService::_publish(SyncStatus status)
{
    if (status == m_status) {
        return;
    }
    m_status = std::move(status);
    emit statusChanged(m_status);
}

void SyncService::_loop(NetworkSettings settings, std::optional<QString> password)
{
    SyncEngine engine(m_database, settings, [password] { return password; });
    SyncLocalStore store(m_database);
    SyncStatus status;
    status.configured = true;
    int failures = 0;
    while (true) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                return;
            }
        }
        const SyncCycleResult result = engine.runOnce();
        const QDateTime now = m_clock->now();
        status.known = true;
        status.lastError = result.errorMessage;
        if (result.reachedServer) {
            status.reachable = true;
            status.unreachableSince = {};
            if (result.errorMessage.isEmpty()) {
                status.lastSuccess = now;
            }
            failures = 0;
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
        QMetaObject::invokeMethod(
            this, [this, status] { _publish(status); }, Qt::QueuedConnection);

        const auto pause = failures == 0 ? std::chrono::seconds(2)
                                         : std::chrono::seconds(std::min(60, 5 << std::min(failures - 1, 4)));
        std::unique_lock lock(m_mutex);
        m_wakeUp.wait_for(lock, pause, [this] { return m_stopping || m_roundRequested; });
        m_roundRequested = false;
    }
}

} // namespace tarvola::sync
