#include "features/weight/domain/entities/weight_data.h"

#include <QtTest>

using tarvola::WeightData;

class TestWeightData : public QObject {
    Q_OBJECT
private slots:
    void parsesIndicatorText_data();
    void parsesIndicatorText();
    void keepsRawTextAndStampsReceptionTime();
    void convertsToKilograms_data();
    void convertsToKilograms();
    void survivesArbitraryBytes();
};

void TestWeightData::parsesIndicatorText_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("hasWeight");
    QTest::addColumn<double>("weight");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("stable");

    QTest::newRow("stable gross, unit after the number") << "ST,GS,+0012.50kg" << true << 12.5 << "kg" << true;
    QTest::newRow("pounds after a status word with G") << "ST,GS,+0027.55lb" << true << 27.55 << "lb" << true;
    QTest::newRow("unstable net negative") << "US,NT,-0001.20 kg" << true << -1.2 << "kg" << false;
    QTest::newRow("spaces and upper-case unit") << "  12.345 KG  " << true << 12.345 << "kg" << true;
    QTest::newRow("over-load status word") << "OL,GS,+9999.99kg" << true << 9999.99 << "kg" << true;
    QTest::newRow("grams") << "ST,+0500 g" << true << 500.0 << "g" << true;
    QTest::newRow("ounces") << "12.5oz" << true << 12.5 << "oz" << true;
    QTest::newRow("pounds written lbs") << "12.5 lbs" << true << 12.5 << "lb" << true;
    QTest::newRow("ounces written ozs") << "12.5 ozs" << true << 12.5 << "oz" << true;
    QTest::newRow("unit glued to a status word") << "W:12.50lbST" << true << 12.5 << "lb" << true;
    QTest::newRow("tonnes") << "ST,GS,+001.520t" << true << 1.52 << "t" << true;
    QTest::newRow("status word between number and unit") << "+0012.50 GS kg" << true << 12.5 << "kg" << true;
    QTest::newRow("G of GS after the number is no unit") << "+0012.50 GS" << true << 12.5 << "kg" << true;
    QTest::newRow("unit before the number is not read") << "kg 42" << true << 42.0 << "kg" << true;
    QTest::newRow("grams abbreviated gr") << "T 3.0 GR 15.5 kg" << true << 3.0 << "g" << true;
    QTest::newRow("no unit means kg") << "ST 42" << true << 42.0 << "kg" << true;
    QTest::newRow("lower-case status words") << "us,gs,1" << true << 1.0 << "kg" << false;
    QTest::newRow("st inside a word is no status word") << "Steady 3" << true << 3.0 << "kg" << true;
    QTest::newRow("us inside a word is no status word") << "BUS 3" << true << 3.0 << "kg" << true;
    QTest::newRow("unstable wins over stable") << "ST,US,+0001.00kg" << true << 1.0 << "kg" << false;
    QTest::newRow("leading point with sign") << "-.5" << true << -0.5 << "kg" << true;
    QTest::newRow("first match ends at second point") << "1.2.3" << true << 1.2 << "kg" << true;
    QTest::newRow("first of several numbers") << "T 3.0 / 15.5 kg" << true << 3.0 << "kg" << true;
    QTest::newRow("no digit") << "ST,GS,kg" << false << 0.0 << "kg" << true;
    QTest::newRow("empty text") << "" << false << 0.0 << "kg" << true;
    QTest::newRow("only spaces") << " \t " << false << 0.0 << "kg" << true;
    QTest::newRow("nine digits is still a weight") << "123456789.5 kg" << true << 123456789.5 << "kg" << true;
    QTest::newRow("leading zeros do not count") << "+0000000000012.5kg" << true << 12.5 << "kg" << true;
    QTest::newRow("ten digits is not a weight") << "1234567890 kg" << false << 0.0 << "kg" << true;
    QTest::newRow("300 digits is not a weight") << QString(300, QLatin1Char('9')) << false << 0.0 << "kg" << true;
}

void TestWeightData::parsesIndicatorText()
{
    QFETCH(QString, raw);
    QFETCH(bool, hasWeight);
    QFETCH(double, weight);
    QFETCH(QString, unit);
    QFETCH(bool, stable);

    const WeightData data = WeightData::fromRawString(raw);
    QCOMPARE(data.weight.has_value(), hasWeight);
    if (hasWeight) {
        QCOMPARE(*data.weight, weight);
    }
    QCOMPARE(data.unit, unit);
    QCOMPARE(data.isStable, stable);
    QCOMPARE(data.raw, raw);
}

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

    const QDateTime before = QDateTime::currentDateTime();
    const WeightData now = WeightData::fromRawString(QStringLiteral("1"));
    QVERIFY(now.timestamp >= before && now.timestamp <= QDateTime::currentDateTime());
}

void TestWeightData::convertsToKilograms_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<double>("kilograms");
    QTest::newRow("kg") << "ST,GS,+1520.00kg" << 1520.0;
    QTest::newRow("g") << "ST,GS,+1500 g" << 1.5;
    QTest::newRow("t") << "ST,GS,+1.52 t" << 1520.0;
    QTest::newRow("lb") << "ST,GS,+100.00lb" << 45.359237;
    QTest::newRow("oz") << "ST,GS,+16.00oz" << 0.45359237;
    QTest::newRow("no unit") << "ST 7" << 7.0;
}

void TestWeightData::convertsToKilograms()
{
    QFETCH(QString, raw);
    QFETCH(double, kilograms);
    const auto converted = WeightData::fromRawString(raw).weightInKilograms();
    QVERIFY(converted.has_value());
    QVERIFY2(qAbs(*converted - kilograms) < 1e-9, qPrintable(QString::number(*converted, 'f', 9)));
    QVERIFY(!WeightData::fromRawString(QStringLiteral("ST,GS,kg")).weightInKilograms().has_value());
}

void TestWeightData::survivesArbitraryBytes()
{
    // Every byte value, long runs and a 64 KiB block: a reading, never a crash.
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i) {
        allBytes.append(char(i));
    }
    const WeightData binary = WeightData::fromRawString(QString::fromLatin1(allBytes));
    QCOMPARE(binary.weight, std::optional<double>(123456789.0)); // the run of digit bytes 0x30..0x39
    QCOMPARE(binary.raw.size(), 256);

    QByteArray big(64 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); ++i) {
        big[i] = char((i * 131 + 7) % 256);
    }
    const WeightData large = WeightData::fromRawString(QString::fromLatin1(big));
    QCOMPARE(large.raw.size(), big.size());

    const WeightData digits = WeightData::fromRawString(QString(64 * 1024, QLatin1Char('7')));
    QVERIFY(!digits.weight.has_value()); // out of range as a double
    const WeightData points = WeightData::fromRawString(QString(64 * 1024, QLatin1Char('.')) + QStringLiteral("5"));
    QCOMPARE(points.weight, std::optional<double>(0.5));
}

QTEST_GUILESS_MAIN(TestWeightData)
#include "tst_weight_data.moc"
