// Weighings list and export figures on 100,000 weighings held in memory
// (2,000 farmers, 50 products, every text its own allocation, as a load from
// the database gives). Each figure has a floor measured in the same run:
//
//   BM_FilterChange             a filter change through the holder and the
//                               shown tab (result line, drop-downs, model)
//   BM_FilterChange_RawFloor    the same conditions as a bare loop over plain
//                               structs, collecting the matching positions
//   BM_ScrollPage/100000        one page of the list view scrolled and
//                               painted, 200 pages spread over 100,000 rows
//   BM_ScrollPage/100           the same view over 100 rows (floor: cards
//                               are built only for visible rows)
//   BM_ExportPdf                the PDF of 10,000 rows, written to a file
//   BM_ExportPdf_RawFloor       the same texts drawn on as many pages of a
//                               QPdfWriter at fixed places, no layout
//   BM_ExportWord               the Word document of 100,000 rows, written
//   BM_ExportWord_RawFloor      the same number of bytes through QSaveFile
//
// The export figures also report memory: the peak resident size during the
// export above the resident size before it ("export_MB"), beside the
// memory of the loaded list itself ("list_MB").
#include "features/statistics/data/documents/weighings_export_pdf.h"
#include "features/statistics/data/documents/weighings_export_service.h"
#include "features/statistics/data/services/weighings_export_word.h"
#include "features/statistics/presentation/widgets/weighings_list_tab.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <fstream>
#include <numeric>
#include <string>

using namespace tarvola;

namespace {

constexpr int kWeighings = 100000;
constexpr int kPdfRows = 10000;

// Resident and peak resident sizes of this process, in bytes (Linux).
qint64 statusField(const char *name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::stoll(line.substr(key.size())) * 1024;
        }
    }
    return 0;
}
qint64 residentBytes()
{
    return statusField("VmRSS");
}
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
qint64 peakBytes()
{
    return statusField("VmHWM");
}

class FixedClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 3, 15), QTime(10, 0)); }
};

class InMemoryRepository final : public IWeighingRepository {
public:
    explicit InMemoryRepository(QList<WeighingEntity> records) : m_records(std::move(records)) {}
    Result<QList<WeighingEntity>> getAllWeighings(std::optional<qint64>) override { return m_records; }
    Result<QList<WeighingEntity>> getPendingWeighings(std::optional<qint64>) override { return {}; }
    Result<QString> generateWeighingCode() override { return QString(); }
    Result<CreatedWeighing> createWeighing(const WeighingEntity &) override { return CreatedWeighing{}; }
    Result<Unit> updateWeighing(const WeighingEntity &) override { return Unit{}; }
    Result<WeighingEntity> getWeighingById(qint64) override { return WeighingEntity{}; }
    Result<Unit> cancelWeighing(qint64, const QString &, const QDateTime &, std::optional<qint64>) override
    {
        return Unit{};
    }
    Result<std::optional<QDateTime>> recordTicketIssued(qint64, const QDateTime &) override
    {
        return std::optional<QDateTime>();
    }

private:
    QList<WeighingEntity> m_records;
};

QList<WeighingEntity> makeWeighings(int count)
{
    QList<WeighingEntity> records;
    records.reserve(count);
    const QDateTime start(QDate(2023, 1, 1), QTime(7, 0));
    for (int i = 0; i < count; ++i) {
        WeighingEntity weighing;
        weighing.id = i + 1;
        const QDateTime first = start.addSecs(qint64(i / 300) * 86400 + (i % 300) * 60);
        weighing.weighingCode = first.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-') +
                                QStringLiteral("%1").arg(i % 300 + 1, 4, 10, QLatin1Char('0'));
        weighing.weighingDate1 = first;
        weighing.weight1 = 1500.0 + i % 700;
        weighing.refraction = 5;
        weighing.movement = QStringLiteral("Entree");
        weighing.container = QStringLiteral("Sac");
        weighing.farmerId = i % 2000 + 1;
        weighing.farmerName = QStringLiteral("Planteur %1").arg(i % 2000 + 1);
        weighing.userId = i % 10 + 1;
        weighing.userName = QStringLiteral("user%1").arg(i % 10 + 1);
        weighing.productId = i % 50 + 1;
        weighing.productName = QStringLiteral("Produit %1").arg(i % 50 + 1);
        weighing.productPrice = 1250.5;
        weighing.customFields = QVariantMap{{QStringLiteral("humidite"), 7.5}};
        weighing.syncStatus = QStringLiteral("pending");
        if (i % 500 != 0) {
            weighing.status = WeighingStatus::completed;
            weighing.weighingDate2 = first.addSecs(900);
            weighing.weight2 = 300.0;
            weighing.netWeight = 1200.0 + i % 700;
            weighing.refractedWeight = *weighing.netWeight * 0.95;
        }
        records.append(std::move(weighing));
    }
    return records;
}

struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<Clock> clock = std::make_shared<FixedClock>();
    std::shared_ptr<WeighingsListCubit> cubit;
    qint64 listBytes = 0;

    Fixture()
    {
        const qint64 before = residentBytes();
        auto repository = std::make_shared<InMemoryRepository>(makeWeighings(kWeighings));
        cubit = std::make_shared<WeighingsListCubit>(repository);
        cubit->loadWeighings(std::nullopt);
        while (!std::holds_alternative<WeighingsListSuccess>(cubit->state())) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        listBytes = residentBytes() - before;
    }

    const WeighingsListSuccess &success() const { return std::get<WeighingsListSuccess>(cubit->state()); }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

// Two filters a user switches between: a farmer over a quarter, and one
// status over everything.
std::array<WeighingsFilter, 2> filters()
{
    WeighingsFilter farmerQuarter;
    farmerQuarter.startDate = QDate(2023, 4, 1);
    farmerQuarter.endDate = QDate(2023, 6, 30);
    farmerQuarter.farmerName = QStringLiteral("planteur 17");
    WeighingsFilter completed;
    completed.status = WeighingStatus::completed;
    return {farmerQuarter, completed};
}

void BM_FilterChange(benchmark::State &state)
{
    auto &f = fixture();
    WeighingsListTab tab(f.cubit, WeighingsExportService(f.clock), f.clock);
    tab.resize(1100, 700);
    tab.show();
    QCoreApplication::processEvents();
    const auto choices = filters();
    int turn = 0;
    for (auto _ : state) {
        f.cubit->applyFilter(choices[turn++ % 2]);
        benchmark::DoNotOptimize(f.success().filtered.size());
    }
    f.cubit->clearFilters();
    state.counters["rows"] = double(f.success().allWeighings().size());
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond)->UseRealTime();

struct PlainRecord {
    qint64 referenceMs;
    std::string farmerKey;
    int status;
};

