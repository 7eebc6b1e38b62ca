#include "features/weight/domain/recognition/frame_decoders.h"

#include "features/weight/domain/entities/weight_data.h"

#include <array>
#include <cmath>
#include <cstring>

namespace tarvola {

namespace {

constexpr char kStx = '\x02';
constexpr char kEtx = '\x03';

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isPrintable(char c)
{
    return uchar(c) >= 0x20 && uchar(c) < 0x7F;
}
bool isUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

bool allPrintable(QByteArrayView text)
{
    for (const char c : text) {
        if (!isPrintable(c)) {
            return false;
        }
    }
    return true;
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == ' ') {
        ++begin;
    }
    while (end > begin && text[end - 1] == ' ') {
        --end;
    }
    return text.sliced(begin, end - begin);
}

QByteArrayView withoutTrailing(QByteArrayView text, const char *bytes)
{
    qsizetype end = text.size();
    while (end > 0 && std::strchr(bytes, text[end - 1]) != nullptr && text[end - 1] != '\0') {
        --end;
    }
    return text.first(end);
}

bool equalsNoCase(QByteArrayView a, const char *b)
{
    const qsizetype length = qsizetype(std::strlen(b));
    if (a.size() != length) {
        return false;
    }
    for (qsizetype i = 0; i < length; ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// A weight written in a field: optional sign, spaces allowed after it (a
// sign standing apart from the digits) and around the number, digits with
// at most one decimal point or decimal comma. Nothing else: a letter, a NUL
// or an 8-bit byte makes the field no number.
struct Number {
    double value = 0.0;
    bool negative = false;
};
std::optional<Number> numberField(QByteArrayView field, bool signAllowed = true)
{
    const QByteArrayView text = trimmed(field);
    qsizetype i = 0;
    Number number;
    if (signAllowed && i < text.size() && (text[i] == '+' || text[i] == '-')) {
        number.negative = text[i] == '-';
        ++i;
        while (i < text.size() && text[i] == ' ') {
            ++i;
        }
    }
    double integer = 0.0;
    double fraction = 0.0;
    double scale = 1.0;
    int integerDigits = 0;
    int digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            ++digits;
            if (point) {
                scale /= 10.0;
                fraction += (c - '0') * scale;
            } else {
                if (integerDigits > 0 || c != '0') {
                    ++integerDigits;
                }
                integer = integer * 10.0 + (c - '0');
            }
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || integerDigits > kMaxWeightDigits) {
        return std::nullopt;
    }
    number.value = integer + fraction;
    if (number.negative) {
        number.value = -number.value;
    }
    return number;
}

// The system's unit for a unit word of a frame, in any case; absent for a
// word that is no mass unit (pieces, percent, carats...).
std::optional<QString> unitWord(QByteArrayView word)
{
    const QByteArrayView text = trimmed(word);
    if (equalsNoCase(text, "kg")) {
        return QStringLiteral("kg");
    }
    if (equalsNoCase(text, "g")) {
        return QStringLiteral("g");
    }
    if (equalsNoCase(text, "lb") || equalsNoCase(text, "lbs")) {
        return QStringLiteral("lb");
    }
    if (equalsNoCase(text, "oz")) {
        return QStringLiteral("oz");
    }
    if (equalsNoCase(text, "t")) {
        return QStringLiteral("t");
    }
    return std::nullopt;
}

FrameReading noWeight(const QString &problem)
{
    FrameReading reading;
    reading.problem = problem;
    reading.stable = false;
    return reading;
}

FrameReading overRange(bool under)
{
    FrameReading reading = noWeight(under ? QStringLiteral("sous la portée de l'indicateur")
                                          : QStringLiteral("surcharge signalée par l'indicateur"));
    reading.overload = !under;
    reading.underRange = under;
    return reading;
}

int hexValue(char c)
{
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// STX, sign, six digits, the count of decimals (0 to 4), the XOR of the
// sign, digits and decimal count as two hex characters, ETX. No line end;
// sent ten times a second. No unit (kilograms) and no stability flag.
std::optional<FrameReading> decodeXorChecksum(QByteArrayView f)
{
    if (f.size() != 12 || f[0] != kStx || f[11] != kEtx || (f[1] != '+' && f[1] != '-') || f[8] < '0' || f[8] > '4') {
        return std::nullopt;
    }
    for (qsizetype i = 2; i < 8; ++i) {
        if (!isDigit(f[i])) {
            return std::nullopt;
        }
    }
    const int high = hexValue(f[9]);
    const int low = hexValue(f[10]);
    if (high < 0 || low < 0) {
        return std::nullopt;
    }
    uchar sum = 0;
    for (qsizetype i = 1; i <= 8; ++i) {
        sum ^= uchar(f[i]);
    }
    if (sum != uchar(high * 16 + low)) {
        return noWeight(QStringLiteral("somme de contrôle fausse"));
    }
    const auto number = numberField(f.sliced(2, 6), false);
    if (!number) {
        return std::nullopt;
    }
    FrameReading reading;
    reading.weight = (f[1] == '-' ? -1.0 : 1.0) * number->value / std::pow(10.0, f[8] - '0');
    return reading;
}

// STX, status words A, B and C, six digits of the shown weight, six of the
// tare (long form) or none (short form), CR, and an optional checksum
// (the low seven bits of every byte, checksum included, add up to 0).
// The parity bit (bit 7) of the status words is ignored.
std::optional<FrameReading> decodeStatusBytes(QByteArrayView f)
{
    if (f.size() < 11 || f[0] != kStx) {
        return std::nullopt;
    }
    const uchar a = uchar(f[1]) & 0x7F;
    const uchar b = uchar(f[2]) & 0x7F;
    const uchar c = uchar(f[3]) & 0x7F;
    if ((a & 0x60) != 0x20) { // bit 5 always 1, bit 6 always 0
        return std::nullopt;
    }
    const auto digitField = [&f](qsizetype from) {
        bool any = false;
        for (qsizetype i = from; i < from + 6; ++i) {
            if (isDigit(f[i])) {
                any = true;
            } else if (f[i] != ' ') {
                return false;
            }
        }
        return any;
    };
    // Leading zeros may be sent as spaces; a space between digits is no
    // number.
    const auto number = numberField(f.sliced(4, 6), false);
    if (!digitField(4) || !number) {
        return std::nullopt;
    }
    qsizetype cr = 10;
    if (f[10] != '\r') {
        if (f.size() < 17 || !digitField(10) || f[16] != '\r') {
            return std::nullopt;
        }
        cr = 16;
    }
    const qsizetype after = f.size() - cr - 1;
    if (after > 1) {
        return std::nullopt;
    }
    if (after == 1) {
        uint sum = 0;
        for (const char byte : f) {
            sum += uchar(byte) & 0x7F;
        }
        if ((sum & 0x7F) != 0) {
            return noWeight(QStringLiteral("somme de contrôle fausse"));
        }
    }
    const bool negative = b & 0x02;
    if (b & 0x04) {
        return overRange(negative);
    }
    FrameReading reading;
    switch (c & 0x07) {
    case 0:
        reading.unit = (b & 0x10) ? QStringLiteral("kg") : QStringLiteral("lb");
        break;
    case 1:
        reading.unit = QStringLiteral("g");
        break;
    case 2:
        reading.unit = QStringLiteral("t");
        break;
    case 3:
        reading.unit = QStringLiteral("oz");
        break;
    default:
        return noWeight(QStringLiteral("unité de l'indicateur non gérée"));
    }
    // Decimal code: 0 = x100, 1 = x10, 2 = x1, 3 = 0.X ... 7 = 0.0000X.
    reading.weight = (negative ? -1.0 : 1.0) * number->value * std::pow(10.0, 2 - int(a & 0x07));
    reading.stable = !(b & 0x08);
    reading.mode = (b & 0x01) ? WeighingMode::Net : WeighingMode::Gross;
    return reading;
}

// Status (space, Z zero, O over, U under, E/T/I errors), range digit,
// G/N/T (g/n high resolution), M motion or space, a reserved character, a
// 10-character weight, a 3-character unit. LF before and CR after are the
// line ends the assembler removed.
std::optional<FrameReading> decodeSma(QByteArrayView f)
{
    if (f.size() != 18 || !allPrintable(f) || std::strchr(" ZOUETI", f[0]) == nullptr || f[1] < '1' || f[1] > '9' ||
        std::strchr("GTNgn", f[2]) == nullptr || (f[3] != 'M' && f[3] != ' ')) {
        return std::nullopt;
    }
    if (f[0] == 'E' || f[0] == 'T' || f[0] == 'I') {
        return noWeight(QStringLiteral("erreur signalée par l'indicateur"));
    }
    if (f[0] == 'O' || f[0] == 'U') {
        return overRange(f[0] == 'U');
    }
    const auto number = numberField(f.sliced(5, 10));
    const auto unit = unitWord(f.sliced(15, 3));
    if (!number) {
        return std::nullopt;
    }
    if (!unit) {
        return noWeight(QStringLiteral("unité de l'indicateur non gérée"));
    }
    FrameReading reading;
    reading.weight = number->value;
    reading.unit = *unit;
    reading.stable = f[3] == ' ';
    reading.mode = f[2] == 'T'                    ? WeighingMode::Tare
                   : (f[2] == 'N' || f[2] == 'n') ? WeighingMode::Net
                                                  : WeighingMode::Gross;
    return reading;
}

// Splits on runs of spaces.
QList<QByteArrayView> words(QByteArrayView text)
{
    QList<QByteArrayView> all;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') {
            ++i;
        }
        const qsizetype start = i;
        while (i < text.size() && text[i] != ' ') {
            ++i;
        }
        if (i > start) {
            all.append(text.sliced(start, i - start));
        }
    }
    return all;
}

// "S S     100.00 g" stable, "S D ..." dynamic, "S I" busy, "S +" over,
// "S -" under; "ES", "ET", "EL" errors.
std::optional<FrameReading> decodeMtSics(QByteArrayView f)
{
    if (!allPrintable(f)) {
        return std::nullopt;
    }
    const QList<QByteArrayView> parts = words(f);
    if (parts.size() == 1 && (parts[0] == "ES" || parts[0] == "ET" || parts[0] == "EL")) {
        return noWeight(QStringLiteral("commande refusée par la balance"));
    }
    if (parts.size() < 2 || (parts[0] != "S" && parts[0] != "SI")) {
        return std::nullopt;
    }
    const QByteArrayView status = parts[1];
    if (status == "I" && parts.size() == 2) {
        return noWeight(QStringLiteral("balance occupée"));
    }
    if ((status == "+" || status == "-") && parts.size() == 2) {
        return overRange(status == "-");
    }
    if ((status != "S" && status != "D") || parts.size() < 4 || parts.size() > 5) {
        return std::nullopt;
    }
    // A sign may stand apart from its digits.
    QByteArray number = parts[2].toByteArray();
    qsizetype unitIndex = 3;
    if ((number == "-" || number == "+") && parts.size() == 5) {
        number += parts[3].toByteArray();
        unitIndex = 4;
    } else if (parts.size() == 5) {
        return std::nullopt;
    }
    const auto value = numberField(number);
    const auto unit = unitWord(parts[unitIndex]);
    if (!value) {
        return std::nullopt;
    }
    if (!unit) {
        return noWeight(QStringLiteral("unité de la balance non gérée"));
    }
    FrameReading reading;
    reading.weight = value->value;
    reading.unit = *unit;
    reading.stable = status == "S";
    return reading;
}

// The signed number and the unit after a header: "+0012.50kg", "-  12.5 kg",
// "+0012.50,kg", "+0012,50kg". The unit may be absent (kilograms).
std::optional<FrameReading> numberAndUnit(QByteArrayView rest)
{
    qsizetype i = 0;
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '+' || rest[i] == '-' || isDigit(rest[i]) ||
                               ((rest[i] == '.' || rest[i] == ',') && i + 1 < rest.size() && isDigit(rest[i + 1])))) {
        ++i;
    }
    const auto number = numberField(rest.first(i));
    if (!number) {
        return std::nullopt;
    }
    QByteArrayView unitPart = trimmed(rest.sliced(i));
    if (unitPart.startsWith(',')) {
        unitPart = trimmed(unitPart.sliced(1));
    }
    FrameReading reading;
    reading.weight = number->value;
    if (!unitPart.isEmpty()) {
        const auto unit = unitWord(unitPart);
        if (!unit) {
            return std::nullopt;
        }
        reading.unit = *unit;
    }
    return reading;
}

