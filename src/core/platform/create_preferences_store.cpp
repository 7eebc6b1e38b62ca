#include "core/platform/preferences_store.h"

#include <QDebug>
#include <QFile>

#ifdef TARVOLA_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace tarvola {

// Keeps each value in the desktop's secret service (through QtKeychain),
// under the service name "tarvola". QtKeychain's clear-text fallback is off:
// a value that the secret service cannot take is not stored at all, and
// values are never written to the diagnostic output.
//
// Every job runs on one thread owned by the store: the secret-service
// client caches its connection in the thread that first used it and
// delivers later answers there, so jobs started from changing worker
// threads would wait for answers that never come. Callers (any thread but
// that one) block until their job ends or its time-out of a few seconds.
class KeychainPreferencesStore final : public PreferencesStore {
public:
    KeychainPreferencesStore();
    ~KeychainPreferencesStore() override;

    // True when a secret service answers on the session bus.
    bool isAvailable();

    std::optional<QString> getString(const QString &key) const override;
    bool setString(const QString &key, const QString &value) override;
    bool remove(const QString &key) override;

private:
    template <class Work> auto onKeychainThread(Work work) const -> decltype(work())
    {
        decltype(work()) result{};
        QMetaObject::invokeMethod(
            m_context, [&] { result = work(); }, Qt::BlockingQueuedConnection);
        return result;
    }

    QThread m_thread;
    QObject *m_context;
};

namespace {
const QString kService = QStringLiteral("tarvola");
constexpr int kJobTimeoutMs = 5000;

// Runs a job to its end on the current (keychain) thread; false when it did
// not finish in time.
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
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(kJobTimeoutMs);
    job.start();
    if (!finished) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return finished;
}
} // namespace

KeychainPreferencesStore::KeychainPreferencesStore() : m_context(new QObject)
{
    m_thread.setObjectName(QStringLiteral("keychain"));
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

KeychainPreferencesStore::~KeychainPreferencesStore()
{
    QObject *context = m_context;
    QMetaObject::invokeMethod(
        context, [context] { delete context; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

bool KeychainPreferencesStore::isAvailable()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return false;
    }
    return onKeychainThread([] {
        QKeychain::ReadPasswordJob probe(kService);
        probe.setKey(QStringLiteral("availability_probe"));
        if (!runJob(probe)) {
            return false;
        }
        return probe.error() == QKeychain::NoError || probe.error() == QKeychain::EntryNotFound;
    });
}

std::optional<QString> KeychainPreferencesStore::getString(const QString &key) const
{
    return onKeychainThread([&key]() -> std::optional<QString> {
        QKeychain::ReadPasswordJob job(kService);
        job.setKey(key);
        if (!runJob(job)) {
            qWarning().noquote() << "Coffre de secrets: lecture sans réponse pour" << key;
            return std::nullopt;
        }
        if (job.error() != QKeychain::NoError) {
            if (job.error() != QKeychain::EntryNotFound) {
                qWarning().noquote() << "Coffre de secrets: lecture refusée pour" << key << job.errorString();
            }
            return std::nullopt;
        }
        return job.textData();
    });
}

bool KeychainPreferencesStore::setString(const QString &key, const QString &value)
{
    return onKeychainThread([&key, &value] {
        QKeychain::WritePasswordJob job(kService);
        job.setKey(key);
        job.setTextData(value);
        if (!runJob(job) || job.error() != QKeychain::NoError) {
            qWarning().noquote() << "Coffre de secrets: écriture refusée pour" << key << job.errorString();
            return false;
        }
        return true;
    });
}

bool KeychainPreferencesStore::remove(const QString &key)
{
    return onKeychainThread([&key] {
        QKeychain::DeletePasswordJob job(kService);
        job.setKey(key);
        if (!runJob(job)) {
            qWarning().noquote() << "Coffre de secrets: suppression sans réponse pour" << key;
            return false;
        }
        if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
            qWarning().noquote() << "Coffre de secrets: suppression refusée pour" << key << job.errorString();
            return false;
        }
        return true;
    });
}

} // namespace tarvola
#endif

namespace tarvola {

// The desktop's secret service where one runs; otherwise the memory of this
// process, so the token is never written in clear text. A token file left by
// an earlier version is deleted. TARVOLA_NO_SECRET_SERVICE=1 (or its older
// name TARVOLA_PREFERENCES_FILE_ONLY=1) skips the secret service.
std::shared_ptr<PreferencesStore> createPreferencesStore()
{
    if (QFile::exists(legacyPreferencesFilePath())) {
        if (QFile::remove(legacyPreferencesFilePath())) {
            qDebug().noquote() << "Préférences: ancien fichier du jeton supprimé";
        } else {
            qWarning().noquote() << "Préférences: ancien fichier du jeton impossible à supprimer:"
                                 << legacyPreferencesFilePath();
        }
    }
#ifdef TARVOLA_HAVE_KEYCHAIN
    if (qEnvironmentVariableIsEmpty("TARVOLA_NO_SECRET_SERVICE") &&
        qEnvironmentVariableIsEmpty("TARVOLA_PREFERENCES_FILE_ONLY") &&
        !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        auto keychain = std::make_shared<KeychainPreferencesStore>();
        if (keychain->isAvailable()) {
            return keychain;
        }
    }
#endif
    qDebug().noquote() << "Préférences: pas de coffre de secrets, jeton gardé en mémoire pour la session";
    return std::make_shared<SessionPreferencesStore>();
}

} // namespace tarvola
