#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>

namespace tarvola {

// One reading of the scale indicator, parsed from one block of received text.
// Value equality over all fields, the reception time included: two readings of
// the same text taken at different moments are different readings.
struct WeightData {
    QString raw;                  // the text as received, untrimmed
    std::optional<double> weight; // first number of the text; absent when none
    QString unit = QStringLiteral("kg");
    bool isStable = false;
    QDateTime timestamp;

    // Never fails and never throws, whatever the bytes: a text without a
    // number gives a reading without weight. Recognition rules:
    //  - stable when the upper-cased, trimmed text contains "ST" anywhere;
    //  - weight: first match of [-+]?\d*\.?\d+ (an out-of-range number that
    //    reads as infinite counts as no number);
    //  - unit: the first of kg, g, lb, oz (any case) standing on its own, that
    //    is, with no letter right before or after it, so the G of a status
    //    word such as "GS" is not a unit; "kg" when none is found.
    static WeightData fromRawString(const QString &raw);
    // Same, with the reception time given (deterministic tests, benchmarks).
    static WeightData fromRawString(const QString &raw, const QDateTime &receivedAt);

    bool operator==(const WeightData &) const = default;
};

} // namespace tarvola

Q_DECLARE_METATYPE(tarvola::WeightData)
