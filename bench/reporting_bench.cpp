// Opening "Statistiques" (the dashboard's figures) and "Accueil" on the
// seeded file (TARVOLA_BENCH_WEIGHINGS weighings, seeded up to the
// benchmark's "now"), as an administrator (every weighing) and as one
// operator. Each opening is timed from the load request to the state
// holder's published outcome, on a real event loop. Floors, in the same run,
// on the same file through a second connection of the raw SQLite API:
//
//   *_SameSqlFloor     the very queries the program runs, with no thread,
//                      state holder or mapping around them
//   BM_ReturnToHome    "Accueil" again within a session, nothing written
//                      since: no read
//   *_FullScanFloor    the same figures as plain aggregate queries that read
//                      the whole table (NOT INDEXED), as one would write them
//                      at the sqlite3 prompt: the program should be at least
//                      twice as fast
#include "seeded_database.h"

#include "core/database/weighing_reports.h"
#include "features/company_settings/data/datasources/company_settings_local_data_source.h"
#include "features/company_settings/data/repositories/company_settings_repository.h"
#include "features/home/data/repositories/home_repository.h"
#include "features/home/presentation/state/home_cubit.h"
#include "features/statistics/data/repositories/statistics_repository.h"
#include "features/statistics/domain/statistics_computation.h"
#include "features/statistics/presentation/state/statistics_cubit.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

using namespace tarvola;
using tarvola::bench::fixture;
namespace reports = tarvola::db::reports;

