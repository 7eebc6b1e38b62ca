// Opening "Statistiques" and "Accueil" on the seeded file of 100,000
// weighings, 2,000 farmers and 50 products, as an administrator (every
// weighing). Each opening is timed from the load request to the state
// holder's published outcome, on a real event loop, and stands beside its
// floor measured in the same run: the weighings-with-names read alone
// (BM_ReadWeighingsWithNames_Floor). The pure computations are timed on
// the records already read.
#include "seeded_database.h"

#include "features/company_settings/data/datasources/company_settings_local_data_source.h"
#include "features/company_settings/data/repositories/company_settings_repository.h"
#include "features/home/presentation/state/home_cubit.h"
#include "features/statistics/domain/statistics_computation.h"
#include "features/statistics/presentation/state/statistics_cubit.h"
#include "features/weighings/data/repositories/weighing_repository.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

using namespace tarvola;
using tarvola::bench::fixture;

namespace {

std::shared_ptr<IWeighingRepository> weighingRepository()
{
    static auto repository =
        std::make_shared<WeighingRepository>(std::make_shared<WeighingLocalDataSource>(fixture().database));
    return repository;
}

std::shared_ptr<const Clock> clock()
{
    static auto instance = std::make_shared<bench::FixedClock>();
    return instance;
}

const QList<WeighingEntity> &records()
{
    static const QList<WeighingEntity> all = *weighingRepository()->getAllWeighings(std::nullopt);
    return all;
}

// Runs the event loop until `cubit` publishes something other than its
// loading state.
template <class CubitType, class Loading> void waitForOutcome(CubitType &cubit)
{
    QEventLoop loop;
    cubit.listen(&loop, [&loop](const typename CubitType::StateType &state) {
        if (!std::holds_alternative<Loading>(state)) {
            loop.quit();
        }
    });
    loop.exec();
}

void BM_ReadWeighingsWithNames_Floor(benchmark::State &state)
{
    auto repository = weighingRepository();
    for (auto _ : state) {
        auto rows = repository->getAllWeighings(std::nullopt);
        benchmark::DoNotOptimize(rows);
        state.counters["rows"] = double(rows->size());
    }
}
BENCHMARK(BM_ReadWeighingsWithNames_Floor)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_OpenStatistics(benchmark::State &state)
{
    auto useCase = std::make_shared<GetStatisticsUseCase>(weighingRepository(), clock());
    for (auto _ : state) {
        StatisticsCubit cubit(useCase);
        cubit.loadStatistics(std::nullopt);
        waitForOutcome<StatisticsCubit, StatisticsLoading>(cubit);
        if (!std::holds_alternative<StatisticsSuccess>(cubit.state())) {
            state.SkipWithError("statistics failed");
            break;
        }
        state.counters["completed"] = std::get<StatisticsSuccess>(cubit.state()).statistics.completedCount;
    }
}
BENCHMARK(BM_OpenStatistics)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_OpenHome(benchmark::State &state)
{
    auto company = std::make_shared<GetCompanySettingsUseCase>(std::make_shared<CompanySettingsRepository>(
        std::make_shared<CompanySettingsLocalDataSource>(fixture().database, clock())));
    for (auto _ : state) {
        HomeCubit cubit(weighingRepository(), company, clock());
        cubit.loadHomeData(std::nullopt);
        waitForOutcome<HomeCubit, HomeLoading>(cubit);
        if (!std::holds_alternative<HomeSuccess>(cubit.state())) {
            state.SkipWithError("home failed");
            break;
        }
        state.counters["pending"] = double(std::get<HomeSuccess>(cubit.state()).summary.pending.size());
    }
}
BENCHMARK(BM_OpenHome)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The statistics of 100,000 records (target: under 20 ms).
void BM_ComputeStatistics(benchmark::State &state)
{
    const auto &all = records();
    const QDateTime now = clock()->now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(computeStatistics(all, now));
    }
    state.counters["records"] = double(all.size());
}
BENCHMARK(BM_ComputeStatistics)->Unit(benchmark::kMillisecond);

void BM_SummarizeHome(benchmark::State &state)
{
    const auto &all = records();
    const QDateTime now = clock()->now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(summarizeHome(all, now));
    }
    state.counters["records"] = double(all.size());
}
BENCHMARK(BM_SummarizeHome)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The state holders deliver their results through the event loop.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
