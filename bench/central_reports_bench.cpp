// The head office's reports over a large central table, on a private
// PostgreSQL started here (as the tests do): 1,000,000 weighings of 20
// stations over a year, read as the head office's screens read them, each
// beside its floor, the bare statement of the same rows on the same
// connection: the list's first page with its result line, a page deep in
// the list, one station's list filtered by a farmer, the dashboard's
// figures, the home summary; and what the running totals cost a push.
#include "features/head_office/data/central_reports.h"
#include "features/sync/data/pg_connection.h"
#include "support/postgres/private_postgres.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>

using namespace tarvola;
using head_office::CentralReports;

namespace {

constexpr int kRows = 1000000;
constexpr int kStations = 20;
constexpr int kPageSize = 200;

struct Central {
    testing::PrivatePostgres server;
    QString database = QStringLiteral("central");
    std::unique_ptr<sync::PgConnection> connection;
    QDateTime now = QDateTime(QDate(2024, 12, 31), QTime(18, 0));
    Central()
    {
        if (!server.isRunning()) {
            return;
        }
        server.createDatabase(database);
        // The rows go in before the running totals exist (version 5), as in
        // a head office that upgrades: the upgrade fills them from the rows
        // in one pass, where a million rows in one transaction through the
        // row triggers would update the same few totals rows a million times.
        if (!runCentral({QStringLiteral("--up-to"), QStringLiteral("4")})) {
            return;
        }
        connection = std::make_unique<sync::PgConnection>(server.superuserDsn(database));
        connection->exec(QStringLiteral("INSERT INTO stations (code, role_name) SELECT 'S' || lpad(s::text, 2, '0'), "
                                        "'tarvola_st_s' || lpad(s::text, 2, '0') FROM generate_series(1, $1) s"),
                         {QByteArray::number(kStations)});
        // A year of deliveries, the day's last ones still in progress, some
        // voided; six farmers' names and four products' per station.
        connection->exec(
            QStringLiteral(
                "INSERT INTO weighings (station_code, local_id, local_revision, weighing_code, weighing_date1, "
                "weight1, weighing_date2, weight2, net_weight, refraction, farmer_name, product_name, "
                "product_price, status) "
                "SELECT 'S' || lpad((1 + g % $2)::text, 2, '0'), g, 1, 'C-' || g, d, 2000, "
                "CASE WHEN g % 50 = 0 THEN NULL ELSE d + interval '20 minutes' END, 600, "
                "CASE WHEN g % 50 = 0 THEN NULL ELSE 1400 END, (g % 5)::float8, "
                "(ARRAY['Kouassi','Traoré','Yao','Diallo','Bamba','Koné'])[1 + g % 6] || ' ' || (g % 97), "
                "(ARRAY['Cacao','Café','Hévéa','Anacarde'])[1 + g % 4], 1500, "
                "CASE WHEN g % 50 = 0 THEN 'in_progress' WHEN g % 31 = 0 THEN 'cancelled' ELSE 'completed' END "
                "FROM (SELECT g, timestamptz '2024-01-01 06:00' + (g * interval '31 seconds') AS d "
                "FROM generate_series(1, $1) g) AS rows"),
            {QByteArray::number(kRows), QByteArray::number(kStations)});
        QElapsedTimer upgrade;
        upgrade.start();
        if (!runCentral({})) {
            connection.reset();
            return;
        }
        std::fprintf(stderr, "upgrade to the running totals over %d rows: %lld ms\n", kRows,
                     static_cast<long long>(upgrade.elapsed()));
        connection->execScript(QStringLiteral("VACUUM ANALYZE"));
    }
    bool runCentral(const QStringList &extra)
    {
        QProcess central;
        central.start(QStringLiteral(TARVOLA_CENTRAL),
                      QStringList{QStringLiteral("--dsn"), server.superuserDsn(database), QStringLiteral("init")} +
                          extra);
        central.waitForFinished(600000);
        return central.exitStatus() == QProcess::NormalExit && central.exitCode() == 0;
    }
};

Central &central()
{
    static Central instance;
    return instance;
}

bool ready(benchmark::State &state)
{
    if (!central().connection) {
        state.SkipWithError("private PostgreSQL not available");
        return false;
    }
    return true;
}

void BM_HeadOfficeListFirstPageWithTotals(benchmark::State &state)
{
    if (!ready(state)) {
        return;
    }
    CentralReports reports(*central().connection);
    const WeighingsListNames names = reports.names(std::nullopt);
    for (auto _ : state) {
        benchmark::DoNotOptimize(reports.open(WeighingsFilter{}, kPageSize, names));
    }
}
BENCHMARK(BM_HeadOfficeListFirstPageWithTotals)->Unit(benchmark::kMillisecond);

void BM_FloorListFirstPageWithTotals(benchmark::State &state)
{
    if (!ready(state)) {
        return;
    }
    auto &connection = *central().connection;
    for (auto _ : state) {
        benchmark::DoNotOptimize(connection.exec(QStringLiteral("SELECT count(*), sum(net_weight) FROM weighings")));
        benchmark::DoNotOptimize(connection.exec(
            QStringLiteral("SELECT * FROM weighings w ORDER BY coalesce(w.weighing_date2, w.weighing_date1) DESC "
                           "NULLS LAST, w.id LIMIT $1"),
            {QByteArray::number(kPageSize)}));
    }
}
BENCHMARK(BM_FloorListFirstPageWithTotals)->Unit(benchmark::kMillisecond);

// A page 100,000 rows into the list (the cursor of the row before it).
void BM_HeadOfficeListPageDeep(benchmark::State &state)
{
    if (!ready(state)) {
        return;
    }
    auto &connection = *central().connection;
    const sync::PgResult before = connection.exec(
        QStringLiteral("SELECT floor(extract(epoch FROM coalesce(weighing_date2, weighing_date1)))::bigint, id FROM "
                       "weighings w ORDER BY coalesce(w.weighing_date2, w.weighing_date1) DESC NULLS LAST, w.id "
                       "OFFSET 100000 LIMIT 1"));
    const WeighingsListCursor cursor{before.int64(0, 0), before.int64(0, 1)};
    CentralReports reports(connection);
    for (auto _ : state) {
        benchmark::DoNotOptimize(reports.page(WeighingsFilter{}, cursor, kPageSize, WeighingsListNames{}));
    }
}
BENCHMARK(BM_HeadOfficeListPageDeep)->Unit(benchmark::kMillisecond);

void BM_HeadOfficeOneStationByFarmer(benchmark::State &state)
{
    if (!ready(state)) {
        return;
    }
    CentralReports reports(*central().connection);
    const WeighingsListNames names = reports.names(std::nullopt);
    WeighingsFilter filter;
    filter.stationCode = QStringLiteral("S07");
    filter.farmerName = QStringLiteral("yao 12");
    for (auto _ : state) {
        benchmark::DoNotOptimize(reports.open(filter, kPageSize, names));
    }
}
BENCHMARK(BM_HeadOfficeOneStationByFarmer)->Unit(benchmark::kMillisecond);

void BM_HeadOfficeStatistics(benchmark::State &state)
{
    if (!ready(state)) {
        return;
    }
    CentralReports reports(*central().connection);
    const std::optional<QString> station =
        state.range(0) ? std::optional<QString>(QStringLiteral("S07")) : std::nullopt;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reports.statistics(station, central().now));
    }
}
BENCHMARK(BM_HeadOfficeStatistics)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FloorStatisticsOnePass(benchmark::State &state)
{
    if (!ready(state)) {
        return;
    }
    auto &connection = *central().connection;
    for (auto _ : state) {
        benchmark::DoNotOptimize(connection.exec(QStringLiteral(
            "SELECT status, count(*), sum(net_weight), sum(refraction) FROM weighings GROUP BY status")));
    }
}
BENCHMARK(BM_FloorStatisticsOnePass)->Unit(benchmark::kMillisecond);

