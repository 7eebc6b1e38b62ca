/*
 * Exercises the weight stream service end to end over virtual serial pairs: the test writes bytes
 * on one end of a pair, the service reads the other end, and a Recorder collects every reading,
 * connection status and error text the service signals. Each test that uses a line starts the
 * service, waits in Recorder::waitListening for the connection and for the quiet period after the
 * open, then writes frames directly, byte by byte through writePaced, or through the external
 * scale simulator, and compares what was published. Repeater tests add a second pair whose far end
 * stands for the display that receives the copied bytes. The rest cover refused settings, ports
 * that fail to open, vanish or are released, and restarts on the same service object.
 */
#include "core/platform/serial/serial_line.h"
#include "features/weight/data/serial/weight_frame_assembler.h"
#include "features/weight/data/services/weight_stream_service.h"
#include "support/serial/scale_simulator.h"
#include "support/serial/virtual_serial.h"
#include "support/weight/documented_frames.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace tarvola;
using testing::VirtualSerialPair;

namespace {

// Milliseconds, and the upper bound for every QTRY macro, qWaitFor and display read here, so a
// slow run only takes longer instead of failing early.
constexpr int kWait = 20000; // generous: a loaded 2-core machine

// Base setting for an input line: active, screen output, 9600 baud, 8 data bits, even parity, 1
// stop bit. Tests change single fields from it, for example dataBits = 9 for a setting the port
// refuses, or parity "none" for the simulator families.
SerialPortSettingsEntity inputSettings(const QString &port)
{
    SerialPortSettingsEntity settings;
    settings.portName = port;
    settings.baudRate = 9600;
    settings.dataBits = 8;
    // Parity is kept as text; serial::parityCode turns it into the library's code, ignoring case,
    // as the parity rows show.
    settings.parity = QStringLiteral("even");
    settings.stopBits = 1;
    settings.isActive = true;
    settings.outputType = QStringLiteral("screen");
    return settings;
}

// Same input line, plus output type "repeater" with an output at 19200 baud and no parity. An
// empty `output` gives repeater mode without a port name, which the tests expect to open no output
// port.
SerialPortSettingsEntity repeaterSettings(const QString &input, const QString &output)
{
    SerialPortSettingsEntity settings = inputSettings(input);
    settings.outputType = QStringLiteral("repeater");
    settings.outputPortName = output;
    settings.outputBaudRate = 19200;
    settings.outputParity = QStringLiteral("none");
    return settings;
}

// Records the three channels, each in arrival order, and all of them in one
// log ("reading", "connected", "disconnected", "error").
struct Recorder {
    // The connections use `context` as receiver, so they end with the Recorder. Each test declares
    // the recorder after the service, so it is destroyed first.
    explicit Recorder(WeightStreamService &service)
    {
        // A reading goes into both `readings` and the log, so the log keeps its order against
        // status changes and errors, which the vanishing-port test compares as one list.
        QObject::connect(&service, &WeightStreamService::weightReceived, &context, [this](const WeightData &reading) {
            readings.append(reading);
            log.append(QStringLiteral("reading"));
        });
        // Every change is kept, including the false that stop() signals on a service that never
        // ran.
        QObject::connect(&service, &WeightStreamService::connectionStatusChanged, &context, [this](bool connected) {
            statuses.append(connected);
            log.append(connected ? QStringLiteral("connected") : QStringLiteral("disconnected"));
        });
        QObject::connect(&service, &WeightStreamService::errorOccurred, &context, [this](const QString &error) {
            errors.append(error);
            log.append(QStringLiteral("error"));
        });
    }
    // Waits for the port to open, then for the quiet moment after which the
    // first frame is trusted (bytes right after an open may be the tail of a
    // frame sent before it).
    bool waitListening(int connections = 1)
    {
        // Counts all true statuses seen so far, so a second run on the same service passes 2 to
        // wait for its own connection. Returns false if none comes within kWait.
        if (!QTest::qWaitFor([&] { return statuses.count(true) >= connections; }, kWait)) {
            return false;
        }
        // Twice the assembler's silence (100 ms if kSilence is 50 ms), so the line has been quiet
        // for a whole silence after the open before the test writes anything.
        QTest::qWait(int(WeightFrameAssembler::kSilence.count()) * 2);
        return true;
    }
    QStringList weights() const
    {
        // One text per reading: QString::number prints 12.5 as "12.5" and 2.0 as "2", and "-"
        // marks a frame that gave no weight, so a whole sequence can be checked in one QCOMPARE.
        QStringList all;
        for (const WeightData &reading : readings) {
            all << (reading.weight ? QString::number(*reading.weight) : QStringLiteral("-"));
        }
        return all;
    }
    QObject context;
    // Readings in arrival order. Tests index them and clear them between phases.
    QList<WeightData> readings;
    QList<bool> statuses;
    QStringList errors;
    QStringList log;
};

// Writes `bytes` one by one, about a millisecond apart (a 9600-baud line
// carries one every 1.04 ms), keeping the event loop turning.
bool writePaced(VirtualSerialPair &line, const QByteArray &bytes)
{
    for (const char byte : bytes) {
        // Returns false at the first failed write, so the caller's QVERIFY fails at once instead
        // of writing the rest.
        if (!line.write(QByteArray(1, byte))) {
            return false;
        }
        // Spaces the bytes and also runs the event loop, so the service gets each frame in small
        // pieces, as it would from a real indicator.
        QTest::qWait(1);
    }
    return true;
}

} // namespace

