// A station's sender as a process of its own, for the test that kills it in
// the middle of a push: it opens the station's database in the directory
// given, sends everything pending to the head office in batches of the size
// given, and prints "done" when the round ended.
//
//   sync_probe <database directory> <dsn> <station code> <batch size>
#include "core/database/app_database.h"
#include "features/sync/data/sync_engine.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using namespace tarvola;

namespace {
class SystemNow final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: sync_probe <directory> <dsn> <station> <batch>\n");
        return 2;
    }
    const QString directory = args[1];
    auto database = std::make_shared<AppDatabase>(
        std::make_shared<db::DatabaseConnection>([directory] { return directory; }), std::make_shared<SystemNow>());
    sync::SyncEngine engine(database, sync::NetworkSettings{args[2], args[3]}, [] { return std::optional<QString>(); });
    engine.setBatchSize(args[4].toInt());
    const auto result = engine.runOnce();
    std::printf("done %d %s\n", result.pushedWeighings, qPrintable(result.errorMessage));
    return result.errorMessage.isEmpty() ? 0 : 1;
}
