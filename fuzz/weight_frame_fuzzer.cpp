// libFuzzer target: the scale's received bytes, cut into frames by
// WeightFrameAssembler and read by WeightData::fromRawString, by the
// recogniser of a line (automatic and forced to each family).
// Built with clang++ -fsanitize=fuzzer,address (see fuzz/CMakeLists.txt).
#include "features/weight/data/serial/weight_frame_assembler.h"
#include "features/weight/domain/entities/weight_data.h"
#include "features/weight/domain/recognition/weight_frame_recognizer.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// What the parser promises whatever the text.
void checkOne(const tarvola::WeightData &reading, const QString &raw)
{
    if (reading.raw != raw) {
        std::abort();
    }
    if (reading.weight && (!std::isfinite(*reading.weight) || std::fabs(*reading.weight) >= 1e9 + 1)) {
        std::abort();
    }
    if (reading.unit != QLatin1String("kg") && reading.unit != QLatin1String("g") &&
        reading.unit != QLatin1String("lb") && reading.unit != QLatin1String("oz") &&
        reading.unit != QLatin1String("t")) {
        std::abort();
    }
    // A reading without weight is never steady.
    if (!reading.weight && reading.isStable) {
        std::abort();
    }
}

void checkReading(const QString &raw)
{
    checkOne(tarvola::WeightData::fromRawString(raw, QDateTime()), raw);
    static tarvola::WeightFrameRecognizer automatic;
    if (const auto reading = automatic.recognise(raw, QDateTime())) {
        checkOne(*reading, raw);
    }
    for (const tarvola::FrameFamily family : tarvola::recognisableFamilies()) {
        tarvola::WeightFrameRecognizer forced(family);
        if (const auto reading = forced.recognise(raw, QDateTime())) {
            checkOne(*reading, raw);
            if (reading->family && *reading->family != family) {
                std::abort();
            }
        }
    }
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

} // namespace

// The assembler's diagnostic lines would drown the fuzzer's own output.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The whole input as one text, one character per byte.
    checkReading(QString::fromLatin1(bytes));

    // The same bytes as a line delivers them: pieces whose sizes come from
    // the bytes themselves, some after a silence.
    using Clock = std::chrono::steady_clock;
    Clock::time_point now = Clock::time_point() + std::chrono::hours(1);
    tarvola::WeightFrameAssembler assembler(now - std::chrono::seconds(1));
    const auto check = [](const QByteArray &frame) {
        // CR and LF end a frame, except inside one that began with STX.
        if (frame.isEmpty() || frame.size() > tarvola::WeightFrameAssembler::kMaxFrameBytes ||
            (!frame.startsWith('\x02') && (frame.contains('\r') || frame.contains('\n')))) {
            std::abort();
        }
        checkReading(QString::fromLatin1(frame));
    };
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        const qsizetype piece = 1 + (uint8_t(bytes[offset]) % 23);
        now += std::chrono::milliseconds(uint8_t(bytes[offset]) % 7 == 0 ? 60 : 1);
        if (const auto frame = assembler.endOnSilence(now)) {
            check(*frame);
        }
        for (const QByteArray &frame : assembler.feed(bytes.mid(offset, piece), now)) {
            check(frame);
        }
        if (assembler.pendingBytes() > tarvola::WeightFrameAssembler::kMaxFrameBytes) {
            std::abort();
        }
        offset += piece;
    }
    if (const auto frame = assembler.endOnSilence(now + std::chrono::seconds(1))) {
        check(*frame);
    }
    return 0;
}