// The first three tests use no virtual pair. Every other test opens its own pairs and its own
// service, so no state carries over from one slot to the next.
class TestWeightStreamService : public QObject {
    Q_OBJECT
private slots:
    void parityTextsMapToLibraryCodes_data();
    void parityTextsMapToLibraryCodes();
    void refusesUnsetOrInactivePort_data();
    void refusesUnsetOrInactivePort();
    void stopWhenIdleStillReportsDisconnected();
    void publishesWholeFrames();
    void pacedFramesGiveOneReadingEach_data();
    void pacedFramesGiveOneReadingEach();
    void assemblyFaultsThroughTheReader();
    void everyFamilyThroughTheReader_data();
    void everyFamilyThroughTheReader();
    void wrongChecksumsAreNoReading();
    void repeaterCopiesEveryByteBlockByBlock();
    void stuckOrVanishedOutputNeverHoldsReadings();
    void outputPortOnlyInRepeaterModeWithAName();
    void repeaterOutputThatCannotOpenStartsNothing();
    void inputPortFailuresReachTheErrorChannel_data();
    void inputPortFailuresReachTheErrorChannel();
    void refusedLineSettingsAreNamedInFrench();
    void busyPortIsReportedAndALaterStartWorks();
    void vanishingPortEndsTheRunAndALaterStartWorks();
    void secondStartStopsTheFirstRun();
    void staleBytesBeforeOpenAreNotARreading();
    void releasingThePortStopsAndStartResumes();
};

void TestWeightStreamService::parityTextsMapToLibraryCodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    // Case does not matter ("EVEN", "Even"), and any text the mapping does not know, like "mark"
    // or an empty one, falls back to no parity.
    QTest::newRow("none") << "none" << int(SP_PARITY_NONE);
    QTest::newRow("odd") << "odd" << int(SP_PARITY_ODD);
    QTest::newRow("even") << "even" << int(SP_PARITY_EVEN);
    QTest::newRow("EVEN") << "EVEN" << int(SP_PARITY_EVEN);
    QTest::newRow("Even") << "Even" << int(SP_PARITY_EVEN);
    QTest::newRow("unknown") << "mark" << int(SP_PARITY_NONE);
    QTest::newRow("empty") << "" << int(SP_PARITY_NONE);
}

void TestWeightStreamService::parityTextsMapToLibraryCodes()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QCOMPARE(int(serial::parityCode(text)), code);
}

void TestWeightStreamService::refusesUnsetOrInactivePort_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("active");
    QTest::newRow("no port") << "" << true;
    QTest::newRow("switched off") << "/dev/ttyS0" << false;
}

// An empty port name or an inactive setting makes start return false with the one configuration
// error, and the service is not left running.
void TestWeightStreamService::refusesUnsetOrInactivePort()
{
    QFETCH(QString, port);
    QFETCH(bool, active);
    WeightStreamService service;
    Recorder recorder(service);
    SerialPortSettingsEntity settings = inputSettings(port);
    settings.isActive = active;
    QVERIFY(!service.start(settings));
    QCOMPARE(recorder.errors, QStringList{QStringLiteral("Port série non configuré ou inactif")});
    QVERIFY(!service.isRunning());
}

void TestWeightStreamService::stopWhenIdleStillReportsDisconnected()
{
    WeightStreamService service;
    Recorder recorder(service);
    // stop() with nothing running still signals one false status and no error, so a listener sees
    // the disconnected state after any stop.
    service.stop();
    QCOMPARE(recorder.statuses, QList<bool>{false});
    QVERIFY(recorder.errors.isEmpty());
}

