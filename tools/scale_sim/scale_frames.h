#pragma once

#include <QByteArray>
#include <QString>

namespace tarvola::scalesim {

enum class FrameFormat {
    StatusGross, // "ST,GS,+0012.50kg\r\n" / "US,GS,..."
    StatusNet,   // "ST,NT,-0001.20kg\r\n"
    Plain,       // "  12.345 kg\r\n"
};

bool parseFormat(const QString &text, FrameFormat *format);

// One indicator frame for `weight` in `unit`.
QByteArray formatFrame(FrameFormat format, double weight, bool stable, const QString &unit);

// How the weight moves over time.
struct WeightProfile {
    double target = 12.5;
    bool truck = false;         // drives on: rises, sways, then settles
    double settleSeconds = 6.0; // truck: time until the reading is steady
    bool forceUnstable = false; // every frame reports "unstable"
};

// The weight shown `seconds` after the start, and whether it is steady.
std::pair<double, bool> weightAt(const WeightProfile &profile, double seconds);

} // namespace tarvola::scalesim
