// Scale acquisition on virtual serial ports (socat pty pairs):
//  - latency from bytes written at the far end of the scale line to the
//    reading published on the UI thread, beside the floor of the same line
//    read directly (poll + read on the pty, no libserialport, no thread hop);
//  - the repeater: far end of the scale line to the far end of the output
//    line, every byte compared;
//  - memory over an hour of 50 Hz readings (180,000 frames).
// Needs root (private mount namespace) and socat; re-executes itself under
// `unshare -m` with the pty preload shim built beside the tests.
#include "features/weight/data/services/weight_stream_service.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace tarvola;
using Clock = std::chrono::steady_clock;

namespace {

const QByteArray kFrame = "ST,GS,+0012.50kg\r\n";

// One socat pty pair; the product side is registered for libserialport.
struct Line {
    QTemporaryDir dir;
    QProcess socat;
    QString port;
    int peer = -1;
    int hold = -1;

    bool open()
    {
        const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
        socat.start(QStringLiteral("socat"),
                    {QStringLiteral("pty,raw,echo=0,link=") + a, QStringLiteral("pty,raw,echo=0,link=") + b});
        QDeadlineTimer deadline(20000);
        while (!(QFileInfo::exists(a) && QFileInfo::exists(b))) {
            if (deadline.hasExpired()) {
                return false;
            }
            QThread::msleep(5);
        }
        port = QFileInfo(a).symLinkTarget();
        const QString number = QFileInfo(port).fileName();
        const QByteArray link = ("/sys/class/tty/pts/" + number).toLocal8Bit();
        const QByteArray target = ("../../../devices/virtual-serial/tty/pts" + number).toLocal8Bit();
        ::symlink(target.constData(), link.constData());
        hold = ::open(port.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        peer = ::open(QFileInfo(b).symLinkTarget().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t{};
        ::tcgetattr(peer, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(peer, TCSANOW, &t);
        return peer >= 0 && hold >= 0;
    }
    ~Line()
    {
        ::close(peer);
        ::close(hold);
        socat.kill();
        socat.waitForFinished();
    }
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[size_t(p * double(values.size() - 1))];
}

void report(benchmark::State &state, const std::vector<double> &micros)
{
    state.counters["median_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["max_us"] = percentile(micros, 1.0);
}

long residentKb()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

SerialPortSettingsEntity settingsFor(const QString &port)
{
    SerialPortSettingsEntity settings;
    settings.portName = port;
    settings.isActive = true;
    return settings;
}

bool waitConnected(WeightStreamService &service)
{
    QEventLoop loop;
    bool connected = false;
    auto c = QObject::connect(&service, &WeightStreamService::connectionStatusChanged, &loop, [&](bool on) {
        connected = on;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c);
    return connected;
}

// Floor: the same frame across the same socat line, read straight from the
// pty by this thread.
void BM_RawLineFloor(benchmark::State &state)
{
    Line line;
    if (!line.open()) {
        state.SkipWithError("ligne virtuelle indisponible");
        return;
    }
    std::vector<double> micros;
    char buffer[256];
    for (auto _ : state) {
        const auto start = Clock::now();
        if (::write(line.peer, kFrame.constData(), size_t(kFrame.size())) != kFrame.size()) {
            state.SkipWithError("ecriture");
            return;
        }
        size_t got = 0;
        while (got < size_t(kFrame.size())) {
            pollfd descriptor{line.hold, POLLIN, 0};
            ::poll(&descriptor, 1, 1000);
            const ssize_t n = ::read(line.hold, buffer, sizeof buffer);
            if (n > 0) {
                got += size_t(n);
            }
        }
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        micros.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    report(state, micros);
}

// Far end of the scale line -> WeightReceived on this (UI) thread.
void BM_ReadingPublished(benchmark::State &state)
{
    Line line;
    if (!line.open()) {
        state.SkipWithError("ligne virtuelle indisponible");
        return;
    }
    WeightStreamService service;
    if (!service.start(settingsFor(line.port)) || !waitConnected(service)) {
        state.SkipWithError("le port ne s'ouvre pas");
        return;
    }
    QEventLoop loop;
    Clock::time_point published;
    int readings = 0;
    QObject::connect(&service, &WeightStreamService::weightReceived, &loop, [&](const WeightData &) {
        published = Clock::now();
        ++readings;
        loop.quit();
    });
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = Clock::now();
        ::write(line.peer, kFrame.constData(), size_t(kFrame.size()));
        loop.exec();
        const double us = std::chrono::duration<double, std::micro>(published - start).count();
        micros.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    report(state, micros);
    state.counters["readings"] = readings;
    service.stop();
}

// Far end of the scale line -> far end of the repeater's output line.
void BM_RepeaterOutput(benchmark::State &state)
{
    Line input, output;
    if (!input.open() || !output.open()) {
        state.SkipWithError("ligne virtuelle indisponible");
        return;
    }
    WeightStreamService service;
    SerialPortSettingsEntity settings = settingsFor(input.port);
    settings.outputType = QStringLiteral("repeater");
    settings.outputPortName = output.port;
    if (!service.start(settings) || !waitConnected(service)) {
        state.SkipWithError("le port ne s'ouvre pas");
        return;
    }
    QEventLoop loop;
    QByteArray received;
    Clock::time_point arrived;
    QSocketNotifier notifier(output.peer, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(output.peer, buffer, sizeof buffer)) > 0) {
            received.append(buffer, n);
        }
        if (received.size() >= 256 + kFrame.size()) {
            arrived = Clock::now();
            loop.quit();
        }
    });
    // Every byte value, then a frame: what comes out must be the same bytes.
    QByteArray block;
    for (int i = 0; i < 256; ++i) {
        block.append(char(i));
    }
    block += kFrame;
    std::vector<double> micros;
    long mismatches = 0;
    for (auto _ : state) {
        received.clear();
        const auto start = Clock::now();
        ::write(input.peer, block.constData(), size_t(block.size()));
        loop.exec();
        if (received != block) {
            ++mismatches;
        }
        const double us = std::chrono::duration<double, std::micro>(arrived - start).count();
        micros.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    report(state, micros);
    state.counters["mismatched_blocks"] = double(mismatches);
    service.stop();
}

// An hour of 50 Hz readings, one frame at a time as the scale sends them
// (without the pauses): resident memory before and after.
void BM_HourOfReadingsMemory(benchmark::State &state)
{
    Line line;
    if (!line.open()) {
        state.SkipWithError("ligne virtuelle indisponible");
        return;
    }
    WeightStreamService service;
    if (!service.start(settingsFor(line.port)) || !waitConnected(service)) {
        state.SkipWithError("le port ne s'ouvre pas");
        return;
    }
    QEventLoop loop;
    QObject::connect(&service, &WeightStreamService::weightReceived, &loop, [&](const WeightData &) { loop.quit(); });
    const int frames = int(state.range(0));
    long afterWarmUp = 0;
    long afterAll = 0;
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            ::write(line.peer, kFrame.constData(), size_t(kFrame.size()));
            loop.exec();
            if (i == 10000) {
                afterWarmUp = residentKb();
            }
        }
        afterAll = residentKb();
    }
    state.counters["frames"] = frames;
    state.counters["rss_after_10k_kb"] = double(afterWarmUp);
    state.counters["rss_at_end_kb"] = double(afterAll);
    state.counters["rss_growth_kb"] = double(afterAll - afterWarmUp);
    service.stop();
}

BENCHMARK(BM_RawLineFloor)->UseManualTime()->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadingPublished)->UseManualTime()->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepeaterOutput)->UseManualTime()->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HourOfReadingsMemory)->Arg(180000)->Iterations(1)->Unit(benchmark::kSecond);