void TestWeightStreamService::publishesWholeFrames()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    WeightStreamService service;
    Recorder recorder(service);
    QVERIFY(service.start(inputSettings(scale.portName())));
    QVERIFY(service.isRunning());
    QVERIFY(recorder.waitListening());
    QVERIFY(service.isConnected());

    QVERIFY(scale.write("ST,GS,+0012.50kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.readings.size(), 1, kWait);
    // The published raw text has no CR LF; the weight, unit and stability come from the same
    // frame.
    QCOMPARE(recorder.readings[0].raw, QStringLiteral("ST,GS,+0012.50kg"));
    QCOMPARE(recorder.readings[0].weight, std::optional<double>(12.5));
    QCOMPARE(recorder.readings[0].unit, QStringLiteral("kg"));
    QVERIFY(recorder.readings[0].isStable);
    // While running, lastWeight is the reading just published; after stop it is empty, as checked
    // below.
    QCOMPARE(service.lastWeight(), std::optional<WeightData>(recorder.readings[0]));

    // A frame split over two reads is one reading; two frames in one read
    // are two.
    QVERIFY(scale.write("US,NT,-0"));
    // 20 ms is shorter than the silence that would end an unterminated frame, so the two writes
    // still join into one frame.
    QTest::qWait(20);
    QVERIFY(scale.write("001.20 kg\r\nST,GS,+0002.00kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.readings.size(), 3, kWait);
    // "-1.2" keeps the sign of the US,NT frame, and "+0002.00" prints as "2".
    QCOMPARE(recorder.weights(), (QStringList{"12.5", "-1.2", "2"}));
    QVERIFY(!recorder.readings[1].isStable);

    service.stop();
    // Checked right after stop() with no wait: the false status arrives before stop returns.
    QCOMPARE(recorder.statuses.last(), false);
    QVERIFY(!service.isRunning());
    QVERIFY(!service.isConnected());
    QVERIFY(recorder.errors.isEmpty());
    // Stopped listening no longer knows what is on the scale.
    QVERIFY(!service.lastWeight().has_value());
    // The port is free again: nothing more is read.
    QVERIFY(scale.write("ST,GS,+0099.00kg\r\n"));
    // 200 ms gives any late reading of the frame written after stop time to show up before the
    // count is checked.
    QTest::qWait(200);
    QCOMPARE(recorder.readings.size(), 3);
}

void TestWeightStreamService::pacedFramesGiveOneReadingEach_data()
{
    // Each row gives simulator options, the number of frames it sends, and the weight text and
    // unit expected for every reading. The "lbs" option is expected to come out as unit "lb".
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QString>("unit");
    // A real indicator: each byte leaves at the line's pace, so the reader
    // gets each frame in pieces.
    QTest::newRow("9600 baud, CR LF") << QStringList{"--baud", "9600", "--rate", "40"} << 10 << "12.5"
                                      << "kg";
    QTest::newRow("2400 baud, CR LF, pounds")
        << QStringList{"--baud", "2400", "--rate", "20", "--unit", "lbs"} << 6 << "12.5"
        << "lb";
    QTest::newRow("9600 baud, LF only, plain format")
        << QStringList{"--baud", "9600", "--rate", "40", "--terminator", "lf", "--format", "plain"} << 8 << "12.5"
        << "kg";
    // At 5 frames a second with no line end, each frame is followed by a gap far longer than the
    // silence, and that gap is what ends it.
    QTest::newRow("9600 baud, no line end: the silence ends each frame")
        << QStringList{"--baud", "9600", "--rate", "5", "--terminator", "none"} << 5 << "12.5"
        << "kg";
}

void TestWeightStreamService::pacedFramesGiveOneReadingEach()
{
    REQUIRE_SERIAL();
    QFETCH(QStringList, options);
    QFETCH(int, frames);
    QFETCH(QString, weight);
    QFETCH(QString, unit);
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    WeightStreamService service;
    Recorder recorder(service);
    QVERIFY(service.start(inputSettings(scale.portName())));
    QVERIFY(recorder.waitListening());

    QString errors;
    // runToEnd returns false on failure and fills `errors`, which becomes the failure message.
    QVERIFY2(
        testing::ScaleSimulator::runToEnd(
            QStringLiteral(TARVOLA_SCALE_SIM),
            QStringList{"--port", scale.peerName(), "--weight", "12.5", "--count", QString::number(frames)} + options,
            &errors),
        qPrintable(errors));
    // Readings published = frames sent: no piece of a frame, nothing missing.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.readings.size(), frames, kWait);
    // Once the count matches, 200 ms more lets any surplus reading arrive, so the weights
    // comparison below also catches extra pieces.
    QTest::qWait(200);
    QCOMPARE(recorder.weights(), QStringList(frames, weight));
    // A format that does not say whether the weight is stable is stable
    // once the same weight has come a few frames in a row.
    const bool statesStability = !options.contains(QStringLiteral("plain"));
    for (qsizetype i = 0; i < recorder.readings.size(); ++i) {
        QCOMPARE(recorder.readings[i].unit, unit);
        QCOMPARE(recorder.readings[i].isStable, statesStability || i >= WeightFrameRecognizer::kFramesToSettle - 1);
    }
    QVERIFY(recorder.errors.isEmpty());
}

void TestWeightStreamService::assemblyFaultsThroughTheReader()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    WeightStreamService service;
    Recorder recorder(service);
    QVERIFY(service.start(inputSettings(scale.portName())));
    QVERIFY(recorder.waitListening());

    // A frame cut by a pause: neither the piece nor the tail after the pause
    // is a reading, however the reader wakes up meanwhile.
    QVERIFY(writePaced(scale, "ST,GS,+0012.50kg\r\n"));
    QVERIFY(writePaced(scale, "ST,GS,+10"));
    // 300 ms is many times the silence, so the reader sees the line quiet again and again before
    // the tail arrives.
    QTest::qWait(300);
    QVERIFY(writePaced(scale, "99.25kg\r\n"));
    QVERIFY(writePaced(scale, "US,GS,+00"));
    QTest::qWait(300);
    QVERIFY(writePaced(scale, "13.00kg\r\n"));
    QVERIFY(writePaced(scale, "ST,GS,+0014.00kg\r\n"));
    // Only the whole frames around the two cut ones give readings: 12.5 before them and 14 after.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.weights(), (QStringList{"12.5", "14"}), kWait);

    // A garbage prefix with digits, a NUL inside the number: no reading.
    QVERIFY(writePaced(scale, "#noise 77#ST,GS,+0012.50kg\r\n"));
    // The literal is split after "\x00" because a hex escape would otherwise take the following
    // "12" as more hex digits. The explicit size 19 (9 + 1 + 9 bytes) keeps the NUL, where a C
    // string would stop.
    QVERIFY(writePaced(scale, QByteArray("ST,GS,+00\x00"
                                         "12.50kg\r\n",
                                         19)));
    // Both faulty lines still publish one reading each, with no weight, so the list grows from two
    // entries to four.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.weights(), (QStringList{"12.5", "14", "-", "-"}), kWait);
    QVERIFY(!recorder.readings.last().isStable);

    // The indicator is swapped for one that sends STX ... ETX frames with
    // no line end, ten a second, with a stray CR among them: read within a
    // second, and the stray byte does not stop the frames that follow.
    recorder.readings.clear();
    const QByteArray xor15000 = testing::xorFrame('+', "015000", '0');
    // Each STX ... ETX frame goes out paced and is followed by 90 ms of quiet, so it ends by
    // silence and not by a line end.
    for (int i = 0; i < 4; ++i) {
        QVERIFY(writePaced(scale, xor15000));
        QTest::qWait(90);
    }
    // The CR is written alone, unpaced, between two 90 ms gaps, so it arrives as a piece of its
    // own.
    QVERIFY(scale.write("\r"));
    QTest::qWait(90);
    for (int i = 0; i < 8; ++i) {
        QVERIFY(writePaced(scale, xor15000));
        QTest::qWait(90);
    }
    // Only 10 of the 12 frames are required: the stray CR may cost the frames around it, but not
    // those after it.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.readings.size() >= 10, kWait);
    QCOMPARE(recorder.readings.last().weight, std::optional<double>(15000.0));
    QVERIFY(recorder.readings.last().isStable); // the same weight frame after frame
    // After these frames the service reports the XOR-checksum family it recognised.
    QCOMPARE(service.recognisedFamily(), std::optional(FrameFamily::XorChecksum));
    QVERIFY(recorder.errors.isEmpty());
}

void TestWeightStreamService::everyFamilyThroughTheReader_data()
{
    QTest::addColumn<QString>("format");  // the simulator's
    QTest::addColumn<QString>("setting"); // the station's frame format setting
    QTest::addColumn<QString>("family");  // what the frames are read as
    QTest::addColumn<bool>("statesStability");
    // With "auto" the family is found from the frames. The two request rows below name the family
    // in the setting instead, since those indicators send nothing until asked.
    QTest::newRow("header") << "st-gs"
                            << "auto"
                            << "st-gs" << true;
    QTest::newRow("status bytes") << "status-bytes"
                                  << "auto"
                                  << "status-bytes" << true;
    QTest::newRow("SMA continuous") << "sma"
                                    << "auto"
                                    << "sma" << true;
    QTest::newRow("unit letters") << "unit-letters"
                                  << "auto"
                                  << "unit-letters" << true;
    QTest::newRow("balance 16") << "balance"
                                << "auto"
                                << "balance" << true;
    // The 22-character variant from the simulator is expected to be read as the same "balance"
    // family as the 16-character one.
    QTest::newRow("balance 22") << "balance-22"
                                << "auto"
                                << "balance" << true;
    QTest::newRow("stability mark") << "stability-mark"
                                    << "auto"
                                    << "stability-mark" << true;
    QTest::newRow("polarity and legend") << "polarity-legend"
                                         << "auto"
                                         << "polarity-legend" << true;
    // These two formats carry no stability, so the settle count decides it, as in the paced test
    // above.
    QTest::newRow("XOR frames without line ends") << "stx-xor"
                                                  << "auto"
                                                  << "stx-xor" << false;
    QTest::newRow("plain number") << "plain"
                                  << "auto"
                                  << "plain" << false;
    // Indicators that answer only when asked: the reader sends the request.
    QTest::newRow("MT-SICS on request") << "mt-sics"
                                        << "mt-sics"
                                        << "mt-sics" << true;
    QTest::newRow("SMA on request") << "sma-request"
                                    << "sma-request"
                                    << "sma-request" << true;
}

// Each family paced as a 9600-baud line, ten frames a second: readings
// published = frames sent, each read as the indicator shows it.
void TestWeightStreamService::everyFamilyThroughTheReader()
{
    REQUIRE_SERIAL();
    QFETCH(QString, format);
    QFETCH(QString, setting);
    QFETCH(QString, family);
    QFETCH(bool, statesStability);
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    WeightStreamService service;
    Recorder recorder(service);
    SerialPortSettingsEntity settings = inputSettings(scale.portName());
    // These rows use no parity instead of the even parity of the base setting.
    settings.parity = QStringLiteral("none");
    settings.frameFormat = setting;
    QVERIFY(service.start(settings));
    QVERIFY(recorder.waitListening());

    constexpr int kFrames = 12;
    QString errors;
    QVERIFY2(testing::ScaleSimulator::runToEnd(QStringLiteral(TARVOLA_SCALE_SIM),
                                               QStringList{"--port", scale.peerName(), "--format", format, "--weight",
                                                           "1520.5", "--baud", "9600", "--rate", "10", "--count",
                                                           QString::number(kFrames)},
                                               &errors),
             qPrintable(errors));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.readings.size(), kFrames, kWait);
    QTest::qWait(300);
    // Every frame sent gives exactly one reading of 1520.5; the 300 ms wait before this lets
    // surplus readings show up.
    QCOMPARE(recorder.weights(), QStringList(kFrames, QStringLiteral("1520.5")));
    for (qsizetype i = 0; i < recorder.readings.size(); ++i) {
        const WeightData &reading = recorder.readings[i];
        // familyKey gives the same key text used in the table; a reading without a family is
        // compared as Automatic.
        QCOMPARE(familyKey(reading.family.value_or(FrameFamily::Automatic)), family);
        QCOMPARE(reading.unit, QStringLiteral("kg"));
        QCOMPARE(reading.isStable, statesStability || i >= WeightFrameRecognizer::kFramesToSettle - 1);
    }
    // The service's recognised family must match the family of every reading.
    QCOMPARE(familyKey(service.recognisedFamily().value_or(FrameFamily::Automatic)), family);
    QVERIFY(recorder.errors.isEmpty());
}

void TestWeightStreamService::wrongChecksumsAreNoReading()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    WeightStreamService service;
    Recorder recorder(service);
    QVERIFY(service.start(inputSettings(scale.portName())));
    QVERIFY(recorder.waitListening());
    // With "--checksum-error 0.3" the simulator is asked to send some frames with a wrong
    // checksum. Each frame still gives one reading, so the count still reaches kFrames.
    constexpr int kFrames = 20;
    QString errors;
    QVERIFY2(testing::ScaleSimulator::runToEnd(QStringLiteral(TARVOLA_SCALE_SIM),
                                               QStringList{"--port", scale.peerName(), "--format", "stx-xor",
                                                           "--weight", "15000", "--rate", "20", "--count",
                                                           QString::number(kFrames), "--checksum-error", "0.3"},
                                               &errors),
             qPrintable(errors));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.readings.size(), kFrames, kWait);
    const int wrong = int(recorder.weights().count(QStringLiteral("-")));
    // At least one bad and one good frame must appear among the 20, so both outcomes are tested in
    // the same run.
    QVERIFY2(wrong > 0 && wrong < kFrames, qPrintable(recorder.weights().join(u' ')));
    for (const WeightData &reading : std::as_const(recorder.readings)) {
        // A reading either has the right weight or has none, and a reading without a weight is
        // never stable.
        QVERIFY2(reading.weight ? *reading.weight == 15000.0 : !reading.isStable,
                 qPrintable(recorder.weights().join(u' ')));
    }
}

