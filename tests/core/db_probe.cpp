// A child process for database robustness tests.
//   db_probe insert-loop <dir>      inserts farmers "row-N" forever, printing N
//                                   on stdout after each insert has returned
//   db_probe first-statement <dir>  runs one read; prints "OK" or
//                                   "ERROR: <text>" and exits 0 or 1
#include "core/database/app_database.h"

#include <cstdio>
#include <string>

using namespace tarvola;

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: db_probe insert-loop|first-statement <dir>\n");
        return 2;
    }
    const std::string mode = argv[1];
    const QString directory = QString::fromLocal8Bit(argv[2]);
    auto connection = std::make_shared<db::DatabaseConnection>([directory] { return directory; });
    AppDatabase database(connection, std::make_shared<SystemClock>());
    try {
        if (mode == "insert-loop") {
            for (long i = 1;; ++i) {
                db::FarmersCompanion farmer;
                farmer.name = QStringLiteral("row-%1").arg(i);
                database.insertFarmer(farmer);
                std::printf("%ld\n", i);
                std::fflush(stdout);
            }
        }
        database.getAllUsers();
        std::printf("OK\n");
        return 0;
    } catch (const std::exception &error) {
        std::printf("ERROR: %s\n", error.what());
        std::fflush(stdout);
        return 1;
    }
}
