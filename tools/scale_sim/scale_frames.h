#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvola::scalesim {

// The output formats the simulator plays, one per family of indicators.
enum class FrameFormat {
    StatusGross,    // "st-gs": "ST,GS,+0012.50kg\r\n" / "US,GS,..."
    StatusNet,      // "st-nt": "ST,NT,-0001.20kg\r\n"
    Plain,          // "plain": "  12.345 kg\r\n"
    StatusBytes,    // "status-bytes": STX, status words A B C, 6 digits, 6 tare digits, CR, checksum
    Sma,            // "sma": LF, status, range, G, motion, reserved, 10-char weight, 3-char unit, CR
    SmaRequest,     // "sma-request": the same, only as the answer to <LF>W<CR>
    UnitLetters,    // "unit-letters": STX, polarity, 7-char weight, unit letter, G, status, CR LF
    Balance,        // "balance": sign, 9-char weight, space, 3-char unit (blank while unsteady)
    Balance22,      // "balance-22": the same after the 6-character ID code "G     "
    StabilityMark,  // "stability-mark": "?" while unsteady, space, sign, 9-char weight, space, unit
    PolarityLegend, // "polarity-legend": polarity, 7-char weight, 5-char unit, "?", legend "G"
    MtSics,         // "mt-sics": "S S      12.50 kg", only as the answer to "SI"
    XorChecksum,    // "stx-xor": STX, sign, 6 digits, decimal count, XOR checksum, ETX, no line end
};

bool parseFormat(const QString &text, FrameFormat *format);
// Every format's name, as --format takes it.
QStringList formatNames();

// The request an indicator of `format` waits for before it answers, if any.
std::optional<QByteArray> requestOf(FrameFormat format);
// Whether `format` carries a checksum that --checksum-error can spoil.
bool hasChecksum(FrameFormat format);

// What ends a frame: "crlf" (the default), "cr", "lf", or "none" for
// indicators that send no line end (the reader then relies on the silence
// between frames). False for any other text.
bool parseTerminator(const QString &text, QByteArray *terminator);

// One indicator frame for `weight` in `unit`. Formats with a framing of their
// own (STX, LF ... CR) ignore `terminator`; `wrongChecksum` spoils the
// checksum of the formats that have one.
QByteArray formatFrame(FrameFormat format, double weight, bool stable, const QString &unit,
                       const QByteArray &terminator = QByteArrayLiteral("\r\n"), bool wrongChecksum = false);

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