void TestWeightStreamService::repeaterCopiesEveryByteBlockByBlock()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    VirtualSerialPair display;
    REQUIRE_PAIR(scale);
    REQUIRE_PAIR(display);
    WeightStreamService service;
    Recorder recorder(service);
    QVERIFY(service.start(repeaterSettings(scale.portName(), display.portName())));
    QVERIFY(service.hasOutputPort());
    QVERIFY(recorder.waitListening());

    // An 18-byte frame delivered as 10 then 8 bytes: one reading, and the
    // output gets the same bytes.
    QVERIFY(scale.write("ST,GS,+001"));
    QTest::qWait(20);
    QVERIFY(scale.write("2.50kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.readings.size(), 1, kWait);
    QCOMPARE(recorder.readings[0].weight, std::optional<double>(12.5));
    // readExactly waits up to kWait for 18 bytes on the display's far end. The copy is the frame
    // with its CR LF, not the stripped raw text.
    QCOMPARE(display.readExactly(18, kWait), QByteArray("ST,GS,+0012.50kg\r\n"));

    // Every byte value, XON/XOFF, line ends and those above 127 included,
    // goes out as it came; none of it is taken for a weight.
    QByteArray all;
    // All 256 byte values, 0 to 255, in one write.
    for (int i = 0; i < 256; ++i) {
        all.append(char(i));
    }
    QVERIFY(scale.write(all));
    const QByteArray repeated = display.readExactly(256, kWait);
    QCOMPARE(repeated, all);
    QTest::qWait(200);
    // Index 0 is the frame above. No later reading, from the 256-byte block, may carry a weight.
    // On failure the message shows the raw bytes as hex.
    for (qsizetype i = 1; i < recorder.readings.size(); ++i) {
        QVERIFY2(!recorder.readings[i].weight, qPrintable(recorder.readings[i].raw.toLatin1().toHex()));
    }
}

void TestWeightStreamService::stuckOrVanishedOutputNeverHoldsReadings()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    VirtualSerialPair display; // its far end never reads: the output line fills up
    REQUIRE_PAIR(scale);
    REQUIRE_PAIR(display);
    WeightStreamService service;
    Recorder recorder(service);
    QVERIFY(service.start(repeaterSettings(scale.portName(), display.portName())));
    QVERIFY(recorder.waitListening());
    const QByteArray frame("ST,GS,+0012.50kg\r\n");
    qsizetype sent = 0;
    // Far more than a pty buffers.
    for (int i = 0; i < 40; ++i) {
        QVERIFY(scale.write(frame.repeated(100)));
        sent += 100;
        QTRY_COMPARE_WITH_TIMEOUT(recorder.readings.size(), sent, kWait);
    }
    display.kill(); // the output line vanishes
    // After kill, each single frame must still give its reading.
    for (int i = 0; i < 5; ++i) {
        QVERIFY(scale.write(frame));
        sent += 1;
        QTRY_COMPARE_WITH_TIMEOUT(recorder.readings.size(), sent, kWait);
    }
    // The output's trouble is neither an error nor a connection change: the one true status is all
    // that was signalled.
    QVERIFY(recorder.errors.isEmpty());
    QCOMPARE(recorder.statuses, QList<bool>{true});
}

