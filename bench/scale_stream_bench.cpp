// Scale acquisition on virtual serial ports (socat pty pairs), fed as a real
// indicator feeds it: a writer thread sends each byte at the pace of a
// 9600-baud line (1.04 ms a byte), so the reader sees every frame in pieces.
//  - latency from the moment the byte that completes a frame (its CR) is
//    written at the far end of the scale line to the reading published on
//    the UI thread, beside the floor of the same paced line read directly
//    (poll + read on the pty until the CR, no libserialport, no thread hop);
//  - readings published against frames sent: no piece of a frame, nothing
//    missing;
//  - the repeater: far end of the scale line to the far end of the output
//    line, every byte compared;
//  - memory over an hour of 50 Hz readings (180,000 frames) written in
//    pieces of every size, with and without a flood of bytes that never
//    ends a line;
//  - recognition of one frame of each indicator family (the frames the
//    simulator sends), median per frame, beside the floor of copying the
//    frame's text to bytes, which every recognition starts with;
//  - each family paced at 9600 baud, ten frames a second: readings
//    published against frames sent.
// Needs root (private mount namespace) and socat; re-executes itself under
// `unshare -m` with the pty preload shim built beside the tests.
#include "features/weight/data/services/weight_stream_service.h"
#include "features/weight/domain/recognition/weight_frame_recognizer.h"
#include "scale_frames.h"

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
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <random>
#include <sys/mount.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tarvola;
using Clock = std::chrono::steady_clock;

namespace {

const QByteArray kFrame = "ST,GS,+0012.50kg\r\n";
// One character on a 9600-baud 8N1 line: a start bit, 8 data bits, a stop bit.
constexpr auto kCharacter = std::chrono::nanoseconds(1'000'000'000LL * 10 / 9600);
constexpr int kPacedFrames = 300;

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
        peer = ::open(QFileInfo(b).symLinkTarget().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        termios t{};
        ::tcgetattr(peer, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(peer, TCSANOW, &t);
        return peer >= 0 && hold >= 0;
    }
    // Writes everything, waiting while the line is full.
    bool writeAll(const char *data, size_t size) const
    {
        while (size > 0) {
            const ssize_t n = ::write(peer, data, size);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) {
                    continue;
                }
                return false;
            }
            data += n;
            size -= size_t(n);
        }
        return true;
    }
    ~Line()
    {
        ::close(peer);
        ::close(hold);
        socat.kill();
        socat.waitForFinished();
    }
};

// Sends `frames` frames byte by byte at the line's pace, one after the other
// as an indicator streaming at its top rate does, and notes when the byte
// that completes each (its CR) was handed to the line.
struct PacedWriter {
    const Line &line;
    int frames;
    std::vector<Clock::time_point> lastByteWritten;
    std::thread thread;

    PacedWriter(const Line &target, int count) : line(target), frames(count) { lastByteWritten.resize(size_t(count)); }
    void start()
    {
        thread = std::thread([this] {
            Clock::time_point due = Clock::now();
            for (int f = 0; f < frames; ++f) {
                for (qsizetype i = 0; i < kFrame.size(); ++i) {
                    std::this_thread::sleep_until(due);
                    // Noted as the byte is handed to the line: on a loaded
                    // machine the reader may run before this thread returns
                    // from the write. The frame is whole at its CR (the LF
                    // that follows only closes the line end).
                    if (i == kFrame.size() - 2) {
                        lastByteWritten[size_t(f)] = Clock::now();
                    }
                    line.writeAll(kFrame.constData() + i, 1);
                    due += kCharacter;
                }
            }
        });
    }
    void join()
    {
        if (thread.joinable()) {
            thread.join();
        }
    }
    ~PacedWriter() { join(); }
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

// Resident memory once the allocator has handed its free pages back: a peak
// of queued messages is not counted as growth, a leak still is.
long residentKb()
{
    ::malloc_trim(0);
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

// Waits for the port to open, then for the quiet moment after which the
// first frame is trusted.
bool waitListening(WeightStreamService &service)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (service.isConnected()) {
            loop.quit();
        }
    });
    poll.start(5);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    QThread::msleep(150);
    return service.isConnected();
}

