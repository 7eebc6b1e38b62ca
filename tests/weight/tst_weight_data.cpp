// Frames of the indicator families, laid out as their manuals give them,
// read as a person reading the indicator's display would read them.
#include "features/weight/domain/entities/weight_data.h"
#include "features/weight/domain/recognition/weight_frame_recognizer.h"
#include "support/weight/documented_frames.h"

#include <QtTest>

using namespace tarvola;
using namespace tarvola::testing;

namespace {

// "12.5 kg stable gross", "- overload": one comparable text.
QString summary(const WeightData &reading)
{
    // The 'g' format with 12 significant digits drops trailing zeros, so the frame's 12.50 prints
    // as "12.5" and 15000 as "15000". This is why the expected texts leave out the zeros that the
    // frames carry. Without a weight the text is a lone dash, and the unit is not shown.
    QString text =
        reading.weight ? QString::number(*reading.weight, 'g', 12) + u' ' + reading.unit : QStringLiteral("-");
    // Stability is written only next to a weight. Readings without a weight show "-", "- overload"
    // or "- under" and carry no stability word. The data test checks their isStable flag on its
    // own.
    if (reading.weight) {
        text += reading.isStable ? QStringLiteral(" stable") : QStringLiteral(" unstable");
    }
    // Unknown mode adds nothing. Formats without a gross/net field, such as MT-SICS replies or a
    // plain number, therefore end right after the stability word.
    switch (reading.mode) {
    case WeighingMode::Gross:
        text += QStringLiteral(" gross");
        break;
    case WeighingMode::Net:
        text += QStringLiteral(" net");
        break;
    case WeighingMode::Tare:
        text += QStringLiteral(" tare");
        break;
    case WeighingMode::Unknown:
        break;
    }
    // Overload and under-range are appended one after the other, behind the mode. The data rows
    // set at most one of them, so each expected text ends in a single flag word.
    if (reading.isOverload) {
        text += QStringLiteral(" overload");
    }
    if (reading.isUnderRange) {
        text += QStringLiteral(" under");
    }
    return text;
}

// Turns the optional family into the text compared with the "family" column. No recognised family
// gives "none", which is what every row with an unreadable layout expects.
QString key(const std::optional<FrameFamily> &family)
{
    return family ? familyKey(*family) : QStringLiteral("none");
}

} // namespace

// Each private slot is one Qt Test case. A slot ending in _data fills the rows for the slot of the
// same name, and QTest runs that slot once per row.
class TestWeightData : public QObject {
    Q_OBJECT
private slots:
    void documentedFramesReadAsTheIndicatorShows_data();
    void documentedFramesReadAsTheIndicatorShows();
    void forcedFamilyReadsOnlyItsFrames();
    void formatsWithoutStabilitySettleOnRepeatedWeights();
    void anotherFormatCountsAfterTwoFramesInARow();
    void tareLinesAreNotPublished();
    void keepsRawTextAndStampsReceptionTime();
    void convertsToKilograms_data();
    void convertsToKilograms();
    void survivesArbitraryBytes();
};

