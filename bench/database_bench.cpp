// Database figures on a seeded file of 100,000 weighings, 2,000 farmers,
// 50 products and 10 users. Each AppDatabase figure has a floor beside it:
// the same SQL through the raw SQLite C API on the same file, in the same
// run. Compare "<name>" with "<name>_RawFloor". BM_SaveWeighing_Statements:
// what the running totals of the weighings add to a save.
#include "core/database/app_database.h"
#include "features/weighings/data/datasources/weighing_local_data_source.h"
#include "seeded_database.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <SQLiteCpp/Database.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace tarvola;
using tarvola::bench::fixture;

namespace {

// The raw floor reads every column of every row into plain C++ values, as a
// hand-written loop over the C API would.
struct RawWeighing {
    int64_t id;
    std::string remoteId, code;
    int64_t date1, date2;
    double weight1, weight2, net, refraction, refracted;
    std::string movement, origin, representative, transporter, container, plate, reference;
    int64_t farmerId, userId, productId;
    double price;
    std::string status, cancellation, customFields, syncStatus;
    int64_t createdAt, updatedAt;
};

std::string text(sqlite3_stmt *statement, int column)
{
    const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return value ? std::string(value, sqlite3_column_bytes(statement, column)) : std::string();
}

RawWeighing readRawWeighing(sqlite3_stmt *statement)
{
    RawWeighing row;
    row.id = sqlite3_column_int64(statement, 0);
    row.remoteId = text(statement, 1);
    row.code = text(statement, 2);
    row.date1 = sqlite3_column_int64(statement, 3);
    row.weight1 = sqlite3_column_double(statement, 4);
    row.date2 = sqlite3_column_int64(statement, 5);
    row.weight2 = sqlite3_column_double(statement, 6);
    row.net = sqlite3_column_double(statement, 7);
    row.refraction = sqlite3_column_double(statement, 8);
    row.refracted = sqlite3_column_double(statement, 9);
    row.movement = text(statement, 10);
    row.origin = text(statement, 11);
    row.representative = text(statement, 12);
    row.transporter = text(statement, 13);
    row.container = text(statement, 14);
    row.plate = text(statement, 15);
    row.reference = text(statement, 16);
    row.farmerId = sqlite3_column_int64(statement, 17);
    row.userId = sqlite3_column_int64(statement, 18);
    row.productId = sqlite3_column_int64(statement, 19);
    row.price = sqlite3_column_double(statement, 20);
    row.status = text(statement, 21);
    row.cancellation = text(statement, 22);
    row.customFields = text(statement, 23);
    row.syncStatus = text(statement, 24);
    row.createdAt = sqlite3_column_int64(statement, 25);
    row.updatedAt = sqlite3_column_int64(statement, 26);
    return row;
}

void BM_GetAllWeighings(benchmark::State &state)
{
    auto &db = *fixture().database;
    for (auto _ : state) {
        auto rows = db.getAllWeighings();
        benchmark::DoNotOptimize(rows);
        state.counters["rows"] = double(rows.size());
    }
}
BENCHMARK(BM_GetAllWeighings)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_GetAllWeighings_RawFloor(benchmark::State &state)
{
    const auto &table = db::tableInfo(static_cast<const db::Weighing *>(nullptr));
    const std::string sql = "SELECT " + table.selectList().toStdString() + " FROM \"weighings\"";
    sqlite3 *handle = nullptr;
    sqlite3_open_v2(fixture().path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr);
        std::vector<RawWeighing> rows;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            RawWeighing row = readRawWeighing(statement);
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(rows);
        state.counters["rows"] = double(rows.size());
    }
    sqlite3_close(handle);
}
BENCHMARK(BM_GetAllWeighings_RawFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_GenerateWeighingCode(benchmark::State &state)
{
    auto &db = *fixture().database;
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.generateWeighingCode());
    }
}
BENCHMARK(BM_GenerateWeighingCode)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_GenerateWeighingCode_RawFloor(benchmark::State &state)
{
    sqlite3 *handle = nullptr;
    sqlite3_open_v2(fixture().path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(
        handle, "SELECT COUNT(*) FROM weighings WHERE weighing_code >= '20240315' AND weighing_code < '20240316'", -1,
        &statement, nullptr);
    for (auto _ : state) {
        sqlite3_step(statement);
        benchmark::DoNotOptimize(sqlite3_column_int64(statement, 0));
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_close(handle);
}
BENCHMARK(BM_GenerateWeighingCode_RawFloor)->Unit(benchmark::kMicrosecond);

// The count a plain LIKE would cost, to show why the range is used.
void BM_GenerateWeighingCode_LikeScan(benchmark::State &state)
{
    sqlite3 *handle = nullptr;
    sqlite3_open_v2(fixture().path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(handle, "SELECT COUNT(*) FROM weighings WHERE weighing_code LIKE '20230601%'", -1, &statement,
                       nullptr);
    for (auto _ : state) {
        sqlite3_step(statement);
        benchmark::DoNotOptimize(sqlite3_column_int64(statement, 0));
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_close(handle);
}
BENCHMARK(BM_GenerateWeighingCode_LikeScan)->Unit(benchmark::kMicrosecond);

// Every weighing with its farmer, product and user names, as the reports
// read them, against one SQL join of the same rows through the C API.
void BM_WeighingsWithNames(benchmark::State &state)
{
    WeighingLocalDataSource source(fixture().database);
    for (auto _ : state) {
        auto rows = source.getAllWeighings(std::nullopt);
        benchmark::DoNotOptimize(rows);
        state.counters["rows"] = double(rows.size());
    }
}
BENCHMARK(BM_WeighingsWithNames)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_WeighingsWithNames_RawJoinFloor(benchmark::State &state)
{
    const auto &table = db::tableInfo(static_cast<const db::Weighing *>(nullptr));
    QStringList columns;
    for (const auto &column : table.columns) {
        columns << QStringLiteral("w.\"%1\"").arg(QLatin1String(column.name));
    }
    const std::string sql = "SELECT " + columns.join(", ").toStdString() +
                            ", f.name, p.name, u.username FROM weighings w LEFT JOIN farmers f ON f.id = w.farmer_id "
                            "LEFT JOIN products p ON p.id = w.product_id LEFT JOIN users u ON u.id = w.user_id "
                            "ORDER BY w.id";
    sqlite3 *handle = nullptr;
    sqlite3_open_v2(fixture().path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr);
        std::vector<std::pair<RawWeighing, std::array<std::string, 3>>> rows;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            RawWeighing row = readRawWeighing(statement);
            rows.push_back({std::move(row), {text(statement, 27), text(statement, 28), text(statement, 29)}});
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(rows);
        state.counters["rows"] = double(rows.size());
    }
    sqlite3_close(handle);
}
BENCHMARK(BM_WeighingsWithNames_RawJoinFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The pending list: 200 in progress among 100,000 (target: under 50 ms).
void BM_PendingWeighings(benchmark::State &state)
{
    WeighingLocalDataSource source(fixture().database);
    for (auto _ : state) {
        auto rows = source.getPendingWeighings(std::nullopt);
        benchmark::DoNotOptimize(rows);
        state.counters["rows"] = double(rows.size());
    }
}
BENCHMARK(BM_PendingWeighings)->Unit(benchmark::kMillisecond)->UseRealTime();

// One insert through the database thread, timed from the calling thread.
void BM_InsertWeighing_RoundTrip(benchmark::State &state)
{
    auto &db = *fixture().database;
    static int n = 0;
    for (auto _ : state) {
        db::WeighingsCompanion row;
        row.weighingCode = QStringLiteral("BENCH-%1").arg(++n);
        row.weight1 = 1234.5;
        row.farmerId = qint64(1);
        row.userId = qint64(1);
        benchmark::DoNotOptimize(db.insertWeighing(row));
    }
}
BENCHMARK(BM_InsertWeighing_RoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_InsertWeighing_RawFloor(benchmark::State &state)
{
    sqlite3 *handle = nullptr;
    sqlite3_open_v2(fixture().path.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(handle,
                       "INSERT INTO weighings (weighing_code, weight1, farmer_id, user_id) VALUES (?, 1234.5, 1, 1)",
                       -1, &statement, nullptr);
    static int n = 0;
    for (auto _ : state) {
        const std::string code = "RAW-" + std::to_string(++n);
        sqlite3_bind_text(statement, 1, code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_close(handle);
}
BENCHMARK(BM_InsertWeighing_RawFloor)->Unit(benchmark::kMicrosecond);

// A weighing saved as the station saves it (recorded in progress, then
// completed with its second weight, net weight and refraction), inside one
// open transaction so that the figure is the statements' own work, not the
// disk's flush: with the triggers that keep the running totals (totals:1)
// and with those triggers dropped for the run (totals:0; the drop is rolled
// back with everything else). The difference is what the totals add to
// each save.
void BM_SaveWeighing_Statements(benchmark::State &state)
{
    SQLite::Database raw(fixture().path, SQLite::OPEN_READWRITE);
    raw.exec("BEGIN IMMEDIATE");
    if (state.range(0) == 0) {
        for (const char *trigger :
             {"weighing_totals_insert", "weighing_totals_update", "weighing_totals_delete",
              "weighing_day_totals_insert", "weighing_day_totals_update", "weighing_day_totals_delete"}) {
            raw.exec(std::string("DROP TRIGGER \"") + trigger + "\"");
        }
    }
    SQLite::Statement insert(raw, "INSERT INTO weighings (weighing_code, weighing_date1, weight1, farmer_id, user_id, "
                                  "product_id, status) VALUES (?, 1710489600, 1500, ?, ?, ?, 'in_progress')");
    SQLite::Statement complete(raw, "UPDATE weighings SET status = 'completed', weighing_date2 = 1710490500, weight2 = "
                                    "300, net_weight = 1200, refraction = 5 WHERE id = ?");
    int n = 0;
    for (auto _ : state) {
        ++n;
        insert.bind(1, "SAVE-" + std::to_string(state.range(0)) + "-" + std::to_string(n));
        insert.bind(2, n % 2000 + 1);
        insert.bind(3, n % 10 + 1);
        insert.bind(4, n % 50 + 1);
        insert.exec();
        insert.reset();
        complete.bind(1, static_cast<int64_t>(raw.getLastInsertRowid()));
        complete.exec();
        complete.reset();
    }
    raw.exec("ROLLBACK");
}
BENCHMARK(BM_SaveWeighing_Statements)->ArgName("totals")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
