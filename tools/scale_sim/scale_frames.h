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

// What ends a frame: "crlf" (the default), "cr", "lf", or "none" for
// indicators that send no line end (the reader then relies on the silence
// between frames). False for any other text.
bool parseTerminator(const QString &text, QByteArray *terminator);

// One indicator frame for `weight` in `unit`, ended by `terminator`.
QByteArray formatFrame(FrameFormat format, double weight, bool stable, const QString &unit,
                       const QByteArray &terminator = QByteArrayLiteral("\r\n"));

// How long one character takes on the line: a start bit, the data bits, the
// parity bit if any and the stop bits, at `baud` bits per second.
double characterSeconds(int baud, int dataBits, const QString &parity, int stopBits);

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