// A row holds the raw bytes, the expected family key and the expected summary. A row may expect a
// family together with "-", meaning the layout was recognised but its content was refused, as with
// a wrong checksum or an error reply. "none" means no layout matched.
void TestWeightData::documentedFramesReadAsTheIndicatorShows_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("shown");

    // Header format of the common indicators' manuals: ST/US/OL, GS/NT/TR,
    // a signed weight, the unit.
    QTest::newRow("header: stable gross") << QByteArray("ST,GS,+0012.50kg") << "st-gs"
                                          << "12.5 kg stable gross";
    // A space between the digits and the unit is dropped, and the minus sign is kept: -0001.20
    // becomes -1.2 kg.
    QTest::newRow("header: unstable net, negative") << QByteArray("US,NT,-0001.20 kg") << "st-gs"
                                                    << "-1.2 kg unstable net";
    QTest::newRow("header: truck") << QByteArray("ST,GS,+015000kg") << "st-gs"
                                   << "15000 kg stable gross";
    // With the OL header the digits parse, yet no weight is published; only the overload flag
    // remains.
    QTest::newRow("header: over range") << QByteArray("OL,GS,+9999.99kg") << "st-gs"
                                        << "- overload";
    // fromRawString returns tare lines in Tare mode. The recognizer in tareLinesAreNotPublished
    // holds such a line back instead.
    QTest::newRow("header: tare line") << QByteArray("ST,TR,+0002.00kg") << "st-gs"
                                       << "2 kg stable tare";
    // With no G/N field the mode stays Unknown, so the text ends at "stable". The run of spaces
    // before "g" is trimmed.
    QTest::newRow("header: balance without G/N field") << QByteArray("ST,+00123.45  g") << "st-gs"
                                                       << "123.45 g stable";
    // The comma before the unit acts as a field separator. In the decimal comma row below, the
    // comma sits between digits and acts as a decimal point.
    QTest::newRow("header: sign apart, comma before the unit") << QByteArray("ST,GS,-   12.50,kg") << "st-gs"
                                                               << "-12.5 kg stable gross";
    QTest::newRow("header: decimal comma") << QByteArray("ST,NT,+0012,50kg") << "st-gs"
                                           << "12.5 kg stable net";
    QTest::newRow("header: pounds") << QByteArray("ST,GS,+0027.55lb") << "st-gs"
                                    << "27.55 lb stable gross";

    // Continuous output with STX and three status bytes (the continuous
    // output appendix of indicator manuals): A = decimal code (bits 0-2),
    // count-by (3-4), 1 (5); B = net (0), negative (1), out of range (2),
    // motion (3), kg (4), 1 (5); C = 1 (5). Six digits without point, six
    // of tare, CR, checksum.
    QTest::newRow("status bytes long: 15000 kg")
        << statusBytesFrame('*', '0', ' ', "015000", "000000", true) << "status-bytes"
        << "15000 kg stable gross";
    // The short form, without tare digits and checksum, reads the same as the long one.
    QTest::newRow("status bytes short, no checksum")
        << statusBytesFrame('*', '0', ' ', "015000", "", false) << "status-bytes"
        << "15000 kg stable gross";
    // Only the first status byte differs from the 15000 kg row. The digits 001500 come out as
    // 15000, as the row name's x10 dummy zero says.
    QTest::newRow("status bytes: x10 dummy zero")
        << statusBytesFrame(')', '0', ' ', "001500", "", true) << "status-bytes"
        << "15000 kg stable gross";
    // The six weight digits 001250 with two decimals give 12.50, shown as 12.5. The tare digits
    // 000200 do not change the weight.
    QTest::newRow("status bytes: two decimals, motion, net")
        << statusBytesFrame(',', '9', ' ', "001250", "000200", true) << "status-bytes"
        << "12.5 kg unstable net";
    QTest::newRow("status bytes: negative, pounds")
        << statusBytesFrame('*', '\x22', ' ', "000005", "", true) << "status-bytes"
        << "-5 lb stable gross";
    // Spaces in place of leading zeros are accepted, while a space between digits in the next row
    // makes the layout unknown.
    QTest::newRow("status bytes: leading zeros as spaces")
        << statusBytesFrame('*', '0', ' ', "  1520", "", false) << "status-bytes"
        << "1520 kg stable gross";
    QTest::newRow("status bytes: a space between digits")
        << statusBytesFrame('*', '9', '9', "999 94", "", true) << "none"
        << "-";
    // The digits 999999 are present, but the out-of-range status keeps them from being published.
    QTest::newRow("status bytes: over range") << statusBytesFrame('*', '4', ' ', "999999", "", true) << "status-bytes"
                                              << "- overload";
    // The digits are replaced after the frame is built, so the checksum no longer matches. The
    // layout is still named status-bytes, but no weight is given.
    QTest::newRow("status bytes: wrong checksum")
        << statusBytesFrame('*', '0', ' ', "015000", "000000", true).replace("015000", "015001") << "status-bytes"
        << "-";
    // These status bytes have their eighth bit set and still read like the short 15000 kg row. An
    // 8-bit byte inside the weight digits, in a row further down, makes the frame unreadable.
    QTest::newRow("status bytes: parity bits of the status words")
        << statusBytesFrame('\xAA', '\xB0', '\xA0', "015000", "", false) << "status-bytes"
        << "15000 kg stable gross";

    // SMA standard scale protocol, the reply table's examples (LF and CR
    // are the line ends): status, range, G/N/T, motion, reserved, 10-char
    // weight, 3-char unit.
    QTest::newRow("SMA: gross pounds") << QByteArray(" 1G       5.025lb ") << "sma"
                                       << "5.025 lb stable gross";
    // The M in the motion column makes the reading unstable; 7.650 prints as 7.65.
    QTest::newRow("SMA: motion") << QByteArray(" 1GM      7.650kg ") << "sma"
                                 << "7.65 kg unstable gross";
    // The ten-character weight field may be filled with digits and no decimal point.
    QTest::newRow("SMA: net") << QByteArray(" 1N      100000lb ") << "sma"
                              << "100000 lb stable net";
    // The Z (centre of zero) status still gives a stable zero reading.
    QTest::newRow("SMA: centre of zero") << QByteArray("Z1G       0.000kg ") << "sma"
                                         << "0 kg stable gross";
    // The O and U status letters turn into the overload and under flags, and the weight digits are
    // dropped.
    QTest::newRow("SMA: above max") << QByteArray("O1G   15500.000kg ") << "sma"
                                    << "- overload";
    QTest::newRow("SMA: below zero") << QByteArray("U1G     -21.000kg ") << "sma"
                                     << "- under";
    // Dashes in the weight field give no reading, yet the SMA layout is still named.
    QTest::newRow("SMA: zero-setting error") << QByteArray("E1G  ----------kg ") << "sma"
                                             << "-";

    // MT-SICS reference manual responses to S / SI.
    QTest::newRow("MT-SICS: stable") << QByteArray("S S     100.00 g") << "mt-sics"
                                     << "100 g stable";
    // The D (dynamic) status makes the reading unstable.
    QTest::newRow("MT-SICS: dynamic") << QByteArray("S D     100.02 g") << "mt-sics"
                                      << "100.02 g unstable";
    QTest::newRow("MT-SICS: negative kilograms") << QByteArray("S S    -12.5000 kg") << "mt-sics"
                                                 << "-12.5 kg stable";
    // Short replies without a weight still name the mt-sics family; "S +" and "S -" set overload
    // and under.
    QTest::newRow("MT-SICS: not executable") << QByteArray("S I") << "mt-sics"
                                             << "-";
    QTest::newRow("MT-SICS: overload") << QByteArray("S +") << "mt-sics"
                                       << "- overload";
    QTest::newRow("MT-SICS: underload") << QByteArray("S -") << "mt-sics"
                                        << "- under";
    // The bare "ES" error reply is still recognised as MT-SICS and yields no weight.
    QTest::newRow("MT-SICS: syntax error") << QByteArray("ES") << "mt-sics"
                                           << "-";

    // Stream formats with letters in columns (stream format tables of the
    // indicator manuals): <STX><POL><wwwwwww><UNIT><G/N><S><CR><LF>, unit
    // L/K/T/G/O, status space/M/O/I/Z; and STX, weight, unit, error flag, CR.
    QTest::newRow("letters: pounds gross") << QByteArray("\x02   15000LG \r\n") << "unit-letters"
                                           << "15000 lb stable gross";
    QTest::newRow("letters: negative net in motion") << QByteArray("\x02-   12.5KNM\r\n") << "unit-letters"
                                                     << "-12.5 kg unstable net";
    // The letter G appears in both columns, and its position decides its meaning: in the unit
    // column it is grams, and the following N means net.
    QTest::newRow("letters: G in the unit column is grams") << QByteArray("\x02    500GN \r\n") << "unit-letters"
                                                            << "500 g stable net";
    QTest::newRow("letters: over range") << QByteArray("\x02   1520KGO\r\n") << "unit-letters"
                                         << "- overload";
    QTest::newRow("letters: centre of zero") << QByteArray("\x02      0KGZ\r\n") << "unit-letters"
                                             << "0 kg stable gross";
    // The I (invalid) status gives no weight even though digits are present.
    QTest::newRow("letters: invalid") << QByteArray("\x02   1520KGI\r\n") << "unit-letters"
                                      << "-";
    // Carets filling the weight field are read as an overload.
    QTest::newRow("letters: overload marks") << QByteArray("\x02 ^^^^^^^KG \r\n") << "unit-letters"
                                             << "- overload";
    // The shorter layout has no G/N column, so the mode stays Unknown. The error-flag column gives
    // M for unstable and a space for stable.
    QTest::newRow("letters: unit and error flag, motion") << QByteArray("\x02  1250KM\r") << "unit-letters"
                                                          << "1250 kg unstable";
    QTest::newRow("letters: unit and error flag, valid") << QByteArray("\x02  1250K \r") << "unit-letters"
                                                         << "1250 kg stable";

    // 16- and 22-character balance output (data output chapter of the
    // balance manuals): sign, 9-char weight, space, 3-char unit, blank
    // while not stable; the 22-character form begins with a 6-char ID code.
    QTest::newRow("balance 16: grams") << QByteArray("+   1255.7 g  ") << "balance"
                                       << "1255.7 g stable";
    QTest::newRow("balance 16: blank unit is not stable") << QByteArray("+   1255.7    ") << "balance"
                                                          << "1255.7 kg unstable";
    QTest::newRow("balance 16: negative kilograms") << QByteArray("-    12.50 kg ") << "balance"
                                                    << "-12.5 kg stable";
    // The 22-character form's ID code sets the mode: "N" gives net and "G#" gives gross.
    QTest::newRow("balance 22: net ID") << QByteArray("N     +   123.56 g  ") << "balance"
                                        << "123.56 g stable net";
    QTest::newRow("balance 22: gross ID, sign apart") << QByteArray("G#    -     5.00 kg ") << "balance"
                                                      << "-5 kg stable gross";
    // A lone H in the weight field is read as the overload code.
    QTest::newRow("balance 16: overload code") << QByteArray("         H    ") << "balance"
                                               << "- overload";
    QTest::newRow("balance 22: status line") << QByteArray("Stat        L       ") << "balance"
                                             << "-";
    // A piece count is not a mass, so the balance layout is named but no weight is given.
    QTest::newRow("balance 16: piece count is no weight") << QByteArray("+      253 pcs") << "balance"
                                                          << "-";

    // A stability mark before the number (printout format of balance and
    // scale manuals): space stable, "?" unstable, "^" over, "v" under.
    QTest::newRow("mark: stable grams") << QByteArray("      1832.0 g  ") << "stability-mark"
                                        << "1832 g stable";
    QTest::newRow("mark: unstable negative pounds") << QByteArray("? -    2.237 lb ") << "stability-mark"
                                                    << "-2.237 lb unstable";
    QTest::newRow("mark: over range") << QByteArray("^      0.000 kg ") << "stability-mark"
                                      << "- overload";
    // The "v" mark alone is enough for under-range; no number is needed.
    QTest::newRow("mark: under range alone") << QByteArray("v") << "stability-mark"
                                             << "- under";

    // Polarity, weight, unit, stability, legend (indicator output format
    // tables: "?" when not stable, G / NET / T legend).
    QTest::newRow("legend: gross") << QByteArray("    12.50 kg    G  ") << "polarity-legend"
                                   << "12.5 kg stable gross";
    QTest::newRow("legend: unstable negative net") << QByteArray("-    5.25 kg   ?NET") << "polarity-legend"
                                                   << "-5.25 kg unstable net";
    QTest::newRow("legend: tare") << QByteArray("     2.00 kg    T  ") << "polarity-legend"
                                  << "2 kg stable tare";

    // STX ... ETX at 10 Hz without line ends (continuous format 0 of the
    // indicator manuals): sign, six digits, decimal count, XOR checksum.
    // No stability flag: one frame alone is not known to be steady.
    QTest::newRow("XOR: 15000 kg") << xorFrame('+', "015000", '0') << "stx-xor"
                                   << "15000 kg unstable";
    // The decimal count '2' places the point two digits from the right: 001250 becomes 12.50.
    QTest::newRow("XOR: two decimals") << xorFrame('+', "001250", '2') << "stx-xor"
                                       << "12.5 kg unstable";
    QTest::newRow("XOR: negative") << xorFrame('-', "000005", '0') << "stx-xor"
                                   << "-5 kg unstable";
    // The row named wrong checksum passes true as a fourth argument, and the frame is expected to
    // fail its check.
    QTest::newRow("XOR: wrong checksum") << xorFrame('+', "015000", '0', true) << "stx-xor"
                                         << "-";

    // A number and a unit alone.
    QTest::newRow("plain: spaces and upper-case unit") << QByteArray("  12.345 KG  ") << "plain"
                                                       << "12.345 kg unstable";
    QTest::newRow("plain: pounds written lbs") << QByteArray("12.5 lbs") << "plain"
                                               << "12.5 lb unstable";

    // Frames that cannot be read with certainty: no reading.
    QTest::newRow("garbage prefix with digits") << QByteArray("#noise 77#ST,GS,+0012.50kg") << "none"
                                                << "-";
    // The literal is split because "\x0012" would be read as one hex escape that swallows the
    // digits. The explicit length 17 keeps the NUL and the rest, which a C-string constructor
    // would cut off at the NUL.
    QTest::newRow("NUL inside the number") << QByteArray("ST,GS,+00\x00"
                                                         "12.50kg",
                                                         17)
                                           << "none"
                                           << "-";
    // The literal is split so the hex escape ends after B1; otherwise the following 2 would be
    // taken into the escape.
    QTest::newRow("8-bit byte inside the number") << QByteArray("ST,GS,+00\xB1"
                                                                "2.50kg")
                                                  << "none"
                                                  << "-";
    // withEvenParityBit gives the frame the look of a 7E1 device read as 8N1. The frame is
    // refused, and forcedFamilyReadsOnlyItsFrames checks that the problem text mentions 7 bits.
    QTest::newRow("7E1 indicator on an 8N1 port") << withEvenParityBit("ST,GS,+0012.50kg") << "none"
                                                  << "-";
    QTest::newRow("two points") << QByteArray("1.2.3") << "none"
                                << "-";
    QTest::newRow("no digit") << QByteArray("ST,GS,kg") << "none"
                              << "-";
    QTest::newRow("a unit that is no mass") << QByteArray("ST,GS,+0012.50pcs") << "none"
                                            << "-";
    // Ten digits are too many for any layout.
    QTest::newRow("ten digits") << QByteArray("1234567890 kg") << "none"
                                << "-";
    QTest::newRow("empty") << QByteArray("") << "none"
                           << "-";
}

