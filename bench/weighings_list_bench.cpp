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
//   BM_ScrollToEnd              the shown tab sent to its end and back by
//                               the keyboard, then its scroll bar dragged
//                               from top to bottom: the longest time the
//                               window was held by one step ("longest_ms")
//   BM_StatisticsAndListOpen    the dashboard and the list tab open, the
//                               list at its end: the resident size
//   BM_ExportWord / BM_ExportPdf   one month of weighings exported (written
//                               as they are read, page by page)
//   BM_ExportAllWord / BM_ExportAllCsv / BM_ExportAllPdf   every weighing of
//                               the file exported:
//                               "rss_growth_MB" stays flat whatever the size
//
// Memory: "rss_MB" is the resident size of the process after the step.
#include "seeded_database.h"

#include "core/database/weighing_reports.h"
#include "features/statistics/data/datasources/statistics_local_data_source.h"
#include "features/statistics/data/documents/weighings_export_service.h"
#include "features/statistics/data/repositories/statistics_repository.h"
#include "features/statistics/data/repositories/weighings_list_repository.h"
#include "features/statistics/presentation/state/statistics_cubit.h"
#include "features/statistics/presentation/widgets/dashboard_tab.h"
#include "features/statistics/presentation/widgets/weighings_list_model.h"
#include "features/statistics/presentation/widgets/weighings_list_tab.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QListView>
#include <QScrollBar>
#include <QVBoxLayout>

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
        QObject::connect(rows.get(), &WeighingsListRows::rowsArrived, &loop, &QEventLoop::quit);
        const qsizetype next = rows->heldPages() * WeighingsListRows::kPageSize; // read in turn from the first
        rows->want(next);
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

// Whether every row in view has been read.
bool rowsInViewRead(QListView *view)
{
    auto *model = static_cast<WeighingsListModel *>(view->model());
    const int top = view->indexAt(QPoint(20, 2)).row();
    int bottom = view->indexAt(QPoint(20, view->viewport()->height() - 3)).row();
    if (bottom < 0) {
        bottom = model->rowCount() - 1;
    }
    for (int row = std::max(top, 0); row <= bottom; ++row) {
        if (!model->rows()->find(row)) {
            return false;
        }
    }
    return true;
}

// Runs the window until the rows in view have arrived; `longest` keeps the
// longest time one turn of the event loop held it.
void settle(QListView *view, double &longest)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
        QElapsedTimer step;
        step.start();
        QCoreApplication::processEvents();
        longest = std::max(longest, double(step.nsecsElapsed()) / 1e6);
        if (rowsInViewRead(view)) {
            return;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

void pressKey(QWidget *widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

// The shown tab over every weighing: the End key, Home, then the scroll bar
// dragged from the top to the bottom in 50 moves, each followed by the rows
// in view arriving. "longest_ms": the longest the window was held by one
// step (the key or the move, then each turn of the event loop until the
// rows are there); "rss_MB" after, with "held_pages" the pages then kept.
void BM_ScrollToEnd(benchmark::State &state)
{
    double longest = 0;
    double opening = 0; // the first rows shown, the view laid out over the count
    double keys = 0;    // End, Home, End
    double drags = 0;   // the scroll bar's moves
    for (auto _ : state) {
        auto cubit = std::make_shared<WeighingsListCubit>(repository());
        WeighingsListTab tab(cubit, WeighingsExportService(clock()), clock());
        tab.resize(1100, 700);
        tab.show();
        waitForPublication(*cubit, [&] { cubit->loadWeighings(std::nullopt); });
        auto *view = tab.findChild<QListView *>(QStringLiteral("weighingsView"));
        QScrollBar *bar = view->verticalScrollBar();
        settle(view, opening);
        view->setFocus();
        QElapsedTimer step;
        for (const Qt::Key key : {Qt::Key_End, Qt::Key_Home, Qt::Key_End}) {
            step.start();
            pressKey(view, key);
            keys = std::max(keys, double(step.nsecsElapsed()) / 1e6);
            settle(view, keys);
        }
        constexpr int kMoves = 50;
        for (int move = 0; move <= kMoves; ++move) {
            step.start();
            bar->setValue(int(qint64(bar->maximum()) * move / kMoves));
            drags = std::max(drags, double(step.nsecsElapsed()) / 1e6);
            settle(view, drags);
        }
        longest = std::max({opening, keys, drags});
        auto *model = static_cast<WeighingsListModel *>(view->model());
        state.counters["rows"] = model->rowCount();
        state.counters["held_pages"] = double(model->rows()->heldPages());
    }
    state.counters["longest_ms"] = longest;
    state.counters["opening_ms"] = opening;
    state.counters["keys_ms"] = keys;
    state.counters["drags_ms"] = drags;
    state.counters["rss_MB"] = residentMegabytes();
}
BENCHMARK(BM_ScrollToEnd)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// "Statistiques" as a manager leaves it open: the dashboard of every
// weighing beside the list tab scrolled to its end. "rss_MB": the resident
// size of the whole process then (the seeded file's connection included).
void BM_StatisticsAndListOpen(benchmark::State &state)
{
    auto useCase = std::make_shared<GetStatisticsUseCase>(
        std::make_shared<StatisticsRepository>(std::make_shared<StatisticsLocalDataSource>(fixture().database)),
        clock());
    double longest = 0;
    for (auto _ : state) {
        auto statistics = std::make_shared<StatisticsCubit>(useCase);
        auto cubit = std::make_shared<WeighingsListCubit>(repository());
        QWidget screen;
        auto *layout = new QVBoxLayout(&screen);
        layout->addWidget(new DashboardTab(statistics, {}, &screen));
        auto *tab = new WeighingsListTab(cubit, WeighingsExportService(clock()), clock(), &screen);
        layout->addWidget(tab);
        screen.resize(1280, 1600);
        screen.show();
        QEventLoop loop;
        statistics->listen(&loop, [&loop](const StatisticsState &published) {
            if (!std::holds_alternative<StatisticsLoading>(published)) {
                loop.quit();
            }
        });
        statistics->loadStatistics(std::nullopt);
        loop.exec();
        waitForPublication(*cubit, [&] { cubit->loadWeighings(std::nullopt); });
        auto *view = tab->findChild<QListView *>(QStringLiteral("weighingsView"));
        view->setFocus();
        pressKey(view, Qt::Key_End);
        settle(view, longest);
        QCoreApplication::processEvents();
        state.counters["rss_MB"] = residentMegabytes();
        statistics->close();
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_StatisticsAndListOpen)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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

void BM_ExportAllPdf(benchmark::State &state)
{
    exportRows(state, WeighingsExportKind::Pdf, WeighingsFilter{});
}
BENCHMARK(BM_ExportAllPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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
