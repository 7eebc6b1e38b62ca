// A second start of the program, for the single-instance tests.
//   instance_probe <lock file>
// Prints "CLAIMED" and stays (printing "SHOW" at each request to show the
// window) until killed; or asks the holder to show itself, prints "RUNNING"
// and exits 3; or prints "UNAVAILABLE" and exits 4.
#include "core/platform/single_instance.h"

#include <QCoreApplication>

#include <cstdio>

using namespace tarvola;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: instance_probe <lock file>\n");
        return 2;
    }
    const QString lockFile = QString::fromLocal8Bit(argv[1]);
    auto claim = SingleInstance::claim(lockFile);
    switch (claim.outcome) {
    case SingleInstance::Outcome::Claimed:
        claim.instance->setShowRequestHandler([] {
            std::printf("SHOW\n");
            std::fflush(stdout);
        });
        std::printf("CLAIMED\n");
        std::fflush(stdout);
        return app.exec();
    case SingleInstance::Outcome::AlreadyRunning:
        SingleInstance::askRunningInstanceToShow(lockFile);
        std::printf("RUNNING\n");
        return 3;
    case SingleInstance::Outcome::Unavailable:
        std::printf("UNAVAILABLE\n");
        return 4;
    }
    return 5;
}