// Floor: the same paced frames across the same socat line, read straight
// from the pty by this thread until each CR.
void BM_PacedRawLineFloor(benchmark::State &state)
{
    Line line;
    if (!line.open()) {
        state.SkipWithError("ligne virtuelle indisponible");
        return;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        PacedWriter writer(line, kPacedFrames);
        std::vector<Clock::time_point> lineEnds;
        writer.start();
        char buffer[256];
        while (int(lineEnds.size()) < kPacedFrames) {
            pollfd descriptor{line.hold, POLLIN, 0};
            ::poll(&descriptor, 1, 1000);
            const ssize_t n = ::read(line.hold, buffer, sizeof buffer);
            const auto now = Clock::now();
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] == '\r') {
                    lineEnds.push_back(now);
                }
            }
        }
        writer.join();
        for (int f = 0; f < kPacedFrames; ++f) {
            micros.push_back(
                std::chrono::duration<double, std::micro>(lineEnds[size_t(f)] - writer.lastByteWritten[size_t(f)])
                    .count());
        }
        state.SetIterationTime(double(kPacedFrames) * kFrame.size() * kCharacter.count() / 1e9);
    }
    report(state, micros);
    state.counters["frames"] = kPacedFrames;
}

// Last byte of a paced frame at the far end of the scale line -> its
// reading published on this (UI) thread.
void BM_PacedReadingPublished(benchmark::State &state)
{
    Line line;
    if (!line.open()) {
        state.SkipWithError("ligne virtuelle indisponible");
        return;
    }
    WeightStreamService service;
    if (!service.start(settingsFor(line.port)) || !waitListening(service)) {
        state.SkipWithError("le port ne s'ouvre pas");
        return;
    }
    std::vector<double> micros;
    long published = 0;
    long wrongWeights = 0;
    long sent = 0;
    for (auto _ : state) {
        PacedWriter writer(line, kPacedFrames);
        std::vector<Clock::time_point> readingTimes;
        QEventLoop loop;
        auto connection =
            QObject::connect(&service, &WeightStreamService::weightReceived, &loop, [&](const WeightData &reading) {
                readingTimes.push_back(Clock::now());
                if (reading.weight != std::optional<double>(12.5)) {
                    ++wrongWeights;
                }
            });
        writer.start();
        QTimer done;
        QObject::connect(&done, &QTimer::timeout, &loop, [&] {
            if (int(readingTimes.size()) >= kPacedFrames) {
                loop.quit();
            }
        });
        done.start(10);
        // The whole run takes about 6 s; a missing reading ends it later.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        writer.join();
        // Let anything extra arrive before counting.
        QDeadlineTimer settle(300);
        while (!settle.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        QObject::disconnect(connection);
        sent += kPacedFrames;
        published += long(readingTimes.size());
        for (int f = 0; f < std::min(kPacedFrames, int(readingTimes.size())); ++f) {
            micros.push_back(
                std::chrono::duration<double, std::micro>(readingTimes[size_t(f)] - writer.lastByteWritten[size_t(f)])
                    .count());
        }
        state.SetIterationTime(double(kPacedFrames) * kFrame.size() * kCharacter.count() / 1e9);
    }
    report(state, micros);
    state.counters["frames_sent"] = double(sent);
    state.counters["readings_published"] = double(published);
    state.counters["wrong_weights"] = double(wrongWeights);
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
    if (!service.start(settings) || !waitListening(service)) {
        state.SkipWithError("le port ne s'ouvre pas");
        return;
    }
    ::fcntl(output.peer, F_SETFL, ::fcntl(output.peer, F_GETFL) | O_NONBLOCK);
    QEventLoop loop;
    QByteArray received;
    Clock::time_point arrived;
    QSocketNotifier notifier(output.peer, QSocketNotifier::Read);
    // Every byte value, then a frame: what comes out must be the same bytes.
    QByteArray block;
    for (int i = 0; i < 256; ++i) {
        block.append(char(i));
    }
    block += kFrame;
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(output.peer, buffer, sizeof buffer)) > 0) {
            received.append(buffer, n);
        }
        if (received.size() >= block.size()) {
            arrived = Clock::now();
            loop.quit();
        }
    });
    std::vector<double> micros;
    long mismatches = 0;
    for (auto _ : state) {
        received.clear();
        const auto start = Clock::now();
        input.writeAll(block.constData(), size_t(block.size()));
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

// An hour of 50 Hz readings, written much faster than a scale sends them,
// in pieces of 1 to 40 bytes (frames split anywhere, several in one piece);
// with `flood`, every 100 frames also 4 KiB of noise that never ends a line.
// The writer keeps at most about 2,000 frames ahead of the published
// readings, as a real line would (it never carries more than the reader
// takes), so the figures are those of a steady run. Resident memory after
// the first 10,000 frames, half-way and at the end; every frame must give
// one reading, and the noise none.
void BM_HourOfReadingsMemory(benchmark::State &state)
{
    const int frames = int(state.range(0));
    const bool flood = state.range(1) != 0;
    Line line;
    if (!line.open()) {
        state.SkipWithError("ligne virtuelle indisponible");
        return;
    }
    WeightStreamService service;
    if (!service.start(settingsFor(line.port)) || !waitListening(service)) {
        state.SkipWithError("le port ne s'ouvre pas");
        return;
    }
    std::atomic<long> readings = 0;
    long wrongWeights = 0;
    long afterWarmUp = 0;
    long halfWay = 0;
    long afterAll = 0;
    QObject::connect(&service, &WeightStreamService::weightReceived, &service, [&](const WeightData &reading) {
        ++readings;
        if (reading.weight != std::optional<double>(12.5)) {
            ++wrongWeights;
        }
        if (readings.load() == 10000) {
            afterWarmUp = residentKb();
        } else if (readings.load() == frames / 2) {
            halfWay = residentKb();
        }
    });
    for (auto _ : state) {
        std::thread writer([&] {
            std::mt19937 random(42);
            std::uniform_int_distribution<int> pieceSize(1, 40);
            QByteArray stream;
            for (int f = 0; f < frames; ++f) {
                stream += kFrame;
                if (flood && f % 100 == 99) {
                    stream += QByteArray(4096, 'Z') + "\r\n";
                }
                if (stream.size() > 16 * 1024 || f == frames - 1) {
                    while (f - readings.load() > 2000) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    qsizetype offset = 0;
                    while (offset < stream.size()) {
                        const qsizetype piece = std::min<qsizetype>(pieceSize(random), stream.size() - offset);
                        line.writeAll(stream.constData() + offset, size_t(piece));
                        offset += piece;
                    }
                    stream.clear();
                }
            }
        });
        QEventLoop loop;
        QTimer done;
        QObject::connect(&done, &QTimer::timeout, &loop, [&] {
            if (readings >= frames) {
                loop.quit();
            }
        });
        done.start(20);
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        loop.exec();
        writer.join();
        QDeadlineTimer settle(300);
        while (!settle.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        afterAll = residentKb();
    }
    state.counters["frames_sent"] = frames;
    state.counters["readings_published"] = double(readings.load());
    state.counters["wrong_weights"] = double(wrongWeights);
    state.counters["rss_after_10k_kb"] = double(afterWarmUp);
    state.counters["rss_half_way_kb"] = double(halfWay);
    state.counters["rss_at_end_kb"] = double(afterAll);
    state.counters["rss_growth_kb"] = double(afterAll - afterWarmUp);
    service.stop();
}

// The continuous families, as the simulator sends them (1520.5 kg, stable).
struct FamilyCase {
    const char *name;
    scalesim::FrameFormat format;
};
constexpr FamilyCase kFamilies[] = {
    {"st-gs", scalesim::FrameFormat::StatusGross},
    {"status-bytes", scalesim::FrameFormat::StatusBytes},
    {"sma", scalesim::FrameFormat::Sma},
    {"unit-letters", scalesim::FrameFormat::UnitLetters},
    {"balance", scalesim::FrameFormat::Balance},
    {"balance-22", scalesim::FrameFormat::Balance22},
    {"stability-mark", scalesim::FrameFormat::StabilityMark},
    {"polarity-legend", scalesim::FrameFormat::PolarityLegend},
    {"mt-sics", scalesim::FrameFormat::MtSics},
    {"stx-xor", scalesim::FrameFormat::XorChecksum},
    {"plain", scalesim::FrameFormat::Plain},
};

QByteArray familyFrame(scalesim::FrameFormat format)
{
    return scalesim::formatFrame(format, 1520.5, true, QStringLiteral("kg"));
}

// The frame as the assembler hands it over: line ends cut, except inside a
// frame that began with STX; LF before an SMA frame is a line end.
QString assembled(const QByteArray &bytes)
{
    QByteArray frame = bytes;
    if (!frame.startsWith('\x02')) {
        while (frame.endsWith('\r') || frame.endsWith('\n')) {
            frame.chop(1);
        }
        while (frame.startsWith('\n')) {
            frame.remove(0, 1);
        }
    }
    return QString::fromLatin1(frame);
}

// One frame of a family through the line's recogniser (automatic setting),
// each call timed on its own: the median per frame, and the floor.
void BM_RecognitionPerFrame(benchmark::State &state)
{
    const FamilyCase &family = kFamilies[state.range(0)];
    state.SetLabel(family.name);
    const QString frame = assembled(familyFrame(family.format));
    WeightFrameRecognizer recognizer;
    const QDateTime at = QDateTime::currentDateTime();
    constexpr int kCalls = 20000;
    std::vector<double> micros;
    std::vector<double> floorMicros;
    micros.reserve(kCalls);
    floorMicros.reserve(kCalls);
    long wrong = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            const auto begin = Clock::now();
            const std::optional<WeightData> reading = recognizer.recognise(frame, at);
            const auto end = Clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
            if (!reading || reading->weight != std::optional<double>(1520.5)) {
                ++wrong;
            }
            const auto floorBegin = Clock::now();
            const QByteArray bytes = frame.toLatin1();
            benchmark::DoNotOptimize(bytes.constData());
            floorMicros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - floorBegin).count());
        }
    }
    state.counters["median_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["floor_median_us"] = percentile(floorMicros, 0.5);
    state.counters["wrong_readings"] = double(wrong);
}

