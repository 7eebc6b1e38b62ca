// The sender to the head office's PostgreSQL, on a private server started
// here (as the tests do): a backlog of 100,000 weighings pushed in batches,
// beside the floor of the same rows written by the server alone; what the
// pending mark (the triggers) adds to a weighing's local save; and the delay
// between a completion and its arrival at the centre with the background
// sender running.
#include "seeded_database.h"

#include "features/sync/data/pg_connection.h"
#include "features/sync/data/sync_engine.h"
#include "features/sync/presentation/state/sync_service.h"
#include "support/postgres/private_postgres.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <sys/resource.h>

using namespace tarvola;

namespace {

long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').front().toLong();
        }
    }
    return 0;
}

struct Central {
    testing::PrivatePostgres server;
    QString database = QStringLiteral("central");
    bool ready = false;
    Central()
    {
        if (!server.isRunning()) {
            return;
        }
        server.createDatabase(database);
        for (const QStringList &args : {QStringList{QStringLiteral("init")},
                                        QStringList{QStringLiteral("add-station"), QStringLiteral("BENCH")}}) {
            QProcess central;
            central.start(QStringLiteral(TARVOLA_CENTRAL),
                          QStringList{QStringLiteral("--dsn"), server.superuserDsn(database)} + args);
            central.waitForFinished(60000);
            if (central.exitCode() != 0) {
                return;
            }
        }
        ready = true;
    }
    QString stationDsn() const { return server.socketDsn(database, QStringLiteral("tarvola_st_bench")); }
};

Central &central()
{
    static Central instance;
    return instance;
}