namespace {

// Operator id used as the user scope when a benchmark runs with argument 1.
constexpr qint64 kOperator = 1;

// Every benchmark, floor and state holder takes its periods and day starts from this one fixed
// clock, so the floors' bounds match the program's; the static is built on the first call and
// shared afterwards.
std::shared_ptr<const Clock> clock()
{
    static auto instance = std::make_shared<bench::FixedClock>();
    return instance;
}

std::optional<qint64> scopeOf(const benchmark::State &state)
{
    // Arg(0) gives no user filter and Arg(1) gives kOperator, so each benchmark registered with
    // both arguments runs once unscoped and once scoped to that operator.
    return state.range(0) ? std::optional<qint64>(kOperator) : std::nullopt;
}

// Runs the event loop until `cubit` publishes something other than its
// loading state.
template <class CubitType, class Loading> void waitForOutcome(CubitType &cubit)
{
    QEventLoop loop;
    // The listener ends the loop at the first published state that is not the loading one, so a
    // failure ends the wait too; the caller then checks which outcome it got.
    cubit.listen(&loop, [&loop](const typename CubitType::StateType &state) {
        if (!std::holds_alternative<Loading>(state)) {
            loop.quit();
        }
    });
    // Blocks while processing the events through which the cubit delivers its result; this whole
    // wait falls inside the timed iteration.
    loop.exec();
}

void BM_OpenStatistics(benchmark::State &state)
{
    // The use case and its repository chain are built once, outside the timed loop, so an
    // iteration times only a fresh cubit's load on the shared fixture database.
    auto useCase = std::make_shared<GetStatisticsUseCase>(
        std::make_shared<StatisticsRepository>(std::make_shared<StatisticsLocalDataSource>(fixture().database)),
        clock());
    for (auto _ : state) {
        // A new cubit each iteration, so nothing read in an earlier iteration is carried over.
        StatisticsCubit cubit(useCase);
        cubit.loadStatistics(scopeOf(state));
        waitForOutcome<StatisticsCubit, StatisticsLoading>(cubit);
        // A failed load stops the run with an error instead of timing the failing path.
        if (!std::holds_alternative<StatisticsSuccess>(cubit.state())) {
            state.SkipWithError("statistics failed");
            break;
        }
        const auto &stats = std::get<StatisticsSuccess>(cubit.state()).statistics;
        // The counters keep the last iteration's figures, showing what the timed load returned for
        // this scope.
        state.counters["completed"] = stats.completedCount;
        state.counters["month"] = stats.monthCount;
    }
    state.counters["weighings"] = fixture().weighings;
}
BENCHMARK(BM_OpenStatistics)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_Statistics_SameSqlFloor(benchmark::State &state)
{
    auto &raw = bench::rawConnection();
    const auto periods = StatisticsPeriods::at(clock()->now());
    auto startOf = [](const QDate &day) { return qint64(day.startOfDay().toSecsSinceEpoch()); };
    QList<qint64> bounds;
    // Builds kStatisticsChartDays + 1 day starts, from the first chart day to the day after today;
    // with 7 chart days, offset 0 gives today - 6 and offset 7 gives today + 1, so 8 bounds
    // delimit 7 days ending with today.
    for (int offset = 0; offset <= kStatisticsChartDays; ++offset) {
        bounds << startOf(periods.today.addDays(offset + 1 - kStatisticsChartDays));
    }
    const auto userId = scopeOf(state);
    for (auto _ : state) {
        // Each result goes through DoNotOptimize so the call cannot be dropped; two status counts,
        // the period totals, the per-day totals and two top-5 rankings make up one opening here.
        benchmark::DoNotOptimize(reports::countWithStatus(raw, reports::StatusClass::inProgress, userId));
        benchmark::DoNotOptimize(reports::countWithStatus(raw, reports::StatusClass::cancelled, userId));
        benchmark::DoNotOptimize(reports::completedFigures(
            raw, userId, {startOf(periods.today), startOf(periods.weekStart), startOf(periods.monthStart)}));
        benchmark::DoNotOptimize(reports::completedBetween(raw, userId, bounds));
        benchmark::DoNotOptimize(
            reports::heaviestByName(raw, reports::NameSource::product, userId, 5, kUnspecifiedName));
        benchmark::DoNotOptimize(
            reports::heaviestByName(raw, reports::NameSource::farmer, userId, 5, kUnspecifiedName));
    }
}
BENCHMARK(BM_Statistics_SameSqlFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Steps `sql` to the end with `values` bound in order.
void runPlain(const char *sql, std::initializer_list<qint64> values)
{
    // The statement is prepared on each call, so preparation is part of every floor iteration; it
    // is finalised when it goes out of scope.
    SQLite::Statement statement(bench::rawConnection(), sql);
    // SQLite parameters are numbered from 1, so the values bind ?1, ?2 and ?3 in order.
    int index = 1;
    for (const qint64 value : values) {
        statement.bind(index++, static_cast<int64_t>(value));
    }
    // Every row is stepped and its first column read, so the grouping, ordering and joins cannot
    // be skipped.
    while (statement.executeStep()) {
        benchmark::DoNotOptimize(statement.getColumn(0).getInt64());
    }
}

void BM_Statistics_FullScanFloor(benchmark::State &state)
{
    const auto periods = StatisticsPeriods::at(clock()->now());
    auto startOf = [](const QDate &day) { return qint64(day.startOfDay().toSecsSinceEpoch()); };
    const qint64 chartStart = startOf(periods.today.addDays(1 - kStatisticsChartDays));
    for (auto _ : state) {
        // NOT INDEXED keeps SQLite from using any index on weighings, so each query reads every
        // row.
        runPlain("SELECT status, COUNT(*) FROM weighings NOT INDEXED GROUP BY status", {});
        runPlain("SELECT COUNT(*), TOTAL(net_weight), SUM(weighing_date2 >= ?1), TOTAL(CASE WHEN weighing_date2 >= ?1 "
                 "THEN net_weight END), SUM(weighing_date2 >= ?2), TOTAL(CASE WHEN weighing_date2 >= ?2 THEN "
                 "net_weight END), SUM(weighing_date2 >= ?3), TOTAL(CASE WHEN weighing_date2 >= ?3 THEN net_weight "
                 "END), AVG(CASE WHEN refraction > 0 THEN refraction END) FROM weighings NOT INDEXED WHERE status = "
                 "'completed'",
                 {startOf(periods.today), startOf(periods.weekStart), startOf(periods.monthStart)});
        // Buckets completed weighings by whole days of 86,400 seconds from chartStart; a weighing
        // 90,000 s after chartStart falls in bucket 1.
        runPlain("SELECT (weighing_date2 - ?1) / 86400, TOTAL(net_weight), COUNT(*) FROM weighings NOT INDEXED WHERE "
                 "status = 'completed' AND weighing_date2 >= ?1 GROUP BY 1",
                 {chartStart});
        runPlain("SELECT COALESCE(p.name, 'Non spécifié'), TOTAL(w.net_weight), COUNT(*) FROM weighings w NOT INDEXED "
                 "LEFT JOIN products p ON p.id = w.product_id WHERE w.status = 'completed' GROUP BY 1 ORDER BY 2 "
                 "DESC LIMIT 5",
                 {});
        runPlain("SELECT COALESCE(f.name, 'Non spécifié'), TOTAL(w.net_weight), COUNT(*) FROM weighings w NOT INDEXED "
                 "LEFT JOIN farmers f ON f.id = w.farmer_id WHERE w.status = 'completed' GROUP BY 1 ORDER BY 2 "
                 "DESC LIMIT 5",
                 {});
    }
}
// Registered without arguments: these queries have no user filter.
BENCHMARK(BM_Statistics_FullScanFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_OpenHome(benchmark::State &state)
{
    // Home needs the company settings as well as its own repository; both are built once, outside
    // the timed loop.
    auto company = std::make_shared<GetCompanySettingsUseCase>(std::make_shared<CompanySettingsRepository>(
        std::make_shared<CompanySettingsLocalDataSource>(fixture().database, clock())));
    auto home = std::make_shared<HomeRepository>(std::make_shared<HomeLocalDataSource>(fixture().database));
    for (auto _ : state) {
        // No revision function is given here, so every load reads the database.
        HomeCubit cubit(home, company, clock());
        cubit.loadHomeData(scopeOf(state));
        waitForOutcome<HomeCubit, HomeLoading>(cubit);
        if (!std::holds_alternative<HomeSuccess>(cubit.state())) {
            state.SkipWithError("home failed");
            break;
        }
        const auto &summary = std::get<HomeSuccess>(cubit.state()).summary;
        state.counters["pending"] = summary.pendingCount;
        state.counters["today"] = summary.todayCount;
    }
    state.counters["weighings"] = fixture().weighings;
}
BENCHMARK(BM_OpenHome)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Going back to "Accueil" within a session, nothing written since: the
// session's holder shows what it read (its request to the published state).
void BM_ReturnToHome(benchmark::State &state)
{
    auto company = std::make_shared<GetCompanySettingsUseCase>(std::make_shared<CompanySettingsRepository>(
        std::make_shared<CompanySettingsLocalDataSource>(fixture().database, clock())));
    auto home = std::make_shared<HomeRepository>(std::make_shared<HomeLocalDataSource>(fixture().database));
    const auto connection = fixture().database->connection();
    // The added function hands the cubit the connection's current data revision.
    HomeCubit cubit(home, company, clock(), [connection] { return connection->dataRevision(); });
    // The first open does the read outside the timed loop and waits for its outcome; the same
    // arguments are then repeated in every iteration.
    cubit.openHomeData(scopeOf(state), 1);
    waitForOutcome<HomeCubit, HomeLoading>(cubit);
    for (auto _ : state) {
        cubit.openHomeData(scopeOf(state), 1);
        // There is no wait: the state is checked right after the call, so if the cubit had started
        // another read it would show its loading state and the run would stop with an error.
        if (!std::holds_alternative<HomeSuccess>(cubit.state())) {
            state.SkipWithError("home read again");
            break;
        }
    }
    state.counters["weighings"] = fixture().weighings;
}
// Microseconds and a shorter minimum time, since an iteration here does no read.
BENCHMARK(BM_ReturnToHome)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime();

void BM_Home_SameSqlFloor(benchmark::State &state)
{
    auto &raw = bench::rawConnection();
    // Start of the fixed clock's local day, in seconds since the epoch.
    const qint64 today = clock()->now().date().startOfDay().toSecsSinceEpoch();
    const auto userId = scopeOf(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(reports::countWithStatus(raw, reports::StatusClass::inProgress, userId));
        // The upper bound of qint64's maximum leaves the interval open, taking every completed
        // weighing from the start of today on.
        benchmark::DoNotOptimize(reports::completedBetween(raw, userId, {today, std::numeric_limits<qint64>::max()}));
        benchmark::DoNotOptimize(reports::distinctProductNamesCompletedSince(raw, userId, today));
        // The five latest in-progress and the five latest completed weighings, the same limit as
        // the two LIMIT 5 queries of the full-scan floor.
        benchmark::DoNotOptimize(reports::latestWeighings(raw, reports::StatusClass::inProgress, userId, 5));
        benchmark::DoNotOptimize(reports::latestWeighings(raw, reports::StatusClass::completed, userId, 5));
    }
}
BENCHMARK(BM_Home_SameSqlFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_Home_FullScanFloor(benchmark::State &state)
{
    const qint64 today = clock()->now().date().startOfDay().toSecsSinceEpoch();
    for (auto _ : state) {
        runPlain("SELECT COUNT(*), TOTAL(net_weight) FROM weighings NOT INDEXED WHERE status = 'completed' AND "
                 "weighing_date2 >= ?",
                 {today});
        runPlain("SELECT COUNT(*) FROM weighings NOT INDEXED WHERE status = 'in_progress'", {});
        runPlain("SELECT COUNT(DISTINCT p.name) FROM weighings w NOT INDEXED JOIN products p ON p.id = w.product_id "
                 "WHERE w.status = 'completed' AND w.weighing_date2 >= ?",
                 {today});
        // w.* and both names are fetched so each row is built in full, although runPlain reads
        // only the first column.
        runPlain("SELECT w.*, f.name, p.name FROM weighings w NOT INDEXED LEFT JOIN farmers f ON f.id = w.farmer_id "
                 "LEFT JOIN products p ON p.id = w.product_id WHERE w.status = 'in_progress' ORDER BY "
                 "w.weighing_date1 DESC LIMIT 5",
                 {});
        runPlain("SELECT w.*, f.name, p.name FROM weighings w NOT INDEXED LEFT JOIN farmers f ON f.id = w.farmer_id "
                 "LEFT JOIN products p ON p.id = w.product_id WHERE w.status = 'completed' ORDER BY "
                 "w.weighing_date2 DESC LIMIT 5",
                 {});
    }
}
BENCHMARK(BM_Home_FullScanFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The state holders deliver their results through the event loop.
    QCoreApplication application(argc, argv);
    // Initialize removes the flags it recognises from argv; any argument left over is reported and
    // the program exits with 1 before anything is seeded.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    bench::fixture(); // seeded before any figure is timed
    // Runs the registered benchmarks, or those selected by the command-line filter.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