// "ST,GS,+0012.50kg": ST stable, US unstable, OL over range; GS gross, NT
// net, TR tare; then the signed weight and the unit.
std::optional<FrameReading> decodeStatusHeader(QByteArrayView f)
{
    if (f.size() < 4 || !allPrintable(f) || f[2] != ',') {
        return std::nullopt;
    }
    const QByteArrayView status = f.first(2);
    if (!equalsNoCase(status, "ST") && !equalsNoCase(status, "US") && !equalsNoCase(status, "OL")) {
        return std::nullopt;
    }
    QByteArrayView rest = f.sliced(3);
    WeighingMode mode = WeighingMode::Unknown;
    if (rest.size() >= 3 && rest[2] == ',') {
        const QByteArrayView kind = rest.first(2);
        if (equalsNoCase(kind, "GS")) {
            mode = WeighingMode::Gross;
        } else if (equalsNoCase(kind, "NT")) {
            mode = WeighingMode::Net;
        } else if (equalsNoCase(kind, "TR")) {
            mode = WeighingMode::Tare;
        } else {
            return std::nullopt;
        }
        rest = rest.sliced(3);
    }
    if (equalsNoCase(status, "OL")) {
        return overRange(false);
    }
    auto reading = numberAndUnit(rest);
    if (!reading) {
        return std::nullopt;
    }
    reading->stable = equalsNoCase(status, "ST");
    reading->mode = mode;
    return reading;
}

