// The farmers catalogue at 20,000 farmers, as the "Clients" screen shows it:
// the real screen over the real data source on a database file.
//
//   BM_FarmersFirstScreenful      from the screen's creation to its first
//                                 screenful of rows painted (the list read
//                                 off the interface thread, the model
//                                 filled, the rows on view given their
//                                 buttons); reports the resident memory the
//                                 screen added ("screen_MB")
//   BM_FarmersFirstScreenful_RawFloor   the same 20,000 rows read through the
//                                 raw SQLite API on the same file
//   BM_FarmersSearchKeystroke     one keystroke in the search box over the
//                                 20,000 rows (name or phone)
#include "core/database/app_database.h"
#include "features/clients/presentation/screens/clients_screen.h"
#include "features/farmers/data/datasources/farmer_local_data_source.h"
#include "features/farmers/data/repositories/farmer_repository.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

using namespace tarvola;

namespace {

// The seeding loop writes this many farmers and waitForFirstScreenful waits for exactly this many
// model rows, so the two always agree.
constexpr int kFarmers = 20000;

// Reads the VmRSS line of /proc/self/status, given in kB. For example, "VmRSS:   123456 kB" gives
// substr(6) "   123456 kB"; stoll skips the blanks and stops at the space, so the result is 123456
// * 1024 = 126418944 bytes. Where the file is missing it returns 0, so screen_MB reports 0.
qint64 residentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stoll(line.substr(6)) * 1024;
        }
    }
    return 0;
}

// A fixed instant, so every date the data source stamps is the same from run to run.
class FixedClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 3, 15), QTime(10, 0)); }
};

// dir is declared first, so it exists before the database is built in it and is removed only after
// the database and repository are destroyed.
struct Catalogue {
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<IFarmerRepository> farmers;
    std::string path;

    Catalogue()
    {
        const QString directory = dir.path();
        auto clock = std::make_shared<FixedClock>();
        database = std::make_shared<AppDatabase>(
            std::make_shared<db::DatabaseConnection>([directory] { return directory; }), clock);
        farmers = std::make_shared<FarmerRepository>(std::make_shared<FarmerLocalDataSource>(database, clock));
        // The raw floor opens this path, so it must name the file the connection creates in
        // directory.
        path = QDir(directory).filePath("tarvola.db").toStdString();
        // All 20,000 inserts run on the database thread in one transaction, so they commit once;
        // the prepared statement is rebound and reset for each row. For i = 5 the row is
        // "Producteur 5 Kouamé", "0710000005", "Village 5" (addresses cycle over 300 villages).
        database->runInDatabaseThread([](SQLite::Database &raw) {
            SQLite::Transaction transaction(raw);
            SQLite::Statement insert(raw, "INSERT INTO farmers (name, phone, address) VALUES (?, ?, ?)");
            for (int i = 0; i < kFarmers; ++i) {
                insert.bind(1, "Producteur " + std::to_string(i) + " Kouamé");
                insert.bind(2, "07" + std::to_string(10000000 + i));
                insert.bind(3, "Village " + std::to_string(i % 300));
                insert.exec();
                insert.reset();
            }
            transaction.commit();
        });
    }

    // Each call builds a fresh screen whose four cubits share the one repository. The fixed
    // 1024x600 size sets how many rows are on view and so get buttons.
    std::unique_ptr<ClientsScreen> screen() const
    {
        auto screen = std::make_unique<ClientsScreen>(
            std::make_shared<GetFarmersCubit>(std::make_shared<GetFarmersUseCase>(farmers)),
            std::make_shared<CreateFarmerCubit>(std::make_shared<CreateFarmerUseCase>(farmers)),
            std::make_shared<UpdateFarmerCubit>(std::make_shared<UpdateFarmerUseCase>(farmers)),
            std::make_shared<DeleteFarmerCubit>(std::make_shared<DeleteFarmerUseCase>(farmers)));
        screen->resize(1024, 600);
        return screen;
    }
};

// Built on first use, inside the first benchmark's setup before its timed loop, and after main has
// created the QApplication.
Catalogue &catalogue()
{
    static Catalogue instance;
    return instance;
}

// Waits (spinning the event loop) until the table shows its rows with their
// buttons, then paints the screen once.
bool waitForFirstScreenful(QWidget *screen)
{
    QElapsedTimer waited;
    waited.start();
    // The loop polls for up to 60 s, handling events for about 5 ms per turn. The screen counts as
    // done when the table found by object name is visible, holds every farmer, and has a widget in
    // the last column of its first row. grab() then forces one paint.
    while (waited.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        auto *table = screen->findChild<QTableView *>(QStringLiteral("catalogueTable"));
        if (table && table->isVisible() && table->model()->rowCount() == kFarmers &&
            table->indexWidget(table->model()->index(0, table->model()->columnCount() - 1))) {
            screen->grab();
            return true;
        }
    }
    return false;
}

void BM_FarmersFirstScreenful(benchmark::State &state)
{
    Catalogue &data = catalogue();
    double screenBytes = 0;
    for (auto _ : state) {
        const qint64 before = residentBytes();
        auto screen = data.screen();
        screen->show();
        if (!waitForFirstScreenful(screen.get())) {
            state.SkipWithError("the rows never showed");
            return;
        }
        // Keeps the largest growth over the iterations; teardown runs with the timer paused.
        screenBytes = std::max(screenBytes, double(residentBytes() - before));
        state.PauseTiming();
        screen.reset();
        // Flushes the objects queued by deleteLater, so the next iteration's baseline does not
        // include them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["screen_MB"] = screenBytes / (1024.0 * 1024.0);
    state.counters["farmers"] = kFarmers;
}
BENCHMARK(BM_FarmersFirstScreenful)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FarmersFirstScreenful_RawFloor(benchmark::State &state)
{
    Catalogue &data = catalogue();
    for (auto _ : state) {
        // Opens a new read-only connection each iteration and sums the name lengths, so the read
        // cannot be optimised away.
        SQLite::Database raw(data.path, SQLite::OPEN_READONLY);
        SQLite::Statement select(raw, "SELECT id, name, phone, address FROM farmers");
        qint64 total = 0;
        while (select.executeStep()) {
            total += select.getColumn(1).getString().size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_FarmersFirstScreenful_RawFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FarmersSearchKeystroke(benchmark::State &state)
{
    Catalogue &data = catalogue();
    auto screen = data.screen();
    screen->show();
    if (!waitForFirstScreenful(screen.get())) {
        state.SkipWithError("the rows never showed");
        return;
    }
    // The object name must match the one the screen gives its search box.
    auto *search = screen->findChild<QLineEdit *>(QStringLiteral("catalogueSearchEdit"));
    int round = 0;
    for (auto _ : state) {
        // Alternately a name and a phone, then back to everything.
        search->setText(round++ % 2 ? QStringLiteral("0710001") : QStringLiteral("19 kouame"));
        QCoreApplication::processEvents();
        state.PauseTiming();
        search->clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FarmersSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is built, so widgets render without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
