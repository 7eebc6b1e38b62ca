#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <chrono>
#include <optional>

namespace tarvola {

// How long a reading describes what is on the scale. An older one is shown
// as such ("Pas de lecture récente") and is never captured.
inline constexpr std::chrono::milliseconds kReadingFreshness{2000};

// One reading of the scale indicator, parsed from one frame of received text.
// Value equality over all fields, the reception time included: two readings of
// the same text taken at different moments are different readings.
struct WeightData {
    QString raw;                  // the frame as received, untrimmed, without its line end
    std::optional<double> weight; // first number of the text; absent when none
    QString unit = QStringLiteral("kg");
    bool isStable = true;
    QDateTime timestamp;

    // Never fails and never throws, whatever the bytes: a text without a
    // number gives a reading without weight. Recognition rules:
    //  - weight: first match of [-+]?\d*\.?\d+; a number with more than
    //    kMaxWeightDigits digits before its point (leading zeros aside), or
    //    that reads as infinite, is not a weight: no indicator sends one, and
    //    it could not be shown;
    //  - unit: the letters that follow the number (spaces allowed between)
    //    when they begin with kg, g, lb, oz or t, in any case ("lbs", "KG",
    //    "lbST"); the status words GS, NT, ST and US standing there are
    //    skipped, so the G of "GS" is not grams; "kg" when none is found;
    //  - stability: the words US (unstable) and ST (stable), standing alone
    //    in any case, carry it; US wins when both appear; a frame without
    //    either counts as stable.
    static WeightData fromRawString(const QString &raw);
    // Same, with the reception time given (deterministic tests, benchmarks).
    static WeightData fromRawString(const QString &raw, const QDateTime &receivedAt);

    // The weight converted to kilograms from the reading's unit; absent
    // without a weight.
    std::optional<double> weightInKilograms() const;

    bool operator==(const WeightData &) const = default;
};

inline constexpr int kMaxWeightDigits = 9;

} // namespace tarvola

Q_DECLARE_METATYPE(tarvola::WeightData)
