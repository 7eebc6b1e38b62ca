#include "core/platform/preferences_store.h"

#include <QDebug>

#ifdef TARVOLA_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

namespace tarvola {

// Keeps each value in the desktop's secret service (through QtKeychain),
// under the service name "tarvola". QtKeychain's clear-text fallback is off:
// a value that the secret service cannot take is not stored at all.
//
// Each call waits for its job with a local event loop in the calling thread:
// call from a worker thread, not the UI thread.
class KeychainPreferencesStore final : public PreferencesStore {
public:
    // True when a secret service answers on the session bus (probed once,
    // bounded to a few seconds).
    static bool isAvailable();

    std::optional<QString> getString(const QString &key) const override;
    bool setString(const QString &key, const QString &value) override;
    bool remove(const QString &key) override;
};

namespace {
const QString kService = QStringLiteral("tarvola");
constexpr int kJobTimeoutMs = 5000;

// Runs a job to its end in the calling thread; false when it did not finish
// in time.
bool runJob(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
    job.start();
    if (!finished) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return finished;
}
} // namespace

bool KeychainPreferencesStore::isAvailable()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return false;
    }
    QKeychain::ReadPasswordJob probe(kService);
    probe.setKey(QStringLiteral("availability_probe"));
    if (!runJob(probe)) {
        return false;
    }
    return probe.error() == QKeychain::NoError || probe.error() == QKeychain::EntryNotFound;
}

std::optional<QString> KeychainPreferencesStore::getString(const QString &key) const
{
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(key);
    if (!runJob(job) || job.error() != QKeychain::NoError) {
        return std::nullopt;
    }
    return job.textData();
}

bool KeychainPreferencesStore::setString(const QString &key, const QString &value)
{
    QKeychain::WritePasswordJob job(kService);
    job.setKey(key);
    job.setTextData(value);
    if (!runJob(job) || job.error() != QKeychain::NoError) {
        // The value itself is never written out.
        qWarning().noquote() << "Coffre de secrets: écriture refusée pour" << key;
        return false;
    }
    return true;
}

bool KeychainPreferencesStore::remove(const QString &key)
{
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(key);
    return runJob(job) && (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound);
}

} // namespace tarvola
#endif

namespace tarvola {

// The desktop's secret service where one runs; otherwise an owner-only
// (0600) file in the user's configuration directory. Never a world-readable
// settings file.
std::shared_ptr<PreferencesStore> createPreferencesStore()
{
#ifdef TARVOLA_HAVE_KEYCHAIN
    if (qEnvironmentVariableIsEmpty("TARVOLA_PREFERENCES_FILE_ONLY") && KeychainPreferencesStore::isAvailable()) {
        return std::make_shared<KeychainPreferencesStore>();
    }
#endif
    qDebug().noquote() << "Préférences: pas de coffre de secrets, fichier réservé au propriétaire";
    return std::make_shared<OwnerOnlyFilePreferencesStore>(OwnerOnlyFilePreferencesStore::defaultFilePath());
}

} // namespace tarvola
