#pragma once

#include "features/weight/domain/recognition/frame_decoders.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <chrono>
#include <optional>

namespace tarvola {

// How long a reading describes what is on the scale. An older one is shown
// as such ("Pas de lecture récente") and is never captured.
inline constexpr std::chrono::milliseconds kReadingFreshness{2000};

inline constexpr int kMaxWeightDigits = 9;

// One reading of the scale indicator, recognised from one frame of received
// text. Value equality over all fields, the reception time included: two
// readings of the same text taken at different moments are different
// readings.
//
// A reading without weight (a frame that shows none, or that cannot be read
// with certainty) is never stable: nothing on screen may call it steady.
struct WeightData {
    QString raw;                  // the frame as received, untrimmed, without its line end
    std::optional<double> weight; // the weight the indicator shows; absent when none can be read
    QString unit = QStringLiteral("kg");
    bool isStable = false;
    QDateTime timestamp;
    std::optional<FrameFamily> family; // the format the frame was read as; absent when none
    WeighingMode mode = WeighingMode::Unknown;
    bool isOverload = false;
    bool isUnderRange = false;
    QString problem; // why there is no weight, in French; empty otherwise

    // Never fails and never throws, whatever the bytes: the frame is read
    // by the first family that takes it (FrameFamily, frame_decoders.h), or
    // gives a reading without weight. One frame alone: a format that does
    // not say whether the weight is stable gives an unstable reading here
    // (WeightFrameRecognizer judges it from the frames that follow).
    static WeightData fromRawString(const QString &raw);
    // Same, with the reception time given (deterministic tests, benchmarks).
    static WeightData fromRawString(const QString &raw, const QDateTime &receivedAt);
    // From what a decoder made of the frame.
    static WeightData fromReading(const QString &raw, const QDateTime &receivedAt, std::optional<FrameFamily> family,
                                  const FrameReading &reading);

    // The weight converted to kilograms from the reading's unit; absent
    // without a weight.
    std::optional<double> weightInKilograms() const;

    bool operator==(const WeightData &) const = default;
};

} // namespace tarvola

Q_DECLARE_METATYPE(tarvola::WeightData)
