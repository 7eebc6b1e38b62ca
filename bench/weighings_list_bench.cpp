// The weighings list on the seeded file (TARVOLA_BENCH_WEIGHINGS weighings,
// see seeded_database.h), read from the real file as the screen reads it.
// Each figure is timed from the request to the holder's published state,
// on a real event loop, beside its floor measured in the same run on the
// same file: the same SQL through a second connection of the raw SQLite
// API, with no thread, holder, mapping or widget around it.
//
//   BM_OpenList                 "Liste des pesées" opened: the drop-downs'
//                               names, the scope's count, the totals and
//                               the first page
//   BM_FilterChange/<n>         filter n applied (see filters()): totals
//                               and first page
//   BM_FilterChange_SameSqlFloor/<n>
//   BM_NextPage                 the next 200 rows as the view scrolls
//   BM_NextPage_SameSqlFloor
//   BM_ScrollToEnd/<rows>       the shown tab scrolled page after page to
//                               row <rows>: the longest time the window was
//                               held by one step ("longest_ms")
//   BM_ExportWord / BM_ExportPdf   one month of weighings exported (written
//                               as they are read, page by page)
//   BM_ExportAllWord / BM_ExportAllCsv   every weighing of the file exported:
//                               "rss_growth_MB" stays flat whatever the size
//
// Memory: "rss_MB" is the resident size of the process after the step.
#include "seeded_database.h"

#include "core/database/weighing_reports.h"
#include "features/statistics/data/documents/weighings_export_service.h"
#include "features/statistics/data/repositories/weighings_list_repository.h"
#include "features/statistics/presentation/widgets/weighings_list_tab.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListView>
#include <QScrollBar>

#include <SQLiteCpp/Database.h>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

using namespace tarvola;
using tarvola::bench::fixture;
namespace reports = tarvola::db::reports;

namespace {

double statusMegabytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = field;
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return double(std::stoll(line.substr(prefix.size()))) / 1024.0;
        }
    }
    return 0;
}

double residentMegabytes()
{
    return statusMegabytes("VmRSS:");
}

// The highest resident size the process has had so far.
double peakMegabytes()
{
    return statusMegabytes("VmHWM:");
}

std::shared_ptr<Clock> clock()
{
    static auto instance = std::make_shared<bench::FixedClock>();
    return instance;
}

std::shared_ptr<IWeighingsListRepository> repository()
{
    static auto instance =
        std::make_shared<WeighingsListRepository>(std::make_shared<WeighingsListLocalDataSource>(fixture().database));
    return instance;
}

// The filters a user switches between: a farmer over the last quarter, one
// status over everything, one product this month, none, and the last three
// years (a long span of dates, about 330,000 weighings at 1M).
std::vector<WeighingsFilter> filters()
{
    const QDate today = bench::benchNow().date();
    WeighingsFilter farmerQuarter;
    farmerQuarter.startDate = today.addMonths(-3);
    farmerQuarter.endDate = today;
    farmerQuarter.farmerName = QStringLiteral("planteur 17");
    WeighingsFilter completed;
    completed.status = WeighingStatus::completed;
    WeighingsFilter productMonth;
    productMonth.startDate = QDate(today.year(), today.month(), 1);
    productMonth.productName = QStringLiteral("PRODUIT 7");
    WeighingsFilter threeYears;
    threeYears.startDate = today.addYears(-3);
    return {farmerQuarter, completed, productMonth, WeighingsFilter{}, threeYears};
}

reports::ListQuery queryOf(const WeighingsFilter &filter)
{
    reports::ListQuery query;
    if (filter.startDate) {
        query.referenceFrom = QDateTime(*filter.startDate, QTime(0, 0)).toSecsSinceEpoch();
    }
    if (filter.endDate) {
        query.referenceTo = QDateTime(*filter.endDate, QTime(23, 59, 59)).toSecsSinceEpoch();
    }
    if (filter.farmerName) {
        query.farmerKey = filter.farmerName->toLower();
    }
    if (filter.productName) {
        query.productKey = filter.productName->toLower();
    }
    if (filter.status) {
        query.status = reports::StatusClass::completed;
    }
    return query;
}

// Runs the event loop until `cubit` publishes a state other than loading.
void waitForPublication(WeighingsListCubit &cubit, const std::function<void()> &request)
{
    QEventLoop loop;
    const int handle = cubit.listen([&loop](const WeighingsListState &state) {
        if (!std::holds_alternative<WeighingsListLoading>(state)) {
            loop.quit();
        }
    });
    request();
    loop.exec();
    cubit.unlisten(handle);
}

const WeighingsListSuccess &successOf(const WeighingsListCubit &cubit)
{
    return std::get<WeighingsListSuccess>(cubit.state());
}

void BM_OpenList(benchmark::State &state)
{
    for (auto _ : state) {
        WeighingsListCubit cubit(repository());
        waitForPublication(cubit, [&] { cubit.loadWeighings(std::nullopt); });
        if (!std::holds_alternative<WeighingsListSuccess>(cubit.state())) {
            state.SkipWithError("list failed");
            break;
        }
        state.counters["rows"] = double(successOf(cubit).totals.total);
    }
    state.counters["rss_MB"] = residentMegabytes();
}
BENCHMARK(BM_OpenList)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_FilterChange(benchmark::State &state)
{
    WeighingsListCubit cubit(repository());
    waitForPublication(cubit, [&] { cubit.loadWeighings(std::nullopt); });
    const WeighingsFilter filter = filters().at(state.range(0));
    for (auto _ : state) {
        waitForPublication(cubit, [&] { cubit.applyFilter(filter); });
        state.counters["rows"] = double(successOf(cubit).totals.total);
    }
}
BENCHMARK(BM_FilterChange)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

