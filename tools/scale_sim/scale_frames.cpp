/*
 * Builds the byte frames that simulated weighing indicators send, one layout per FrameFormat, and
 * models how a shown weight moves over time. Format names and enum values come from one table that
 * both parsing and listing walk. requestOf and hasChecksum report per-format behaviour a sender
 * has to honour. formatFrame keeps no state: each call turns one weight and stability flag, such
 * as the pair weightAt returns, into one complete frame. characterSeconds gives the line time of
 * one character for pacing output.
 */
#include "scale_frames.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvola::scalesim {

namespace {

struct FormatName {
    FrameFormat format;
    const char *name;
};

// parseFormat and formatNames both walk this table, so an entry added here is accepted by --format
// and listed too, in this order.
constexpr FormatName kFormats[] = {
    {FrameFormat::StatusGross, "st-gs"},
    {FrameFormat::StatusNet, "st-nt"},
    {FrameFormat::Plain, "plain"},
    {FrameFormat::StatusBytes, "status-bytes"},
    {FrameFormat::Sma, "sma"},
    {FrameFormat::SmaRequest, "sma-request"},
    {FrameFormat::UnitLetters, "unit-letters"},
    {FrameFormat::Balance, "balance"},
    {FrameFormat::Balance22, "balance-22"},
    {FrameFormat::StabilityMark, "stability-mark"},
    {FrameFormat::PolarityLegend, "polarity-legend"},
    {FrameFormat::MtSics, "mt-sics"},
    {FrameFormat::XorChecksum, "stx-xor"},
};

// Formats one double with a printf pattern as Latin-1 bytes, e.g. "%+08.2f" with 12.5 gives
// "+0012.50".
QByteArray field(const char *pattern, double value)
{
    return QString::asprintf(pattern, value).toLatin1();
}

// Pads with spaces to `width` and cuts longer text, so "kg" at 3 becomes "kg " and "tonnes"
// becomes "ton".
QByteArray leftJustified(const QString &text, int width)
{
    return text.toLatin1().leftJustified(width, ' ', true);
}

// Case-insensitive; anything starting with "lb" is 'L', and any unit not matched here, empty
// included, falls back to 'K'.
char unitLetter(const QString &unit)
{
    const QString lower = unit.toLower();
    if (lower.startsWith(QLatin1String("lb"))) {
        return 'L';
    }
    if (lower == QLatin1String("g")) {
        return 'G';
    }
    if (lower == QLatin1String("t")) {
        return 'T';
    }
    if (lower == QLatin1String("oz")) {
        return 'O';
    }
    return 'K';
}

// The weight on six digits without a point, with as many decimals (two at
// most) as fit, as an indicator's display shows it.
struct SixDigits {
    QByteArray digits;
    int decimals = 0;
};
// Drops decimals until the scaled weight fits six digits: 12.5 gives 1250, "001250" with 2
// decimals; 12345.67 at 2 decimals exceeds 999999.5, so at 1 it gives "123457". The sign is
// dropped, and weights too large even at 0 decimals clamp to 999999.
SixDigits sixDigits(double weight)
{
    int decimals = 2;
    while (decimals > 0 && std::fabs(weight) * std::pow(10.0, decimals) >= 999999.5) {
        --decimals;
    }
    const qint64 value = std::min<qint64>(qint64(std::llround(std::fabs(weight) * std::pow(10.0, decimals))), 999999);
    return {QByteArray::number(value).rightJustified(6, '0'), decimals};
}

} // namespace

// Exact, case-sensitive match; on false `*format` is left untouched.
bool parseFormat(const QString &text, FrameFormat *format)
{
    for (const FormatName &entry : kFormats) {
        if (text == QLatin1String(entry.name)) {
            *format = entry.format;
            return true;
        }
    }
    return false;
}

QStringList formatNames()
{
    QStringList names;
    for (const FormatName &entry : kFormats) {
        names << QString::fromLatin1(entry.name);
    }
    return names;
}

// nullopt means the indicator sends frames without waiting for a request.
std::optional<QByteArray> requestOf(FrameFormat format)
{
    switch (format) {
    case FrameFormat::MtSics:
        return QByteArrayLiteral("SI\r\n");
    case FrameFormat::SmaRequest:
        return QByteArrayLiteral("\nW\r");
    default:
        return std::nullopt;
    }
}

bool hasChecksum(FrameFormat format)
{
    return format == FrameFormat::StatusBytes || format == FrameFormat::XorChecksum;
}

// Case-sensitive; `*terminator` is left untouched on false.
bool parseTerminator(const QString &text, QByteArray *terminator)
{
    if (text == QLatin1String("crlf")) {
        *terminator = "\r\n";
    } else if (text == QLatin1String("cr")) {
        *terminator = "\r";
    } else if (text == QLatin1String("lf")) {
        *terminator = "\n";
    } else if (text == QLatin1String("none")) {
        *terminator = QByteArray();
    } else {
        return false;
    }
    return true;
}

