/*
 * Checks how the reporting screens write weighing counts in French (singular for 0 and 1, plural
 * from 2) and the scale chosen for the chart's axis of daily counts. Both count functions must
 * give the same text.
 */
#include "core/utils/french_count.h"
#include "features/statistics/presentation/widgets/statistics_format.h"

#include <QTest>

using namespace tarvola;

// The counts as the reporting screens write them, and the scale of the
// chart's axis of counts.
class StatisticsFormatTest : public QObject {
    Q_OBJECT

private slots:
    void countsAreWrittenInTheSingularBelowTwo_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "0 pesée";
        QTest::newRow("1") << 1 << "1 pesée";
        QTest::newRow("2") << 2 << "2 pesées";
        QTest::newRow("1000") << 1000 << "1000 pesées";
    }

    void countsAreWrittenInTheSingularBelowTwo()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(weighingsCountText(count), text);
        QCOMPARE(weighingsCount(count), text);
    }

    void theCountAxisTicksEvenlyOnWholeNumbers_data()
    {
        QTest::addColumn<int>("largest");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("ticks");
        // With no weighings, the axis still spans 0 to 2 with 3 ticks.
        QTest::newRow("no weighing") << 0 << 2 << 3;
        QTest::newRow("9 a day") << 9 << 10 << 11;
        QTest::newRow("12 a day: every 2") << 12 << 14 << 8;
        QTest::newRow("37 a day: every 5") << 37 << 40 << 9;
        QTest::newRow("160 a day: every 20") << 160 << 180 << 10;
    }

    void theCountAxisTicksEvenlyOnWholeNumbers()
    {
        QFETCH(int, largest);
        QFETCH(int, top);
        QFETCH(int, ticks);
        const CountAxisScale scale = countAxisScale(largest);
        QCOMPARE(scale.top, top);
        QCOMPARE(scale.tickCount, ticks);
        // Every tick a whole number, the largest count below the top.
        QCOMPARE(scale.top % (scale.tickCount - 1), 0);
        QVERIFY(scale.top > largest);
        QVERIFY(scale.tickCount <= 11);
    }
};

// The functions under test need no application object.
QTEST_APPLESS_MAIN(StatisticsFormatTest)
#include "tst_statistics_format.moc"