void BM_FilterChange_SameSqlFloor(benchmark::State &state)
{
    const reports::ListQuery query = queryOf(filters().at(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(reports::listTotals(bench::rawConnection(), query));
        benchmark::DoNotOptimize(
            reports::listPage(bench::rawConnection(), query, std::nullopt, WeighingsListRows::kPageSize));
    }
}
BENCHMARK(BM_FilterChange_SameSqlFloor)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// Pages in turn from the start, starting over after 50 pages.
void BM_NextPage(benchmark::State &state)
{
    WeighingsListCubit cubit(repository());
    waitForPublication(cubit, [&] { cubit.loadWeighings(std::nullopt); });
    auto rows = successOf(cubit).rows;
    for (auto _ : state) {
        if (rows->size() >= 50 * WeighingsListRows::kPageSize) {
            state.PauseTiming();
            waitForPublication(cubit, [&] { cubit.applyFilter(WeighingsFilter{}); });
            rows = successOf(cubit).rows;
            state.ResumeTiming();
        }
        QEventLoop loop;
        QObject::connect(rows.get(), &WeighingsListRows::rowsAppended, &loop, &QEventLoop::quit);
        rows->fetchMore();
        loop.exec();
    }
}
BENCHMARK(BM_NextPage)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

void BM_NextPage_SameSqlFloor(benchmark::State &state)
{
    std::optional<reports::ListCursor> cursor;
    int pages = 0;
    for (auto _ : state) {
        if (++pages > 50) {
            cursor.reset();
            pages = 1;
        }
        const auto rows = reports::listPage(bench::rawConnection(), {}, cursor, WeighingsListRows::kPageSize);
        cursor = reports::cursorAfter(rows.back());
    }
}
BENCHMARK(BM_NextPage_SameSqlFloor)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// The shown tab scrolled to its end page after page (the scroll bar
// dragged to the bottom again each time more rows arrived), up to
// state.range(0) rows; the longest time one step held the window.
void BM_ScrollToEnd(benchmark::State &state)
{
    const int wanted = int(state.range(0));
    double longest = 0;
    for (auto _ : state) {
        auto cubit = std::make_shared<WeighingsListCubit>(repository());
        WeighingsListTab tab(cubit, WeighingsExportService(clock()), clock());
        tab.resize(1100, 700);
        tab.show();
        waitForPublication(*cubit, [&] { cubit->loadWeighings(std::nullopt); });
        auto *view = tab.findChild<QListView *>(QStringLiteral("weighingsView"));
        QScrollBar *bar = view->verticalScrollBar();
        QElapsedTimer step;
        while (view->model()->rowCount() < wanted && view->model()->canFetchMore(QModelIndex())) {
            step.start();
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
            longest = std::max(longest, double(step.nsecsElapsed()) / 1e6);
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        state.counters["rows"] = view->model()->rowCount();
    }
    state.counters["longest_ms"] = longest;
    state.counters["rss_MB"] = residentMegabytes();
}
BENCHMARK(BM_ScrollToEnd)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void exportRows(benchmark::State &state, WeighingsExportKind kind, const WeighingsFilter &filter)
{
    QTemporaryDir out;
    WeighingsExportService service(
        clock(), [&out] { return out.path(); }, [](const QString &) { return true; });
    const WeighingsFilter month = filter;
    const double before = residentMegabytes();
    const double peakBefore = peakMegabytes();
    double growth = 0;
    for (auto _ : state) {
        QObject context;
        QEventLoop loop;
        auto walk = [month](const WeighingsExportRows::OnPage &onPage) {
            return forEachWeighingsPage(*repository(), month, std::nullopt, 1000, onPage);
        };
        bool ok = false;
        const auto count = repository()->open(month, std::nullopt, 1);
        service.exportRows(kind, &context, month, WeighingsExportRows(walk, count ? count->totals.total : 0),
                           [&](const Result<QString> &written, bool) {
                               ok = written.has_value();
                               loop.quit();
                           });
        loop.exec();
        growth = std::max(growth, residentMegabytes() - before);
        if (!ok) {
            state.SkipWithError("export failed");
        }
    }
    state.counters["rss_growth_MB"] = growth;
    // How far the export raised the process's peak (0 when it stayed below
    // the peak the seeding left).
    state.counters["peak_growth_MB"] = std::max(0.0, peakMegabytes() - peakBefore);
}

void exportMonth(benchmark::State &state, WeighingsExportKind kind)
{
    WeighingsFilter month;
    month.startDate = bench::benchNow().date().addDays(-30);
    exportRows(state, kind, month);
}

void BM_ExportWord(benchmark::State &state)
{
    exportMonth(state, WeighingsExportKind::Word);
}
BENCHMARK(BM_ExportWord)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ExportPdf(benchmark::State &state)
{
    exportMonth(state, WeighingsExportKind::Pdf);
}
BENCHMARK(BM_ExportPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ExportAllWord(benchmark::State &state)
{
    exportRows(state, WeighingsExportKind::Word, WeighingsFilter{});
}
BENCHMARK(BM_ExportAllWord)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ExportAllCsv(benchmark::State &state)
{
    exportRows(state, WeighingsExportKind::Csv, WeighingsFilter{});
}
BENCHMARK(BM_ExportAllCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::fixture(); // seeded before any figure is timed
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