// Polarity, weight, unit, "?" when not stable, legend G / NET / T:
// "-    12.5 kg   ?NET". Either the "?" or a legend must be there, or the
// frame is a plain number.
std::optional<FrameReading> decodePolarityLegend(QByteArrayView f)
{
    if (!allPrintable(f)) {
        return std::nullopt;
    }
    QByteArrayView text = trimmed(f);
    WeighingMode mode = WeighingMode::Unknown;
    bool legend = false;
    for (const auto &[word, kind] : {std::pair{"NET", WeighingMode::Net}, std::pair{"N", WeighingMode::Net},
                                     std::pair{"G", WeighingMode::Gross}, std::pair{"T", WeighingMode::Tare}}) {
        const qsizetype length = qsizetype(std::strlen(word));
        if (text.size() > length && text.endsWith(word) &&
            (text[text.size() - length - 1] == ' ' || text[text.size() - length - 1] == '?')) {
            mode = kind;
            legend = true;
            text = text.first(text.size() - length);
            break;
        }
    }
    text = trimmed(text);
    bool unstable = false;
    if (text.endsWith('?')) {
        unstable = true;
        text = trimmed(text.first(text.size() - 1));
    }
    if (!legend && !unstable) {
        return std::nullopt;
    }
    // What is left: polarity, weight, unit.
    qsizetype unitStart = text.size();
    while (unitStart > 0 && text[unitStart - 1] != ' ' && !isDigit(text[unitStart - 1])) {
        --unitStart;
    }
    const auto number = numberField(text.first(unitStart));
    const auto unit = unitWord(text.sliced(unitStart));
    if (!number || !unit) {
        return std::nullopt;
    }
    FrameReading reading;
    reading.weight = number->value;
    reading.unit = *unit;
    reading.stable = !unstable;
    reading.mode = mode;
    return reading;
}

