// Frame assembly on the scale line, without a serial port: the bytes of a
// table of chunkings, with the pauses between them, give the readings that
// the scale sent, and nothing else.
#include "features/weight/data/serial/weight_frame_assembler.h"
#include "features/weight/domain/entities/weight_data.h"
#include "support/weight/documented_frames.h"

#include <QtTest>

using namespace tarvola;
using namespace std::chrono_literals;

namespace {

const QByteArray kFrame = "ST,GS,+0012.50kg\r\n";

// A chunk of bytes, or a pause written "~<ms>".
QStringList bytesOneByOne(const QByteArray &bytes)
{
    QStringList steps;
    for (const char byte : bytes) {
        steps << QString::fromLatin1(&byte, 1);
    }
    return steps;
}

QString pause(int ms)
{
    return QStringLiteral("~%1").arg(ms);
}

// "12.5 kg stable": what a reading says, in one comparable text.
QString summary(const QByteArray &frame)
{
    const WeightData reading = WeightData::fromRawString(QString::fromLatin1(frame));
    return (reading.weight ? QString::number(*reading.weight) : QStringLiteral("-")) + QLatin1Char(' ') + reading.unit +
           (reading.isStable ? QStringLiteral(" stable") : QStringLiteral(" instable"));
}

struct Run {
    QStringList readings;
    QList<QByteArray> frames;
    int dropped = 0;
    qsizetype mostPending = 0;
};

// Plays the steps as the reader would: 1 ms per chunk, the line observed
// quiet after each step and at every millisecond of a pause (a reader wakes
// up many times during one silence), and a long silence at the end.
Run play(const QStringList &steps, bool quietBeforeFirstByte)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point now = Clock::time_point() + 1h;
    WeightFrameAssembler assembler(quietBeforeFirstByte ? now - 1s : now);
    Run run;
    const auto take = [&run](const QByteArray &frame) {
        run.frames << frame;
        run.readings << summary(frame);
    };
    const auto observeQuiet = [&] {
        if (const auto frame = assembler.endOnSilence(now)) {
            take(*frame);
        }
    };
    observeQuiet();
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1Char('~')) && step.size() > 1) {
            for (int ms = 0; ms < step.mid(1).toInt(); ++ms) {
                now += 1ms;
                observeQuiet();
            }
        } else {
            now += 1ms;
            for (const QByteArray &frame : assembler.feed(step.toLatin1(), now)) {
                take(frame);
            }
        }
        run.mostPending = std::max(run.mostPending, assembler.pendingBytes());
        observeQuiet();
    }
    now += 1s;
    observeQuiet();
    run.dropped = assembler.droppedFrames();
    return run;
}

} // namespace

class TestWeightFrameAssembler : public QObject {
    Q_OBJECT
private slots:
    void chunkingsGiveTheFramesSent_data();
    void chunkingsGiveTheFramesSent();
    void aFloodWithoutLineEndKeepsMemoryBounded();
    void silenceIsMeasuredFromTheLastByte();
};