void TestWeightData::documentedFramesReadAsTheIndicatorShows()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, family);
    QFETCH(QString, shown);
    // An empty QDateTime is passed because the timestamp plays no part in these checks.
    const WeightData reading = WeightData::fromRawString(QString::fromLatin1(frame), QDateTime());
    QCOMPARE(key(reading.family), family);
    QCOMPARE(summary(reading), shown);
    // fromLatin1 maps each byte to one character, so the raw text must equal the input byte for
    // byte.
    QCOMPARE(reading.raw, QString::fromLatin1(frame));
    // Every reading without a weight must also be unstable and carry a non-empty problem text.
    if (!reading.weight) {
        QVERIFY(!reading.isStable);
        QVERIFY(!reading.problem.isEmpty());
    }
}

void TestWeightData::forcedFamilyReadsOnlyItsFrames()
{
    // A recognizer forced to SMA reads its own frames normally. A frame of another layout still
    // returns a reading, but with no weight, and its problem names the SMA label. After that
    // refusal recognisedFamily is empty.
    WeightFrameRecognizer forced(FrameFamily::Sma);
    const auto sma = forced.recognise(QStringLiteral(" 1G       5.025lb "), QDateTime());
    QVERIFY(sma);
    QCOMPARE(summary(*sma), QStringLiteral("5.025 lb stable gross"));
    const auto other = forced.recognise(QStringLiteral("ST,GS,+0012.50kg"), QDateTime());
    QVERIFY(other);
    QCOMPARE(summary(*other), QStringLiteral("-"));
    QVERIFY(other->problem.contains(familyLabel(FrameFamily::Sma)));
    QVERIFY(!forced.recognisedFamily().has_value());

    // The hint for a 7-bit line read with 8 bits.
    const WeightData parity =
        WeightData::fromRawString(QString::fromLatin1(withEvenParityBit("ST,GS,+0012.50kg")), QDateTime());
    QVERIFY2(parity.problem.contains(QStringLiteral("7 bits")), qPrintable(parity.problem));
}