void BM_PushBacklogOf100000Weighings(benchmark::State &state)
{
    auto &c = central();
    if (!c.ready) {
        state.SkipWithError("private PostgreSQL not available");
        return;
    }
    auto &seeded = bench::fixture();
    for (auto _ : state) {
        sync::SyncEngine engine(seeded.database, sync::NetworkSettings{c.stationDsn(), QStringLiteral("BENCH")},
                                [] { return std::optional<QString>(); });
        const long before = residentKilobytes();
        long peak = before;
        QElapsedTimer timer;
        timer.start();
        // One round pushes everything; the resident size is sampled by a
        // second thread meanwhile.
        std::atomic<bool> done{false};
        std::thread sampler([&] {
            while (!done) {
                peak = std::max(peak, residentKilobytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const auto result = engine.runOnce();
        done = true;
        sampler.join();
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        state.counters["pushed"] = result.pushedWeighings;
        state.counters["rows_per_s"] = result.pushedWeighings / seconds;
        state.counters["rss_growth_MiB"] = (peak - before) / 1024.0;
        // What a row costs the head office, for the sizing on paper.
        sync::PgConnection reader(c.server.superuserDsn(c.database));
        const auto sizes = reader.exec(QStringLiteral(
            "SELECT pg_relation_size('weighings'), pg_indexes_size('weighings'), count(*) FROM weighings"));
        const double rows = std::max<qint64>(1, sizes.int64(0, 2));
        state.counters["table_bytes_per_row"] = sizes.int64(0, 0) / rows;
        state.counters["index_bytes_per_row"] = sizes.int64(0, 1) / rows;
        if (!result.errorMessage.isEmpty() || result.pushedWeighings != 100000) {
            state.SkipWithError(qPrintable(QStringLiteral("push failed: ") + result.errorMessage));
        }
    }
}
BENCHMARK(BM_PushBacklogOf100000Weighings)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The floor: the server writing 100,000 rows of the same shape on its own
// (one INSERT ... SELECT, no client, no network, no conflict check).
void BM_FloorServerInsertOf100000Rows(benchmark::State &state)
{
    auto &c = central();
    if (!c.ready) {
        state.SkipWithError("private PostgreSQL not available");
        return;
    }
    sync::PgConnection connection(c.server.superuserDsn(c.database));
    connection.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS floor_weighings (LIKE weighings INCLUDING ALL)"));
    for (auto _ : state) {
        connection.exec(QStringLiteral("TRUNCATE floor_weighings"));
        QElapsedTimer timer;
        timer.start();
        connection.exec(QStringLiteral(
            "INSERT INTO floor_weighings (station_code, local_id, local_revision, weighing_code, weighing_date1, "
            "weight1, weight2, net_weight, farmer_id, farmer_name, product_id, product_name, product_price, status, "
            "custom_fields, created_at) SELECT 'BENCH', g, 1, '20230101-' || g, now(), 1500, 300, 1200, g % 2000, "
            "'Planteur ' || g, g % 50, 'Produit', 1250.5, 'completed', '{\"humidite\":7.5}', now() "
            "FROM generate_series(1, 100000) g"));
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_FloorServerInsertOf100000Rows)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// A weighing's local save, with the pending mark (triggers) and, as the
// floor, the same save on a file whose triggers were dropped.
void localSave(benchmark::State &state, bool withTriggers)
{
    QTemporaryDir dir;
    const QString directory = dir.path();
    auto database =
        std::make_shared<AppDatabase>(std::make_shared<db::DatabaseConnection>([directory] { return directory; }),
                                      std::make_shared<bench::FixedClock>());
    database->getAllUsers(); // creates the file
    if (!withTriggers) {
        database->runInDatabaseThread([](SQLite::Database &raw) {
            raw.exec("DROP TRIGGER weighings_sync_insert");
            raw.exec("DROP TRIGGER weighings_sync_update");
        });
    }
    for (auto _ : state) {
        db::WeighingsCompanion row;
        row.weight1 = 1520.0;
        row.status = QStringLiteral("in_progress");
        const auto [id, code] = database->insertWeighingWithNewCode(row);
        benchmark::DoNotOptimize(id);
    }
}
void BM_LocalSaveWithPendingMark(benchmark::State &state)
{
    localSave(state, true);
}
void BM_FloorLocalSaveWithoutMark(benchmark::State &state)
{
    localSave(state, false);
}
BENCHMARK(BM_LocalSaveWithPendingMark)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorLocalSaveWithoutMark)->Unit(benchmark::kMicrosecond);

// From a completion to its copy at the centre, with the background sender
// of the program running (2-second rounds while connected).
void BM_CompletionReachesTheCentre(benchmark::State &state)
{
    auto &c = central();
    if (!c.ready) {
        state.SkipWithError("private PostgreSQL not available");
        return;
    }
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    sync::writeNetworkSettings({c.stationDsn(), QStringLiteral("BENCH")});
    QTemporaryDir dir;
    const QString directory = dir.path();
    auto database =
        std::make_shared<AppDatabase>(std::make_shared<db::DatabaseConnection>([directory] { return directory; }),
                                      std::make_shared<bench::FixedClock>());
    sync::SyncService service(database, nullptr, std::make_shared<SystemClock>());
    service.start();
    sync::PgConnection reader(c.server.superuserDsn(c.database));
    int round = 0;
    for (auto _ : state) {
        db::WeighingsCompanion row;
        row.weight1 = 1520.0;
        row.status = QStringLiteral("in_progress");
        const auto [id, code] = database->insertWeighingWithNewCode(row);
        QThread::msleep(2500 + 300 * (round++ % 3)); // at a random point of the sender's rounds
        db::WeighingsCompanion done;
        done.id = id;
        done.weighingCode = code;
        done.weight2 = 300.0;
        done.status = QStringLiteral("completed");
        QElapsedTimer timer;
        timer.start();
        database->updateWeighing(done);
        while (reader
                   .exec(QStringLiteral("SELECT count(*) FROM weighings WHERE station_code = 'BENCH' AND "
                                        "weighing_code = $1 AND status = 'completed'"),
                         {code.toUtf8()})
                   .int64(0, 0) == 0) {
            if (timer.elapsed() > 30000) {
                state.SkipWithError("the completion did not arrive within 30 s");
                break;
            }
            QThread::msleep(20);
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    service.stop();
}
BENCHMARK(BM_CompletionReachesTheCentre)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