void TestWeightStreamService::outputPortOnlyInRepeaterModeWithAName()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    VirtualSerialPair display;
    REQUIRE_PAIR(scale);
    REQUIRE_PAIR(display);
    WeightStreamService service;

    // An output port name is ignored unless the output type is "repeater".
    SerialPortSettingsEntity screen = repeaterSettings(scale.portName(), display.portName());
    screen.outputType = QStringLiteral("screen");
    QVERIFY(service.start(screen));
    QVERIFY(!service.hasOutputPort());
    QVERIFY(!service.repeaterEnabled());

    // Attached only now, so waitListening counts just the second run's connection and ignores the
    // first.
    Recorder recorder(service);
    // Repeater mode with an empty output name: repeaterEnabled is true, no output port exists, and
    // input is still read.
    QVERIFY(service.start(repeaterSettings(scale.portName(), QString())));
    QVERIFY(!service.hasOutputPort());
    QVERIFY(service.repeaterEnabled());
    QVERIFY(recorder.waitListening());
    QVERIFY(scale.write("12.5")); // no line end: the silence ends it
    QTRY_COMPARE_WITH_TIMEOUT(recorder.readings.size(), 1, kWait);
    // Nothing reaches the display, whose name was given only in the first setting.
    QVERIFY(display.readAvailable(100).isEmpty());
}

