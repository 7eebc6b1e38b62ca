#include "features/sync/data/sync_engine.h"

#include "features/sync/data/central_client.h"
#include "features/sync/data/pg_connection.h"
#include "features/sync/data/sync_local_store.h"

#include <QDebug>

namespace tarvola::sync {

SyncEngine::SyncEngine(std::shared_ptr<AppDatabase> database, NetworkSettings settings, PasswordProvider password)
    : m_database(std::move(database)), m_settings(std::move(settings)), m_password(std::move(password))
{
}

SyncEngine::~SyncEngine() = default;

void SyncEngine::disconnect()
{
    std::unique_ptr<PgConnection> closing;
    {
        std::lock_guard lock(m_connectionMutex);
        closing = std::move(m_connection);
    }
}

void SyncEngine::abandon()
{
    m_abandoned = true;
    std::lock_guard lock(m_connectionMutex);
    if (m_connection) {
        m_connection->shutDownSocket();
    }
}

PgConnection &SyncEngine::_connection()
{
    if (m_connection && !m_connection->isOk()) {
        disconnect();
    }
    if (!m_connection) {
        const auto dsn = connectionStringFor(m_settings.dsn);
        if (!dsn) {
            throw PgError(dsn.error(), QStringLiteral("network setting refused"), QStringLiteral("config"));
        }
        // The password is read before the lock is taken (its provider takes
        // locks of its own).
        auto connection =
            std::make_unique<PgConnection>(*dsn, m_password ? m_password() : std::nullopt, std::nullopt, &m_abandoned);
        {
            std::lock_guard lock(m_connectionMutex);
            m_connection = std::move(connection);
            if (m_abandoned) {
                m_connection->shutDownSocket(); // abandoned between the two
            }
        }
        // A statement the server takes too long for is given up, so a round
        // never hangs; a dead peer is noticed by TCP keepalives.
        m_connection->exec(QStringLiteral("SET statement_timeout = '60s'"));
    }
    return *m_connection;
}

std::optional<QString> SyncEngine::testConnection()
{
    try {
        PgConnection &connection = _connection();
        const PgResult station = connection.exec(QStringLiteral("SELECT tarvola_current_station()"));
        const QString code = station.isNull(0, 0) ? QString() : station.text(0, 0);
        if (code != m_settings.stationCode) {
            return code.isEmpty()
                       ? QStringLiteral("Connexion établie, mais l'utilisateur « %1 » n'est le compte d'aucune "
                                        "station.")
                             .arg(connection.userName())
                       : QStringLiteral("Connexion établie, mais l'utilisateur « %1 » est le compte de la station "
                                        "« %2 », pas de « %3 ».")
                             .arg(connection.userName(), code, m_settings.stationCode);
        }
        return std::nullopt;
    } catch (const PgError &error) {
        qWarning().noquote() << "Test de connexion au serveur central:" << error.what();
        disconnect();
        return error.frenchMessage();
    }
}

namespace {
// A refusal of the row's content (a value out of range, a constraint), as
// opposed to the way to the server or the account's rights: only such a row
// is set aside, the others are sent.
bool isContentRefusal(const PgError &error)
{
    return error.sqlState().startsWith(QLatin1String("22")) || error.sqlState().startsWith(QLatin1String("23"));
}
} // namespace

template <class Read, class Push, class Mark, class Refuse>
int SyncEngine::_pushAll(Read read, Push push, Mark mark, Refuse refuse, int &refused)
{
    int pushed = 0;
    qint64 lastFirstId = -1;
    while (true) {
        PendingBatch batch = read(m_batchSize);
        if (batch.isEmpty()) {
            return pushed;
        }
        // The same first row twice with nothing confirmed in between means
        // the centre did not answer for it: stop rather than loop.
        if (batch.marks.front().localId == lastFirstId) {
            return pushed;
        }
        lastFirstId = batch.marks.front().localId;
        if (m_faultHook) {
            m_faultHook(Stage::BeforePush);
        }
        QList<PushedRow> rows;
        try {
            rows = push(batch);
        } catch (const PgError &error) {
            if (!isContentRefusal(error)) {
                throw;
            }
            // One row spoils the batch: send them one by one, set the
            // refused ones aside (a later change sends them again).
            for (qsizetype i = 0; i < batch.marks.size(); ++i) {
                PendingBatch single;
                single.rows.append(batch.rows.at(i));
                single.marks.append(batch.marks.at(i));
                try {
                    rows += push(single);
                } catch (const PgError &rowError) {
                    if (!isContentRefusal(rowError)) {
                        throw;
                    }
                    qWarning().noquote() << "Ligne refusée par le serveur central:" << rowError.what();
                    refuse(single.marks.front());
                    ++refused;
                }
            }
        }
        if (m_faultHook) {
            m_faultHook(Stage::AfterCentralCommit);
        }
        mark(rows);
        pushed += int(rows.size());
        if (rows.isEmpty()) {
            lastFirstId = -1; // all refused: the next batch starts further on
        }
    }
}

SyncCycleResult SyncEngine::runOnce()
{
    SyncCycleResult result;
    SyncLocalStore store(m_database);
    try {
        PgConnection &connection = _connection();
        result.reachedServer = true;
        CentralClient client(connection, m_settings.stationCode);
        result.pushedFarmers = _pushAll([&](int limit) { return store.pendingFarmers(limit); },
                                        [&](const PendingBatch &batch) { return client.pushFarmers(batch); },
                                        [&](const QList<PushedRow> &rows) { store.markFarmersSynced(rows); },
                                        [&](const RowMark &row) { store.markFarmerRefused(row); }, result.refusedRows);
        result.pushedWeighings =
            _pushAll([&](int limit) { return store.pendingWeighings(limit); },
                     [&](const PendingBatch &batch) { return client.pushWeighings(batch); },
                     [&](const QList<PushedRow> &rows) { store.markWeighingsSynced(rows); },
                     [&](const RowMark &row) { store.markWeighingRefused(row); }, result.refusedRows);
        // Catalogues, page by page; each page is applied in one local
        // transaction with its cursors.
        for (int page = 0; page < 1000; ++page) {
            const PulledCatalogues pulled =
                client.pull(store.cursor(QStringLiteral("products")), store.cursor(QStringLiteral("containers")),
                            store.cursor(QStringLiteral("farmers")), 2000);
            const int rows = int(pulled.products.size() + pulled.containers.size() + pulled.farmers.size());
            if (rows == 0) {
                break;
            }
            store.applyPull(pulled, m_settings.stationCode);
            result.pulledRows += rows;
        }
    } catch (const PgError &error) {
        qWarning().noquote() << "Synchronisation avec le serveur central:" << error.what();
        result.errorMessage = error.frenchMessage();
        // The server answered (and refused) unless the way to it failed.
        result.reachedServer = !(error.isConnectionLost() || error.sqlState() == QLatin1String("config"));
        result.accountRefused = error.sqlState() == QLatin1String("28P01");
        disconnect();
    } catch (const std::exception &error) {
        // The station's own database (locked by a backup, disk full): the
        // rows stay pending and the next round tries again.
        qWarning().noquote() << "Synchronisation, base locale:" << error.what();
        result.errorMessage = QStringLiteral("Erreur de la base locale : %1").arg(QString::fromUtf8(error.what()));
        disconnect();
    }
    return result;
}

} // namespace tarvola::sync
