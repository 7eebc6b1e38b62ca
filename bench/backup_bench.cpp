// Backup figures on a seeded season (100,000 weighings): the quick check
// run before the daily copy, and the copy itself (online backup in turns on
// the database thread, then the integrity check of the copy). Each has its
// floor beside it, measured in the same run on the same file through the raw
// SQLite C API: "<name>" against "<name>_RawFloor".
#include "features/backup/data/datasources/backup_local_data_source.h"
#include "seeded_database.h"

#include <QDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

using namespace tarvola;

namespace {

struct BackupFixture {
    bench::Fixture &seeded = bench::fixture();
    QTemporaryDir copies;
    std::shared_ptr<BackupLocalDataSource> backups = std::make_shared<BackupLocalDataSource>(
        seeded.database, std::make_shared<bench::FixedClock>(), [dir = copies.path()] { return dir; });
};

BackupFixture &fixture()
{
    static BackupFixture instance;
    return instance;
}

sqlite3 *openRaw(const std::string &path, int flags)
{
    sqlite3 *handle = nullptr;
    sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    return handle;
}

void rawPragma(sqlite3 *handle, const char *pragma)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(handle, pragma, -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
}

// The check that the daily backup runs first, on the database thread.
void BM_QuickCheck(benchmark::State &state)
{
    auto &f = fixture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.backups->quickCheck());
    }
}
BENCHMARK(BM_QuickCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QuickCheck_RawFloor(benchmark::State &state)
{
    auto &f = fixture();
    sqlite3 *handle = openRaw(f.seeded.path, SQLITE_OPEN_READONLY);
    for (auto _ : state) {
        rawPragma(handle, "PRAGMA quick_check");
    }
    sqlite3_close(handle);
}
BENCHMARK(BM_QuickCheck_RawFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The verified copy: online backup in turns, integrity check, rename.
void BM_VerifiedCopy(benchmark::State &state)
{
    auto &f = fixture();
    const QString target = QDir(f.copies.path()).filePath(QStringLiteral("copie.db"));
    for (auto _ : state) {
        f.backups->backupTo(target);
    }
}
BENCHMARK(BM_VerifiedCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// One backup step of the whole file and the same integrity check, raw.
void BM_VerifiedCopy_RawFloor(benchmark::State &state)
{
    auto &f = fixture();
    const std::string target = QDir(f.copies.path()).filePath(QStringLiteral("raw.db")).toStdString();
    sqlite3 *source = openRaw(f.seeded.path, SQLITE_OPEN_READONLY);
    for (auto _ : state) {
        std::remove(target.c_str());
        sqlite3 *destination = openRaw(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        sqlite3_backup *backup = sqlite3_backup_init(destination, "main", source, "main");
        sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        rawPragma(destination, "PRAGMA integrity_check");
        sqlite3_close(destination);
    }
    sqlite3_close(source);
}
BENCHMARK(BM_VerifiedCopy_RawFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// How long a weighing saved during a copy waits at most: one turn of the
// copy (kPagesPerStep pages) on the database thread.
void BM_OneCopyTurn(benchmark::State &state)
{
    auto &f = fixture();
    const std::string target = QDir(f.copies.path()).filePath(QStringLiteral("turn.db")).toStdString();
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(target.c_str());
        sqlite3 *destination = openRaw(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        state.ResumeTiming();
        f.seeded.database->runInDatabaseThread([&](SQLite::Database &live) {
            sqlite3_backup *backup = sqlite3_backup_init(destination, "main", live.getHandle(), "main");
            sqlite3_backup_step(backup, BackupLocalDataSource::kPagesPerStep);
            sqlite3_backup_finish(backup);
        });
        state.PauseTiming();
        sqlite3_close(destination);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OneCopyTurn)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