void TestWeightStreamService::repeaterOutputThatCannotOpenStartsNothing()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    // Makes /dev/pts/999 a name the system knows, with no device behind it.
    QVERIFY(testing::registerPtyName(QStringLiteral("/dev/pts/999")));
    WeightStreamService service;
    Recorder recorder(service);
    // A known name without a device and an unknown name fail the same way. The output port is
    // opened in start itself, so start returns false with the one output error. The input failures
    // further down are instead accepted by start and reported later.
    for (const QString &output : {QStringLiteral("/dev/pts/999"), QStringLiteral("/dev/ttyAUCUN")}) {
        recorder.errors.clear();
        QVERIFY(!service.start(repeaterSettings(scale.portName(), output)));
        QCOMPARE(recorder.errors, QStringList{QStringLiteral("Impossible d'ouvrir le port de sortie")});
        QVERIFY(!service.isRunning());
        QVERIFY(!service.hasOutputPort());
    }
    QVERIFY(scale.write("12.5"));
    QTest::qWait(200);
    // The input was not opened either: a frame with no line end, which silence would end, gives no
    // reading.
    QVERIFY(recorder.readings.isEmpty());
}

void TestWeightStreamService::inputPortFailuresReachTheErrorChannel_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("prefix");
    // Known to the system but no device behind the name: the open fails.
    QTest::newRow("cannot open") << "/dev/pts/998"
                                 << "Impossible d'ouvrir le port: ";
    // Not known at all: the look-up fails.
    QTest::newRow("unknown name") << "/dev/ttyAUCUN"
                                  << "Erreur: ";
}