void BM_HeadOfficeHome(benchmark::State &state)
{
    if (!ready(state)) {
        return;
    }
    CentralReports reports(*central().connection);
    for (auto _ : state) {
        benchmark::DoNotOptimize(reports.homeSummary(std::nullopt, central().now));
    }
}
BENCHMARK(BM_HeadOfficeHome)->Unit(benchmark::kMillisecond);

// A station's push of 500 new weighings in one transaction (rolled back
// after), with the running totals kept by the triggers; its floor, the same
// rows with the triggers off (session_replication_role = replica).
void BM_HeadOfficePushBatch(benchmark::State &state)
{
    if (!ready(state)) {
        return;
    }
    auto &connection = *central().connection;
    const QString insert = QStringLiteral(
        "INSERT INTO weighings (station_code, local_id, local_revision, weighing_code, weighing_date1, weight1, "
        "weighing_date2, weight2, net_weight, refraction, farmer_name, product_name, status) "
        "SELECT 'S07', 10000000 + g, 1, 'P-' || g, now(), 2000, now(), 600, 1400, (g % 3)::float8, "
        "'Yao ' || (g % 97), (ARRAY['Cacao','Café','Hévéa','Anacarde'])[1 + g % 4], "
        "CASE WHEN g % 10 = 0 THEN 'in_progress' ELSE 'completed' END FROM generate_series(1, 500) g");
    const bool withoutTriggers = state.range(0) == 0;
    for (auto _ : state) {
        connection.execScript(QStringLiteral("BEGIN"));
        if (withoutTriggers) {
            connection.execScript(QStringLiteral("SET LOCAL session_replication_role = replica"));
        }
        connection.exec(insert);
        connection.execScript(QStringLiteral("ROLLBACK"));
    }
}
BENCHMARK(BM_HeadOfficePushBatch)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