// 16 characters: a mark (space stable, "?" unstable, "^" over, "v" under),
// a space, the sign, a 9-character weight, a space, a 3-character unit.
// Over and under range may also come as the mark alone.
std::optional<FrameReading> decodeStabilityMark(QByteArrayView f)
{
    if (!allPrintable(f)) {
        return std::nullopt;
    }
    const QByteArrayView text = trimmed(f);
    if (text == "^" || text == "v") {
        return overRange(text == "v");
    }
    if (f.size() != 16 || std::strchr(" ?^v", f[0]) == nullptr || f[1] != ' ' || (f[2] != ' ' && f[2] != '-') ||
        f[12] != ' ') {
        return std::nullopt;
    }
    if (f[0] == '^' || f[0] == 'v') {
        return overRange(f[0] == 'v');
    }
    const auto number = numberField(f.sliced(2, 10));
    const auto unit = unitWord(f.sliced(13, 3));
    if (!number || !unit) {
        return std::nullopt;
    }
    FrameReading reading;
    reading.weight = number->value;
    reading.unit = *unit;
    reading.stable = f[0] == ' ';
    return reading;
}

// 16 characters less the line end: sign or space, a 9-character weight, a
// space, a 3-character unit, blank while the balance is not stable. The
// 22-character form puts a 6-character ID code first (N net, G gross, T
// tare). "Stat" lines and over/under codes carry no weight.
std::optional<FrameReading> decodeBalance(QByteArrayView f)
{
    if ((f.size() != 14 && f.size() != 20) || !allPrintable(f)) {
        return std::nullopt;
    }
    WeighingMode mode = WeighingMode::Unknown;
    QByteArrayView body = f;
    if (f.size() == 20) {
        const QByteArrayView id = trimmed(f.first(6));
        if (id.startsWith("Stat")) {
            return noWeight(QStringLiteral("état signalé par la balance"));
        }
        if (id == "N" || id == "N1") {
            mode = WeighingMode::Net;
        } else if (id == "G" || id == "G#") {
            mode = WeighingMode::Gross;
        } else if (id == "T" || id == "T1" || id == "T2") {
            mode = WeighingMode::Tare;
        } else if (!id.isEmpty() && !isUpper(id[0])) {
            return std::nullopt;
        }
        body = f.sliced(6);
    }
    const QByteArrayView whole = trimmed(body);
    if (whole == "H" || whole == "HH") {
        return overRange(false);
    }
    if (whole == "L" || whole == "LL") {
        return overRange(true);
    }
    if (std::strchr("+- ", body[0]) == nullptr || body[10] != ' ') {
        return std::nullopt;
    }
    const auto number = numberField(body.first(10));
    if (!number) {
        return std::nullopt;
    }
    FrameReading reading;
    reading.weight = number->value;
    reading.mode = mode;
    const QByteArrayView unitText = trimmed(body.sliced(11, 3));
    if (unitText.isEmpty()) {
        reading.stable = false; // no unit while the balance settles
        return reading;
    }
    const auto unit = unitWord(unitText);
    if (!unit) {
        return noWeight(QStringLiteral("unité de la balance non gérée"));
    }
    reading.unit = *unit;
    reading.stable = true;
    return reading;
}