void BM_FilterChange_RawFloor(benchmark::State &state)
{
    const auto &records = fixture().success().allWeighings();
    std::vector<PlainRecord> plain;
    plain.reserve(size_t(records.size()));
    for (const auto &record : records) {
        const auto date = weighingReferenceDate(record);
        plain.push_back(
            {date ? date->toMSecsSinceEpoch() : 0, record.farmerName->toLower().toStdString(), int(record.status)});
    }
    const qint64 from = QDateTime(QDate(2023, 4, 1), QTime(0, 0)).toMSecsSinceEpoch();
    const qint64 to = QDateTime(QDate(2023, 6, 30), QTime(23, 59, 59)).toMSecsSinceEpoch();
    const std::string farmer = "planteur 17";
    int turn = 0;
    for (auto _ : state) {
        std::vector<size_t> rows;
        const bool byFarmer = turn++ % 2 == 0;
        for (size_t i = 0; i < plain.size(); ++i) {
            const PlainRecord &record = plain[i];
            if (byFarmer ? (record.referenceMs >= from && record.referenceMs <= to && record.farmerKey == farmer)
                         : record.status == int(WeighingStatus::completed)) {
                rows.push_back(i);
            }
        }
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_FilterChange_RawFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollPage(benchmark::State &state)
{
    auto &f = fixture();
    auto cubit = f.cubit;
    if (state.range(0) != kWeighings) {
        cubit = std::make_shared<WeighingsListCubit>(std::make_shared<InMemoryRepository>(makeWeighings(100)));
        cubit->loadWeighings(std::nullopt);
        while (!std::holds_alternative<WeighingsListSuccess>(cubit->state())) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    }
    WeighingsListTab tab(cubit, WeighingsExportService(f.clock), f.clock);
    tab.resize(1100, 700);
    tab.show();
    QCoreApplication::processEvents();
    auto *view = tab.findChild<QListView *>(QStringLiteral("weighingsView"));
    QScrollBar *bar = view->verticalScrollBar();
    QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int page = 0;
    for (auto _ : state) {
        // 200 places spread over the whole list, in turn.
        bar->setValue(int(qint64(bar->maximum()) * (page++ % 200) / 199));
        view->viewport()->render(&image);
    }
    state.counters["rows"] = double(view->model()->rowCount());
}
BENCHMARK(BM_ScrollPage)->Arg(kWeighings)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// The largest growth of the resident size seen during one export.
void reportMemory(benchmark::State &state, qint64 growth)
{
    const double exportMegabytes = double(std::max<qint64>(0, growth)) / (1024.0 * 1024.0);
    const double listMegabytes = double(fixture().listBytes) / (1024.0 * 1024.0);
    state.counters["export_MB"] = exportMegabytes;
    state.counters["list_MB"] = listMegabytes;
}

WeighingsSelection firstRows(int count)
{
    const auto &all = fixture().success().allWeighings();
    QList<qsizetype> rows(count);
    std::iota(rows.begin(), rows.end(), 0);
    return WeighingsSelection(all, rows);
}

void BM_ExportPdf(benchmark::State &state)
{
    auto &f = fixture();
    const WeighingsSelection rows = firstRows(kPdfRows);
    WeighingsExportService service(f.clock, [&f] { return f.dir.path(); });
    qint64 growth = 0;
    for (auto _ : state) {
        const qint64 before = residentBytes();
        resetPeak();
        const auto written = service.write(WeighingsExportKind::Pdf, filters()[0], rows);
        growth = std::max(growth, peakBytes() - before);
        if (!written) {
            state.SkipWithError(written.error().message.toStdString().c_str());
        }
    }
    reportMemory(state, growth);
    state.counters["bytes"] = double(QFile(QDir(f.dir.path()).filePath("pesees_2024-03-15_10-00.pdf")).size());
}
BENCHMARK(BM_ExportPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ExportPdf_RawFloor(benchmark::State &state)
{
    const WeighingsSelection rows = firstRows(kPdfRows);
    const QString path = QDir(fixture().dir.path()).filePath("floor.pdf");
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(8);
        painter.setFont(font);
        const double unit = writer.resolution() / 72.0;
        constexpr int perPage = 28;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (i > 0 && i % perPage == 0) {
                writer.newPage();
            }
            const WeighingEntity &weighing = rows.at(i);
            const double y = (100 + (i % perPage) * 24) * unit;
            const QString texts[] = {weighing.weighingCode,
                                     exportDateText(weighing),
                                     exportNameText(weighing.farmerName),
                                     exportNameText(weighing.productName),
                                     exportWeightText(weighing),
                                     weighingStatusLabel(weighing.status)};
            for (int column = 0; column < 6; ++column) {
                painter.drawText(QPointF((10 + column * 88) * unit, y), texts[column]);
            }
        }
        painter.end();
    }
}
BENCHMARK(BM_ExportPdf_RawFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ExportWord(benchmark::State &state)
{
    auto &f = fixture();
    const WeighingsSelection &rows = f.success().filtered;
    WeighingsExportService service(f.clock, [&f] { return f.dir.path(); });
    qint64 growth = 0;
    for (auto _ : state) {
        const qint64 before = residentBytes();
        resetPeak();
        const auto written = service.write(WeighingsExportKind::Word, WeighingsFilter{}, rows);
        growth = std::max(growth, peakBytes() - before);
        if (!written) {
            state.SkipWithError(written.error().message.toStdString().c_str());
        }
    }
    reportMemory(state, growth);
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_ExportWord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ExportWord_RawFloor(benchmark::State &state)
{
    auto &f = fixture();
    QFile written(QDir(f.dir.path()).filePath("pesees_2024-03-15_10-00.doc"));
    if (!written.exists()) {
        WeighingsExportService(f.clock, [&f] {
            return f.dir.path();
        }).write(WeighingsExportKind::Word, WeighingsFilter{}, f.success().filtered);
    }
    written.open(QIODevice::ReadOnly);
    const QByteArray bytes = written.readAll();
    for (auto _ : state) {
        QSaveFile file(QDir(f.dir.path()).filePath("floor.doc"));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.commit();
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_ExportWord_RawFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