void TestWeightStreamService::inputPortFailuresReachTheErrorChannel()
{
    REQUIRE_SERIAL();
    QFETCH(QString, port);
    QFETCH(QString, prefix);
    // /dev/pts/998 is registered the same way, for the "cannot open" row.
    QVERIFY(testing::registerPtyName(QStringLiteral("/dev/pts/998")));
    WeightStreamService service;
    Recorder recorder(service);
    QVERIFY(service.start(inputSettings(port))); // the worker exists
    // The failed run signals a single false status, with no true before it.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.statuses, QList<bool>{false}, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.errors.size(), 1, kWait);
    QVERIFY2(recorder.errors[0].startsWith(prefix), qPrintable(recorder.errors[0]));
    // The prefix must be followed by some text of the service's own.
    QVERIFY(recorder.errors[0].size() > prefix.size());
    // The system's words (English) are never shown.
    for (const char *english : {"No such", "not found", "Device", "Permission", "error"}) {
        QVERIFY2(!recorder.errors[0].contains(QLatin1String(english)), qPrintable(recorder.errors[0]));
    }
    QVERIFY(!service.isRunning());

    // The failed worker holds no port and ends with stop.
    service.stop();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    QVERIFY(service.start(inputSettings(scale.portName())));
    // After stop, a start on a working pair on the same service reaches a true status.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.statuses.last(), true, kWait);
}

void TestWeightStreamService::refusedLineSettingsAreNamedInFrench()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    WeightStreamService service;
    Recorder recorder(service);
    // A stored value the library refuses: it has no system error text of
    // its own ("Success" would be shown), so the message names the setting.
    SerialPortSettingsEntity settings = inputSettings(scale.portName());
    // 9 data bits: start still accepts the setting, and the failure comes later from the port.
    settings.dataBits = 9;
    QVERIFY(service.start(settings));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.errors.size(), 1, kWait);
    // The message lists the setting's values: baud rate, data bits, parity text and stop bits.
    QCOMPARE(recorder.errors[0], QStringLiteral("Erreur: Réglage de ligne refusé par le port : 9600 bits par seconde, "
                                                "9 bits de données, parité even, 1 bit(s) d'arrêt"));
    QCOMPARE(recorder.statuses, QList<bool>{false});
}