// XOR frames carry no stability, so the recognizer counts identical weights in a row. With
// kFramesToSettle at 3, frames 1 and 2 are unstable and frame 3 is stable. The indexing needs
// kFramesToSettle of at least 2, and the dereference assumes every call returns a reading.
void TestWeightData::formatsWithoutStabilitySettleOnRepeatedWeights()
{
    WeightFrameRecognizer recognizer;
    const QString frame = QString::fromLatin1(xorFrame('+', "015000", '0'));
    QStringList shown;
    for (int i = 0; i < WeightFrameRecognizer::kFramesToSettle + 1; ++i) {
        shown << summary(*recognizer.recognise(frame, QDateTime()));
    }
    QCOMPARE(shown.first(), QStringLiteral("15000 kg unstable"));
    QCOMPARE(shown[WeightFrameRecognizer::kFramesToSettle - 2], QStringLiteral("15000 kg unstable"));
    QCOMPARE(shown[WeightFrameRecognizer::kFramesToSettle - 1], QStringLiteral("15000 kg stable"));
    // The load moves: unstable again at once.
    QCOMPARE(summary(*recognizer.recognise(QString::fromLatin1(xorFrame('+', "015020", '0')), QDateTime())),
             QStringLiteral("15020 kg unstable"));
}

// After a StatusHeader frame, a single frame of another layout returns nothing. A second frame of
// the new layout in a row is published and changes recognisedFamily. Garbage returns a weightless
// reading at once and clears the family.
void TestWeightData::anotherFormatCountsAfterTwoFramesInARow()
{
    WeightFrameRecognizer recognizer;
    QVERIFY(recognizer.recognise(QStringLiteral("ST,GS,+0012.50kg"), QDateTime()));
    QCOMPARE(recognizer.recognisedFamily(), std::optional(FrameFamily::StatusHeader));
    // The tail of a cut frame reads as a number alone: not published.
    QVERIFY(!recognizer.recognise(QStringLiteral("99.25kg"), QDateTime()));
    // The header is accepted again at once, so the stray frame did not disturb the known family.
    QVERIFY(recognizer.recognise(QStringLiteral("ST,GS,+0012.50kg"), QDateTime()));
    // The indicator was swapped: its frames count from the second one on.
    const QString sics = QStringLiteral("S S     100.00 g");
    // The first MT-SICS frame after the header family is held back and returns nothing.
    QVERIFY(!recognizer.recognise(sics, QDateTime()));
    const auto second = recognizer.recognise(sics, QDateTime());
    QVERIFY(second);
    QCOMPARE(summary(*second), QStringLiteral("100 g stable"));
    QCOMPARE(recognizer.recognisedFamily(), std::optional(FrameFamily::MtSics));
    // Garbage is shown as no reading at once, and then no family is known.
    const auto garbage = recognizer.recognise(QStringLiteral("#noise 77#"), QDateTime());
    QVERIFY(garbage && !garbage->weight && !garbage->isStable);
    QVERIFY(!recognizer.recognisedFamily().has_value());
}