QByteArray formatFrame(FrameFormat format, double weight, bool stable, const QString &unit,
                       const QByteArray &terminator, bool wrongChecksum)
{
    // Formats that print fabs(weight) take the sign from this flag.
    const bool negative = weight < 0;
    switch (format) {
    case FrameFormat::StatusGross:
    case FrameFormat::StatusNet: {
        const QByteArray status = stable ? "ST" : "US";
        const QByteArray kind = format == FrameFormat::StatusGross ? "GS" : "NT";
        // E.g. 12.5 kg while stable gives "ST,GS,+0012.50kg\r\n".
        return status + ',' + kind + ',' + field("%+08.2f", weight) + unit.toLatin1() + terminator;
    }
    case FrameFormat::Plain:
        return field("  %.3f ", weight) + unit.toLatin1() + terminator;
    case FrameFormat::StatusBytes: {
        // A: the decimals (code 2 + decimals), count by 1, bit 5 set. B: kg, motion,
        // sign, bit 5 set. C: grams in bit 0, bit 5 set.
        const bool kilograms = !unit.toLower().startsWith(QLatin1String("lb"));
        const bool grams = unit.toLower() == QLatin1String("g");
        const SixDigits shown = sixDigits(weight);
        const char a = char(0x20 | 0x08 | (2 + shown.decimals)); // decimal code: 2 = X, 3 = 0.X, 4 = 0.0X
        const char b = char(0x20 | (kilograms ? 0x10 : 0) | (stable ? 0 : 0x08) | (negative ? 0x02 : 0));
        const char c = char(0x20 | (grams ? 0x01 : 0));
        // The tare field is always six zeros.
        QByteArray frame = QByteArray("\x02") + a + b + c + shown.digits + "000000" + '\r';
        uint sum = 0;
        // Sums the low 7 bits of every byte, STX and CR included; the appended byte makes the
        // total 0 modulo 128, and wrongChecksum adds 1 so the check fails by one.
        for (const char byte : frame) {
            sum += uchar(byte) & 0x7F;
        }
        frame.append(char((-int(sum) + (wrongChecksum ? 1 : 0)) & 0x7F));
        return frame;
    }
    case FrameFormat::Sma:
    case FrameFormat::SmaRequest:
        // Ignores `terminator` and always ends in CR; any unit starting with "lb" is written as
        // "lb".
        return QByteArray("\n 1G") + (stable ? ' ' : 'M') + ' ' + field("%10.3f", weight) +
               leftJustified(unit.toLower().startsWith(QLatin1String("lb")) ? QStringLiteral("lb") : unit, 3) + '\r';
    case FrameFormat::UnitLetters:
        return QByteArray("\x02") + (negative ? '-' : ' ') + field("%7.2f", std::fabs(weight)) + unitLetter(unit) +
               'G' + (stable ? ' ' : 'M') + "\r\n";
    case FrameFormat::Balance:
    case FrameFormat::Balance22:
        // Balance22 adds the ID code in front; the unit goes blank while unsteady.
        return QByteArray(format == FrameFormat::Balance22 ? "G     " : "") + (negative ? '-' : '+') +
               field("%9.2f", std::fabs(weight)) + ' ' + (stable ? leftJustified(unit, 3) : QByteArray("   ")) +
               terminator;
    case FrameFormat::StabilityMark:
        return QByteArray(1, stable ? ' ' : '?') + ' ' + (negative ? '-' : ' ') + field("%9.2f", std::fabs(weight)) +
               ' ' + leftJustified(unit, 3) + terminator;
    case FrameFormat::PolarityLegend:
        return QByteArray(1, negative ? '-' : ' ') + ' ' + field("%7.2f", std::fabs(weight)) + ' ' +
               leftJustified(unit, 5) + (stable ? ' ' : '?') + "G  " + terminator;
    case FrameFormat::MtSics:
        return QByteArray("S ") + (stable ? 'S' : 'D') + ' ' + field("%10.2f", weight) + ' ' + unit.toLatin1() + "\r\n";
    case FrameFormat::XorChecksum: {
        const SixDigits shown = sixDigits(weight);
        // E.g. 12.5 gives "+0012502": sign, six digits, then the decimal count.
        const QByteArray body = QByteArray(1, negative ? '-' : '+') + shown.digits + char('0' + shown.decimals);
        uchar sum = 0;
        // XORs the body only, STX excluded, and sends it as two uppercase hex digits, high nibble
        // first; wrongChecksum flips bit 0.
        for (const char byte : body) {
            sum ^= uchar(byte);
        }
        if (wrongChecksum) {
            sum ^= 0x01;
        }
        return QByteArray("\x02") + body + QByteArray::number(sum >> 4, 16).toUpper() +
               QByteArray::number(sum & 0x0F, 16).toUpper() + '\x03';
    }
    }
    // Reached only for a value outside the enumerators.
    return {};
}

double characterSeconds(int baud, int dataBits, const QString &parity, int stopBits)
{
    // Any parity other than "none" counts one bit, and baud is held at 1 or more so the division
    // stays finite; 9600 baud, 8N1 gives 10/9600, about 1.04 ms.
    const int parityBits = parity.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0 ? 0 : 1;
    return double(1 + dataBits + parityBits + stopBits) / double(std::max(1, baud));
}

std::pair<double, bool> weightAt(const WeightProfile &profile, double seconds)
{
    if (!profile.truck) {
        // Without a truck the weight is constant, and only forceUnstable makes it unsteady.
        return {profile.target, !profile.forceUnstable};
    }
    // A first-order rise with a damped sway on top, like a loaded truck
    // rolling onto the platform and coming to rest.
    const double settle = std::max(0.5, profile.settleSeconds);
    const double rise = 1.0 - std::exp(-seconds / (settle / 5.0));
    const double sway =
        0.03 * profile.target * std::exp(-seconds / (settle / 3.0)) * std::sin(2.0 * std::numbers::pi * 1.3 * seconds);
    double weight = profile.target * rise + sway;
    // From `settle` on, the weight snaps to the exact target so steady frames never show leftover
    // rise or sway.
    const bool steady = seconds >= settle;
    if (steady) {
        weight = profile.target;
    }
    // Rounded to hundredths, matching the two decimals most formats print.
    return {std::round(weight * 100.0) / 100.0, steady && !profile.forceUnstable};
}

} // namespace tarvola::scalesim