// [STX] polarity, weight, then glued to it the unit letter in its column
// (L pounds, K kilograms, T tonnes, G grams, O ounces), then G/N (gross,
// net) and a status (space valid, M motion, O over/under range, I invalid,
// Z centre of zero), or a single error flag (space, M, O). "^^^^^^^" and
// "]]]]]]]" are over and under range.
std::optional<FrameReading> decodeUnitLetters(QByteArrayView f)
{
    QByteArrayView text = f;
    if (text.startsWith(kStx)) {
        text = text.sliced(1);
    }
    text = withoutTrailing(text, "\r\n\x03");
    if (text.size() < 3 || !allPrintable(text)) {
        return std::nullopt;
    }
    // The letters are the last two or three characters.
    qsizetype unitAt = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isUpper(text[i]) || text[i] == '^' || text[i] == ']') {
            unitAt = i;
            break;
        }
    }
    if (unitAt < 1) {
        return std::nullopt;
    }
    const QByteArrayView weightPart = text.first(unitAt);
    QByteArrayView letters = text.sliced(unitAt);
    if (letters.startsWith('^') || letters.startsWith(']')) {
        const char mark = letters[0];
        while (letters.startsWith(mark)) {
            letters = letters.sliced(1);
        }
        if (trimmed(weightPart).size() > 1) {
            return std::nullopt;
        }
        return overRange(mark == ']');
    }
    if (letters.size() > 3 || std::strchr("LKTGO", letters[0]) == nullptr) {
        return std::nullopt;
    }
    WeighingMode mode = WeighingMode::Unknown;
    char status = ' ';
    if (letters.size() >= 2 && (letters[1] == 'G' || letters[1] == 'N')) {
        mode = letters[1] == 'G' ? WeighingMode::Gross : WeighingMode::Net;
        if (letters.size() == 3) {
            status = letters[2];
            if (std::strchr(" IMOZ", status) == nullptr) {
                return std::nullopt;
            }
        }
    } else if (letters.size() == 2) {
        status = letters[1];
        if (std::strchr(" MO", status) == nullptr) {
            return std::nullopt;
        }
    } else if (letters.size() == 3) {
        return std::nullopt;
    }
    // The weight field runs up to the letters, glued: no space before them.
    if (weightPart.endsWith(' ')) {
        return std::nullopt;
    }
    const auto number = numberField(weightPart);
    if (!number) {
        return std::nullopt;
    }
    if (status == 'O') {
        return overRange(number->negative);
    }
    if (status == 'I') {
        return noWeight(QStringLiteral("poids non valide signalé par l'indicateur"));
    }
    FrameReading reading;
    reading.weight = number->value;
    static const std::array<std::pair<char, const char *>, 5> units{
        {{'L', "lb"}, {'K', "kg"}, {'T', "t"}, {'G', "g"}, {'O', "oz"}}};
    for (const auto &[letter, unit] : units) {
        if (letters[0] == letter) {
            reading.unit = QString::fromLatin1(unit);
        }
    }
    reading.stable = status != 'M';
    reading.mode = mode;
    return reading;
}