void TestWeightFrameAssembler::chunkingsGiveTheFramesSent_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("quietBefore");
    QTest::addColumn<QStringList>("readings");
    QTest::addColumn<int>("dropped");

    const QStringList one{QStringLiteral("12.5 kg stable")};
    QTest::newRow("whole frame") << QStringList{QString::fromLatin1(kFrame)} << true << one << 0;
    QTest::newRow("byte by byte") << bytesOneByOne(kFrame) << true << one << 0;
    QTest::newRow("split inside the number") << QStringList{"ST,GS,+001", "2.50kg\r\n"} << true << one << 0;
    QTest::newRow("split with a pause shorter than the silence")
        << QStringList{"ST,GS,+0012.", pause(30), "50kg\r\n"} << true << one << 0;
    QTest::newRow("two frames in one chunk") << QStringList{"ST,GS,+0012.50kg\r\nUS,NT,-0001.20 kg\r\n"} << true
                                             << QStringList{"12.5 kg stable", "-1.2 kg instable"} << 0;
    QTest::newRow("a frame and the start of the next") << QStringList{"ST,GS,+0012.50kg\r\nST,GS,+00", "13.00kg\r\n"}
                                                       << true << QStringList{"12.5 kg stable", "13 kg stable"} << 0;
    QTest::newRow("CR and LF in separate chunks")
        << QStringList{"ST,GS,+0012.50kg\r", "\n", "ST,GS,+0013.00kg\r", pause(5), "\n"} << true
        << QStringList{"12.5 kg stable", "13 kg stable"} << 0;
    QTest::newRow("CR only") << QStringList{"ST,GS,+0012.50kg\rST,GS,+0013.00kg\r"} << true
                             << QStringList{"12.5 kg stable", "13 kg stable"} << 0;
    QTest::newRow("LF only") << QStringList{"  12.345 KG\n"} << true << QStringList{"12.345 kg instable"} << 0;
    QTest::newRow("empty frames are skipped")
        << QStringList{"\r\n\r\n\n\r", "ST,GS,+0012.50kg\r\n\r\n", "\r\n"} << true << one << 0;
    QTest::newRow("garbage line before a frame") << QStringList{"\x13#?@\r\n", "ST,GS,+0012.50kg\r\n"} << true
                                                 << QStringList{"- kg instable", "12.5 kg stable"} << 0;
    QTest::newRow("garbage glued to the front of a frame: no reading")
        << QStringList{"\x11\x13#?ST,GS,+0012.50kg\r\n"} << true << QStringList{"- kg instable"} << 0;
    QTest::newRow("over-long line dropped, next frame kept")
        << QStringList{QString(300, QLatin1Char('x')), "\r\n", QString::fromLatin1(kFrame)} << true << one << 1;
    QTest::newRow("over-long line in pieces, end and frame in one chunk")
        << QStringList{QString(100, QLatin1Char('7')), QString(100, QLatin1Char('7')), QString(100, QLatin1Char('7')),
                       "7\r\nST,GS,+0012.50kg\r\n"}
        << true << one << 1;
    QTest::newRow("a line of exactly the bound is a frame")
        << QStringList{QStringLiteral("ST,GS,+12.5kg") + QString(256 - 13, QLatin1Char(' ')), "\r\n"} << true << one
        << 0;
    QTest::newRow("unterminated frames ended by silence")
        << QStringList{"ST,GS,+0012.50kg", pause(100), "US,GS,+0013.00kg", pause(100)} << true
        << QStringList{"12.5 kg stable", "13 kg instable"} << 0;
    QTest::newRow("unterminated frame in pieces with short gaps")
        << QStringList{"ST,GS,+00", pause(20), "12.5", pause(20), "0kg", pause(60)} << true << one << 0;
    QTest::newRow("frame cut by a silence on a line with line ends")
        << QStringList{QString::fromLatin1(kFrame), "US,GS,+00", pause(200), "13.00kg\r\n", QString::fromLatin1(kFrame)}
        << true << QStringList{"12.5 kg stable", "12.5 kg stable"} << 1;
    // The tail after a pause is no frame, however often the line is seen
    // quiet during the pause (the reader wakes up every millisecond here).
    QTest::newRow("cut frame: the tail after the pause is dropped")
        << QStringList{QString::fromLatin1(kFrame), "ST,GS,+10", pause(80), "99.25kg\r\n", QString::fromLatin1(kFrame)}
        << true << QStringList{"12.5 kg stable", "12.5 kg stable"} << 1;
    QTest::newRow("cut frame paced byte by byte: tail dropped")
        << QStringList{QString::fromLatin1(kFrame)} + bytesOneByOne("US,GS,+00") + QStringList{pause(300)} +
               bytesOneByOne("13.00kg\r\n") + bytesOneByOne(kFrame)
        << true << QStringList{"12.5 kg stable", "12.5 kg stable"} << 1;
    // One stray line end on a line without them costs at most the frames
    // around it, not the session.
    QTest::newRow("stray CR on a line without line ends")
        << QStringList{"12.5 kg",  pause(100), "\r",       pause(100), "12.5 kg",
                       pause(100), "12.5 kg",  pause(100), "12.5 kg",  pause(100)}
        << true << QStringList{"12.5 kg instable", "12.5 kg instable", "12.5 kg instable", "12.5 kg instable"} << 0;
    QTest::newRow("noise with a line end at power-on, then frames without line ends")
        << QStringList{"\xff\x7f\r", pause(100), "12.5 kg",  pause(100), "12.5 kg",
                       pause(100),   "12.5 kg",  pause(100), "12.5 kg",  pause(100)}
        << true << QStringList{"- kg instable", "12.5 kg instable", "12.5 kg instable"} << 1;
    // STX ... ETX frames with no line end, one every 100 ms: a checksum or
    // noise byte of 0x0D or 0x0A inside a frame is part of it.
    // Status-byte frames whose checksum byte is CR or LF, paced, with the
    // silence between them; then back to back, ended by the next STX.
    const auto withChecksum = [](char wanted) {
        for (int weight = 15000;; ++weight) {
            const QByteArray frame = testing::statusBytesFrame(
                '*', '0', ' ', QByteArray::number(weight).rightJustified(6, '0'), "000000", true);
            if (frame.endsWith(wanted)) {
                return frame;
            }
        }
    };
    const QByteArray checksumCr = withChecksum('\r');
    const QByteArray checksumLf = withChecksum('\n');
    const QString crWeight = QString::number(checksumCr.mid(4, 6).toInt()) + QStringLiteral(" kg stable");
    const QString lfWeight = QString::number(checksumLf.mid(4, 6).toInt()) + QStringLiteral(" kg stable");
    QTest::newRow("status-byte frames with a checksum of CR or LF, paced")
        << bytesOneByOne(checksumCr) + QStringList{pause(60)} + bytesOneByOne(checksumLf) + QStringList{pause(60)} +
               bytesOneByOne(checksumCr) + QStringList{pause(60)}
        << true << QStringList{crWeight, lfWeight, crWeight} << 0;
    QTest::newRow("status-byte frames back to back")
        << QStringList{QString::fromLatin1(checksumCr + checksumLf + checksumCr)} << true
        << QStringList{crWeight, lfWeight, crWeight} << 0;
    QTest::newRow("XOR frames without line ends at 10 Hz")
        << QStringList{QString::fromLatin1(testing::xorFrame('+', "001250", '2')), pause(90),
                       QString::fromLatin1(testing::xorFrame('-', "000005", '0')), pause(90)}
        << true << QStringList{"12.5 kg instable", "-5 kg instable"} << 0;
    QTest::newRow("bytes right after opening may be a tail: dropped")
        << QStringList{"2.50kg\r\n", QString::fromLatin1(kFrame)} << false << one << 0;
    QTest::newRow("an unterminated tail right after opening: dropped")
        << QStringList{"2.50kg", pause(60), "ST,GS,+0012.50kg", pause(60)} << false << one << 0;
    QTest::newRow("line quiet since opening: first frame kept")
        << QStringList{pause(60), QString::fromLatin1(kFrame)} << false << one << 0;
}