// A tare line after a gross line returns nothing, while the following net line is published stable
// at once. 12.50 gross minus 2.00 tare is 10.50, but only the net text is checked.
void TestWeightData::tareLinesAreNotPublished()
{
    WeightFrameRecognizer recognizer;
    QVERIFY(recognizer.recognise(QStringLiteral("    12.50 kg    G  "), QDateTime()));
    QVERIFY(!recognizer.recognise(QStringLiteral("     2.00 kg    T  "), QDateTime()));
    const auto net = recognizer.recognise(QStringLiteral("    10.50 kg    NET"), QDateTime());
    QVERIFY(net);
    QCOMPARE(summary(*net), QStringLiteral("10.5 kg stable net"));
}

// Equality compares the timestamp too, so two readings of the same text made 1 ms apart differ.
void TestWeightData::keepsRawTextAndStampsReceptionTime()
{
    const QDateTime first(QDate(2024, 3, 15), QTime(10, 0));
    const WeightData a = WeightData::fromRawString(QStringLiteral("  12.345 KG "), first);
    const WeightData b = WeightData::fromRawString(QStringLiteral("  12.345 KG "), first);
    const WeightData later = WeightData::fromRawString(QStringLiteral("  12.345 KG "), first.addMSecs(1));
    QCOMPARE(a.raw, QStringLiteral("  12.345 KG "));
    QCOMPARE(a.timestamp, first);
    QVERIFY(a == b);
    QVERIFY(!(a == later)); // the reception time takes part in equality

    // The one-argument fromRawString must stamp a time between the two currentDateTime calls
    // around it.
    const QDateTime before = QDateTime::currentDateTime();
    const WeightData now = WeightData::fromRawString(QStringLiteral("1"));
    QVERIFY(now.timestamp >= before && now.timestamp <= QDateTime::currentDateTime());
}

