/*
 * Turns one received frame into a WeightData: the text's Latin-1 bytes go through recogniseFrame,
 * the first family that decodes them sets the reading, and fromReading copies what was decoded.
 * When nothing takes the frame, a reading without weight or family carries the reason.
 * weightInKilograms later converts whatever unit was kept.
 */
#include "features/weight/domain/entities/weight_data.h"

namespace tarvola {

WeightData WeightData::fromRawString(const QString &raw)
{
    return fromRawString(raw, QDateTime::currentDateTime());
}

WeightData WeightData::fromRawString(const QString &raw, const QDateTime &receivedAt)
{
    const QByteArray bytes = raw.toLatin1(); // one byte per character, as received
    if (const auto recognised = recogniseFrame(bytes)) {
        return fromReading(raw, receivedAt, recognised->family, recognised->reading);
    }
    // No family took the bytes, so unrecognisedReason explains why and the reading stays without
    // weight.
    FrameReading none;
    none.problem = unrecognisedReason(bytes);
    return fromReading(raw, receivedAt, std::nullopt, none);
}

WeightData WeightData::fromReading(const QString &raw, const QDateTime &receivedAt, std::optional<FrameFamily> family,
                                   const FrameReading &reading)
{
    WeightData data;
    data.raw = raw;
    data.timestamp = receivedAt;
    data.family = family;
    data.weight = reading.weight;
    data.unit = reading.unit;
    // A decoder that leaves stable unset counts as unstable, and a reading without weight is never
    // stable.
    data.isStable = reading.weight.has_value() && reading.stable.value_or(false);
    data.mode = reading.mode;
    data.isOverload = reading.overload;
    data.isUnderRange = reading.underRange;
    data.problem = reading.problem;
    // Only a missing reason is filled in, so a decoder's own reason is kept.
    if (!reading.weight && data.problem.isEmpty()) {
        data.problem = QStringLiteral("aucun poids dans la trame");
    }
    return data;
}

std::optional<double> WeightData::weightInKilograms() const
{
    if (!weight) {
        return std::nullopt;
    }
    // Units compare in any case, and any other unit is returned unchanged as kilograms; for
    // example 2500 g gives 2.5 and 10 lb gives 4.5359237.
    const QString lower = unit.toLower();
    if (lower == QLatin1String("g")) {
        return *weight / 1000.0;
    }
    if (lower == QLatin1String("t")) {
        return *weight * 1000.0;
    }
    if (lower == QLatin1String("lb")) {
        return *weight * 0.45359237;
    }
    if (lower == QLatin1String("oz")) {
        return *weight * 0.028349523125;
    }
    return *weight;
}

} // namespace tarvola