void TestWeightFrameAssembler::chunkingsGiveTheFramesSent()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, quietBefore);
    QFETCH(QStringList, readings);
    QFETCH(int, dropped);
    const Run run = play(steps, quietBefore);
    QCOMPARE(run.readings, readings);
    QCOMPARE(run.dropped, dropped);
    for (const QByteArray &frame : run.frames) {
        QVERIFY2(frame.startsWith('\x02') || (!frame.contains('\r') && !frame.contains('\n')), frame.constData());
        QVERIFY(frame.size() <= WeightFrameAssembler::kMaxFrameBytes);
    }
}

void TestWeightFrameAssembler::aFloodWithoutLineEndKeepsMemoryBounded()
{
    // A noisy line that never ends a frame, fed as a reader gets it: one
    // diagnostic, nothing published, nothing kept beyond the bound, and the
    // first frame after it is read.
    QStringList steps;
    for (int i = 0; i < 2000; ++i) {
        steps << QString(64, QLatin1Char(char('A' + i % 26)));
    }
    steps << "\r\n" << QString::fromLatin1(kFrame);
    const Run run = play(steps, true);
    QCOMPARE(run.readings, QStringList{QStringLiteral("12.5 kg stable")});
    QCOMPARE(run.dropped, 1);
    QVERIFY(run.mostPending <= WeightFrameAssembler::kMaxFrameBytes);
}

void TestWeightFrameAssembler::silenceIsMeasuredFromTheLastByte()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::time_point() + 1h;
    WeightFrameAssembler assembler(start - 1s);
    QVERIFY(!assembler.endOnSilence(start).has_value());
    QVERIFY(!assembler.silenceDeadline().has_value()); // nothing pending: no need to wake up
    QVERIFY(assembler.feed("12.5 kg", start).isEmpty());
    QCOMPARE(assembler.silenceDeadline(), std::optional(start + WeightFrameAssembler::kSilence));
    QVERIFY(assembler.feed("", start + 40ms).isEmpty()); // no byte: not activity
    QVERIFY(!assembler.endOnSilence(start + 49ms).has_value());
    QCOMPARE(assembler.endOnSilence(start + 50ms), std::optional<QByteArray>("12.5 kg"));
    QVERIFY(!assembler.silenceDeadline().has_value());
}

QTEST_GUILESS_MAIN(TestWeightFrameAssembler)
#include "tst_weight_frame_assembler.moc"
