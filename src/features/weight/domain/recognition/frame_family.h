#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tarvola {

// The output formats of weight indicators that the system reads. Each is a
// family: many indicators of different makers send the same layout. The
// stored setting is key(); "auto" (Automatic) recognises every frame anew.
enum class FrameFamily {
    Automatic,      // not a format: the setting that recognises them all
    StatusHeader,   // "ST,GS,+0012.50kg": ST/US/OL, GS/NT/TR, signed weight, unit
    StatusBytes,    // STX, three status bytes, 6 weight digits (+ 6 tare digits), CR, checksum
    Sma,            // LF, status, range, G/N, motion, reserved, 10-char weight, 3-char unit, CR
    UnitLetters,    // [STX] polarity, weight, unit letter (L/K/T/G/O), G/N, status (M/O/I/Z)
    Balance,        // 16 or 22 characters: sign, 8-char weight, 3-char unit (blank = not stable)
    StabilityMark,  // "?" / "^" / "v" / space, sign, 9-char weight, 3-char unit
    PolarityLegend, // polarity, 7-char weight, 5-char unit, "?" stability, G/NET/T legend
    MtSics,         // "S S", "S D", "S I", "S +", "S -" responses (request "SI")
    SmaRequest,     // the SMA format, asked for with <LF>W<CR>
    XorChecksum,    // STX, sign, 6 digits, decimal count, XOR checksum in hex, ETX
    PlainNumber,    // a number and a unit alone ("  12.345 kg")
};

// Every real format, in the order automatic recognition tries them.
const QList<FrameFamily> &recognisableFamilies();
// Every choice of the setting: Automatic first, then the formats.
const QList<FrameFamily> &familyChoices();

// Stored text of a family ("auto", "st-gs", ...), and back: an unknown or
// empty text is Automatic, so a file written by another version still reads.
QString familyKey(FrameFamily family);
FrameFamily familyFromKey(const QString &key);
// What the settings screen calls it, in French.
QString familyLabel(FrameFamily family);

// The request a reader sends to an indicator that answers only when asked,
// or nothing for the formats that are sent without a request.
std::optional<QByteArray> requestFor(FrameFamily family);

} // namespace tarvola
