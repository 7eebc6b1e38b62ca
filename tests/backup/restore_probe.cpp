// A station's program during a restore, for the tests that kill it midway.
//   restore_probe <database folder> <backups folder> <file>
// Restores <file> over the database of <database folder>, the daily copies
// being in <backups folder>. Prints "STARTED" before it begins, then
// "RESTORED" (exit 0) or "ERROR: <text>" (exit 1).
#include "core/database/app_database.h"
#include "core/errors/local_storage_exception.h"
#include "features/backup/data/datasources/backup_local_data_source.h"

#include <QCoreApplication>

#include <cstdio>

using namespace tarvola;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: restore_probe <database folder> <backups folder> <file>\n");
        return 2;
    }
    const QString databaseFolder = QString::fromLocal8Bit(argv[1]);
    const QString backupsFolder = QString::fromLocal8Bit(argv[2]);
    const QString file = QString::fromLocal8Bit(argv[3]);
    auto clock = std::make_shared<SystemClock>();
    auto database = std::make_shared<AppDatabase>(
        std::make_shared<db::DatabaseConnection>([databaseFolder] { return databaseFolder; }), clock);
    BackupLocalDataSource backups(database, clock, [backupsFolder] { return backupsFolder; });
    std::printf("STARTED\n");
    std::fflush(stdout);
    try {
        backups.restoreBackup(file);
    } catch (const LocalStorageException &error) {
        std::printf("ERROR: %s\n", error.what());
        return 1;
    }
    std::printf("RESTORED\n");
    return 0;
}