// Re-executes this program in a private mount namespace with the pty shim
// preloaded, then gives it its own /sys/class/tty.
bool enterSandbox(int argc, char **argv)
{
    const char *state = std::getenv("TARVOLA_SERIAL_SANDBOX");
    if (state && std::strcmp(state, "inside") == 0) {
        if (::mount("tmpfs", "/sys/class/tty", "tmpfs", 0, "mode=0755") != 0) {
            return false;
        }
        ::mkdir("/sys/class/tty/pts", 0755);
        return true;
    }
    if (::geteuid() != 0 || state) {
        return false;
    }
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        return false;
    }
    self[n] = '\0';
    const QString shim =
        QFileInfo(QString::fromLocal8Bit(self)).dir().filePath(QStringLiteral("../lib/libtarvola_serial_shim.so"));
    if (!QFileInfo::exists(shim)) {
        std::fprintf(stderr, "shim absent: %s (construire la cible tarvola_serial_shim)\n", qPrintable(shim));
        return false;
    }
    ::setenv("TARVOLA_SERIAL_SANDBOX", "inside", 1);
    ::setenv("LD_PRELOAD", QFileInfo(shim).canonicalFilePath().toLocal8Bit().constData(), 1);
    std::vector<char *> args{const_cast<char *>("unshare"), const_cast<char *>("-m"),
                             const_cast<char *>("--propagation"), const_cast<char *>("private")};
    for (int i = 0; i < argc; ++i) {
        args.push_back(argv[i]);
    }
    args.push_back(nullptr);
    ::execvp("unshare", args.data());
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (!enterSandbox(argc, argv)) {
        std::fprintf(stderr, "scale_stream_bench: ports serie virtuels indisponibles (root, unshare, socat)\n");
        return 0;
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