// Expected factors: g is divided by 1000, t is multiplied by 1000, and lb uses 0.45359237 kg, so
// 100 lb gives 45.359237. 16 oz is one pound, 0.45359237 kg. A weight without a unit is taken as
// kilograms, so 7 gives 7.0.
void TestWeightData::convertsToKilograms_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<double>("kilograms");
    QTest::newRow("kg") << "ST,GS,+1520.00kg" << 1520.0;
    QTest::newRow("g") << "ST,GS,+1500 g" << 1.5;
    QTest::newRow("t") << "ST,GS,+1.52 t" << 1520.0;
    QTest::newRow("lb") << "ST,GS,+100.00lb" << 45.359237;
    QTest::newRow("oz") << "ST,GS,+16.00oz" << 0.45359237;
    QTest::newRow("no unit") << "ST,GS,+7" << 7.0;
}

void TestWeightData::convertsToKilograms()
{
    QFETCH(QString, raw);
    QFETCH(double, kilograms);
    const auto converted = WeightData::fromRawString(raw).weightInKilograms();
    QVERIFY(converted.has_value());
    // The absolute tolerance is 1e-9. On failure the message shows the converted value with nine
    // decimals.
    QVERIFY2(qAbs(*converted - kilograms) < 1e-9, qPrintable(QString::number(*converted, 'f', 9)));
    // A frame without digits has no weight, so no conversion can be made.
    QVERIFY(!WeightData::fromRawString(QStringLiteral("ST,GS,kg")).weightInKilograms().has_value());
}