void TestWeightStreamService::busyPortIsReportedAndALaterStartWorks()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    WeightStreamService service;
    Recorder recorder(service);
    // With this variable naming the port, the run ends with one false status and the busy-port
    // message.
    qputenv("TARVOLA_TEST_BUSY_PORT", scale.portName().toLocal8Bit()); // held by another program
    QVERIFY(service.start(inputSettings(scale.portName())));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.statuses, QList<bool>{false}, kWait);
    // Unset again, so the next start can open the same port.
    qunsetenv("TARVOLA_TEST_BUSY_PORT");
    QCOMPARE(recorder.errors, QStringList{QStringLiteral(
                                  "Impossible d'ouvrir le port: le port est déjà utilisé par un autre programme")});

    QVERIFY(service.start(inputSettings(scale.portName()))); // freed meanwhile
    QVERIFY(recorder.waitListening());
    QVERIFY(scale.write("ST,GS,+0005.00kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.readings.size(), 1, kWait);
}

void TestWeightStreamService::vanishingPortEndsTheRunAndALaterStartWorks()
{
    REQUIRE_SERIAL();
    // Held by pointer, so the killed pair can be replaced by a new one later in the test.
    auto scale = std::make_unique<VirtualSerialPair>();
    REQUIRE_PAIR(*scale);
    WeightStreamService service;
    Recorder recorder(service);
    QVERIFY(service.start(inputSettings(scale->portName())));
    QVERIFY(recorder.waitListening());
    QVERIFY(scale->write("ST,GS,+0012.50kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.readings.size(), 1, kWait);
    QVERIFY(scale->write("ST,GS,+00")); // the cable is pulled mid-frame

    scale->kill();
    // The read error reaches the error channel once, with the read-error prefix.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.errors.size(), 1, kWait);
    QVERIFY2(recorder.errors[0].startsWith(QStringLiteral("Erreur de lecture: ")), qPrintable(recorder.errors[0]));
    // The loss comes first, then its explanation; the piece of a frame is
    // no reading, and the last reading is forgotten.
    QCOMPARE(recorder.log, (QStringList{"connected", "reading", "disconnected", "error"}));
    QVERIFY(!service.isRunning());
    QVERIFY(!service.isConnected());
    QVERIFY(!service.lastWeight().has_value());
    QTest::qWait(300);
    QCOMPARE(recorder.errors.size(), 1); // ended, not spinning on the dead port

    // A new pair with a new port name. The second run waits for its own connection by passing 2.
    scale = std::make_unique<VirtualSerialPair>();
    REQUIRE_PAIR(*scale);
    QVERIFY(service.start(inputSettings(scale->portName())));
    QVERIFY(recorder.waitListening(2));
    QVERIFY(scale->write("ST,GS,+0007.00kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.readings.size(), 2, kWait);
    QCOMPARE(recorder.readings[1].weight, std::optional<double>(7.0));
}

void TestWeightStreamService::secondStartStopsTheFirstRun()
{
    REQUIRE_SERIAL();
    VirtualSerialPair first;
    VirtualSerialPair output;
    VirtualSerialPair second;
    REQUIRE_PAIR(first);
    REQUIRE_PAIR(output);
    REQUIRE_PAIR(second);
    WeightStreamService service;
    Recorder recorder(service);
    QVERIFY(service.start(repeaterSettings(first.portName(), output.portName())));
    QVERIFY(recorder.waitListening());

    // A start while running needs no stop in between. The statuses below show the first run ending
    // (false) before the second one connects.
    QVERIFY(service.start(inputSettings(second.portName())));
    QVERIFY(!service.hasOutputPort()); // the first run's output port is closed
    QVERIFY(recorder.waitListening(2));
    QCOMPARE(recorder.statuses, (QList<bool>{true, false, true}));

    QVERIFY(first.write("ST,GS,+0001.00kg\r\n"));
    QVERIFY(second.write("ST,GS,+0002.00kg\r\n"));
    // Only the second line is read: the first port was closed by the new start, and its output
    // gets nothing.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.readings.size(), 1, kWait);
    QTest::qWait(200);
    QCOMPARE(recorder.readings.size(), 1);
    QCOMPARE(recorder.readings[0].weight, std::optional<double>(2.0));
    QVERIFY(output.readAvailable(100).isEmpty());
}

void TestWeightStreamService::staleBytesBeforeOpenAreNotARreading()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    // Bytes sent while nobody listened wait in the driver only if the port
    // is open; make them wait by holding the port open from a first run.
    WeightStreamService service;
    Recorder recorder(service);
    QVERIFY(service.start(inputSettings(scale.portName())));
    QVERIFY(recorder.waitListening());
    // After stop, the frame below is written while nobody reads.
    service.stop();
    QVERIFY(scale.write("ST,GS,+0066.00kg\r\n"));
    QTest::qWait(100);
    // The second run's first reading must be the 3 kg frame written after the open. The 66 kg
    // frame that waited meanwhile gives no reading.
    QVERIFY(service.start(inputSettings(scale.portName())));
    QVERIFY(recorder.waitListening(2));
    QVERIFY(scale.write("ST,GS,+0003.00kg\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.readings.isEmpty(), kWait);
    QCOMPARE(recorder.readings.first().weight, std::optional<double>(3.0));
}

void TestWeightStreamService::releasingThePortStopsAndStartResumes()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    WeightStreamService service;
    Recorder recorder(service);
    // With nothing running, releasePort returns no settings.
    QVERIFY(!service.releasePort(scale.portName()).has_value()); // nothing runs
    const SerialPortSettingsEntity settings = inputSettings(scale.portName());
    QVERIFY(service.start(settings));
    QVERIFY(recorder.waitListening());
    // Another port name releases nothing, and the run goes on.
    QVERIFY(!service.releasePort(QStringLiteral("/dev/ttyAUTRE")).has_value());
    QVERIFY(service.isRunning());

    const auto released = service.releasePort(scale.portName());
    // Releasing the running port stops the run and returns its settings, so the caller can restart
    // it with them later.
    QCOMPARE(released, std::optional(settings));
    QVERIFY(!service.isRunning());
    QCOMPARE(recorder.statuses.last(), false);
    QVERIFY(scale.write("ST,GS,+0001.00kg\r\n"));
    QTest::qWait(200);
    QVERIFY(recorder.readings.isEmpty()); // the port is free for someone else

    // Restarting from the returned settings reads the same port again.
    QVERIFY(service.start(*released));
    QVERIFY(recorder.waitListening(2));
    QVERIFY(scale.write("ST,GS,+0004.00kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.weights(), QStringList{"4"}, kWait);
}

TARVOLA_SERIAL_TEST_MAIN(TestWeightStreamService)
#include "tst_weight_stream_service.moc"
