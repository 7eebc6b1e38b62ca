// libFuzzer target: WeightData::fromRawString on arbitrary received bytes.
// Built with clang++ -fsanitize=fuzzer,address (see fuzz/CMakeLists.txt).
#include "features/weight/domain/entities/weight_data.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The service turns each received block into one character per byte.
    const QString raw = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    const tarvola::WeightData reading = tarvola::WeightData::fromRawString(raw, QDateTime());
    // What the parser promises whatever the input.
    if (reading.raw != raw) {
        std::abort();
    }
    if (reading.weight && !std::isfinite(*reading.weight)) {
        std::abort();
    }
    if (reading.unit != QLatin1String("kg") && reading.unit != QLatin1String("g") &&
        reading.unit != QLatin1String("lb") && reading.unit != QLatin1String("oz")) {
        std::abort();
    }
    return 0;
}