void TestWeightData::survivesArbitraryBytes()
{
    // Every byte value, long runs and a 64 KiB block: a reading without
    // weight, never a crash.
    QByteArray allBytes;
    // All 256 byte values, NUL included; fromLatin1 keeps each byte as one character, so raw has
    // 256 characters.
    for (int i = 0; i < 256; ++i) {
        allBytes.append(char(i));
    }
    const WeightData binary = WeightData::fromRawString(QString::fromLatin1(allBytes));
    QVERIFY(!binary.weight.has_value());
    QVERIFY(!binary.isStable);
    QCOMPARE(binary.raw.size(), 256);

    // Because 131 is odd, (i * 131 + 7) % 256 passes through every byte value once in each run of
    // 256 positions, giving a fixed, repeatable mix.
    QByteArray big(64 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); ++i) {
        big[i] = char((i * 131 + 7) % 256);
    }
    const WeightData large = WeightData::fromRawString(QString::fromLatin1(big));
    QCOMPARE(large.raw.size(), big.size());
    QVERIFY(!large.weight.has_value());

    // 65536 sevens form a number beyond any scale's range, and no weight is expected.
    const WeightData digits = WeightData::fromRawString(QString(64 * 1024, QLatin1Char('7')));
    QVERIFY(!digits.weight.has_value()); // out of any scale's range
    // 65536 points before a 5 give far more than one decimal point, refused like the "two points"
    // row.
    const WeightData points = WeightData::fromRawString(QString(64 * 1024, QLatin1Char('.')) + QStringLiteral("5"));
    QVERIFY(!points.weight.has_value());
}

// QTEST_GUILESS_MAIN runs the tests without a GUI application. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestWeightData)
#include "tst_weight_data.moc"