// Frames of a family paced as an indicator sends them: each byte at 9600
// baud, ten frames a second, the silence between them included.
void BM_FamilyPacedAt10Hz(benchmark::State &state)
{
    const FamilyCase &family = kFamilies[state.range(0)];
    state.SetLabel(family.name);
    Line line;
    if (!line.open()) {
        state.SkipWithError("ligne virtuelle indisponible");
        return;
    }
    WeightStreamService service;
    if (!service.start(settingsFor(line.port)) || !waitListening(service)) {
        state.SkipWithError("le port ne s'ouvre pas");
        return;
    }
    constexpr int kFrames = 30;
    const QByteArray frame = familyFrame(family.format);
    long published = 0;
    long right = 0;
    for (auto _ : state) {
        QEventLoop loop;
        auto connection =
            QObject::connect(&service, &WeightStreamService::weightReceived, &loop, [&](const WeightData &reading) {
                ++published;
                if (reading.weight == std::optional<double>(1520.5)) {
                    ++right;
                }
            });
        std::thread writer([&line, &frame] {
            Clock::time_point due = Clock::now();
            for (int f = 0; f < kFrames; ++f) {
                const Clock::time_point frameStart = due;
                for (qsizetype i = 0; i < frame.size(); ++i) {
                    std::this_thread::sleep_until(frameStart + kCharacter * i);
                    line.writeAll(frame.constData() + i, 1);
                }
                due = frameStart + std::chrono::milliseconds(100);
            }
        });
        QTimer done;
        QObject::connect(&done, &QTimer::timeout, &loop, [&] {
            if (published >= kFrames) {
                loop.quit();
            }
        });
        done.start(10);
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        loop.exec();
        writer.join();
        QDeadlineTimer settle(300);
        while (!settle.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        QObject::disconnect(connection);
        state.SetIterationTime(kFrames * 0.1);
    }
    state.counters["frames_sent"] = kFrames;
    state.counters["readings_published"] = double(published);
    state.counters["right_weights"] = double(right);
    service.stop();
}

BENCHMARK(BM_RecognitionPerFrame)
    ->DenseRange(0, std::size(kFamilies) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FamilyPacedAt10Hz)
    ->DenseRange(0, std::size(kFamilies) - 1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PacedRawLineFloor)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PacedReadingPublished)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepeaterOutput)->UseManualTime()->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HourOfReadingsMemory)->Args({180000, 0})->Args({180000, 1})->Iterations(1)->Unit(benchmark::kSecond);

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
        std::fprintf(stderr, "scale_stream_bench: ports série virtuels indisponibles (root, unshare, socat)\n");
        return 0;
    }
    QCoreApplication app(argc, argv);
    // The frame assembler's diagnostic for each flood would fill the report.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtWarningMsg || !message.startsWith(QLatin1String("Trame de la balance"))) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
        }
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