// A number and a unit alone, spaces around: "  12.345 kg", "12.5". Nothing
// says whether it is stable.
std::optional<FrameReading> decodePlainNumber(QByteArrayView f)
{
    if (!allPrintable(f)) {
        return std::nullopt;
    }
    const QByteArrayView text = trimmed(f);
    if (text.isEmpty() || !(isDigit(text[0]) || text[0] == '+' || text[0] == '-' || text[0] == '.')) {
        return std::nullopt;
    }
    return numberAndUnit(text);
}

} // namespace

std::optional<FrameReading> decodeFrame(FrameFamily family, QByteArrayView frame)
{
    // A frame handed over with its line ends (not cut by the assembler) is
    // read without them; a frame that began with STX keeps all its bytes.
    if (!frame.startsWith(kStx)) {
        while (frame.endsWith('\r') || frame.endsWith('\n')) {
            frame.chop(1);
        }
        while (frame.startsWith('\r') || frame.startsWith('\n')) {
            frame = frame.sliced(1);
        }
    }
    switch (family) {
    case FrameFamily::XorChecksum:
        return decodeXorChecksum(frame);
    case FrameFamily::StatusBytes:
        return decodeStatusBytes(frame);
    case FrameFamily::Sma:
    case FrameFamily::SmaRequest:
        return decodeSma(frame);
    case FrameFamily::MtSics:
        return decodeMtSics(frame);
    case FrameFamily::StatusHeader:
        return decodeStatusHeader(frame);
    case FrameFamily::PolarityLegend:
        return decodePolarityLegend(frame);
    case FrameFamily::StabilityMark:
        return decodeStabilityMark(frame);
    case FrameFamily::Balance:
        return decodeBalance(frame);
    case FrameFamily::UnitLetters:
        return decodeUnitLetters(frame);
    case FrameFamily::PlainNumber:
        return decodePlainNumber(frame);
    case FrameFamily::Automatic:
        break;
    }
    if (auto recognised = recogniseFrame(frame)) {
        return recognised->reading;
    }
    return std::nullopt;
}

std::optional<Recognition> recogniseFrame(QByteArrayView frame)
{
    for (const FrameFamily family : recognisableFamilies()) {
        if (auto reading = decodeFrame(family, frame)) {
            return Recognition{family, *reading};
        }
    }
    return std::nullopt;
}

QString unrecognisedReason(QByteArrayView frame)
{
    bool highBit = false;
    bool control = false;
    for (const char c : frame) {
        if (uchar(c) >= 0x80) {
            highBit = true;
        } else if (uchar(c) < 0x20 && c != kStx && c != kEtx && c != '\r' && c != '\n') {
            control = true;
        }
    }
    if (highBit) {
        QByteArray sevenBits = frame.toByteArray();
        for (char &c : sevenBits) {
            c = char(uchar(c) & 0x7F);
        }
        if (recogniseFrame(sevenBits)) {
            return QStringLiteral("trame lue sur 8 bits alors que l'indicateur envoie 7 bits et une parité : "
                                  "réglez le port en 7 bits de données, parité paire ou impaire");
        }
        return QStringLiteral("octet sur 8 bits dans la trame : vérifiez la vitesse, les bits de données et la "
                              "parité du port");
    }
    if (control) {
        return QStringLiteral("octet de contrôle (NUL ou autre) dans la trame");
    }
    return QStringLiteral("format de trame non reconnu");
}

} // namespace tarvola
