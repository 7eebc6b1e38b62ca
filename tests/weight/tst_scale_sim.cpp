/*
 * Runs the scale simulator program as a child process and checks what it writes on one end of a
 * virtual serial pair by reading the other end. `runSim` starts the program, waits up to `kWait`
 * and turns the outcome into an exit code, or -1 when the program hangs or crashes. Most tests
 * compare the received bytes with the frames expected for the options given: terminators, pacing,
 * formats, signs and the truck's settling. The last test opens `WeightStreamService` on one end
 * and runs the simulator on the peer, so frames travel from the program through the service's
 * `weightReceived` signal.
 */
#include "features/weight/data/services/weight_stream_service.h"
#include "support/serial/virtual_serial.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

using namespace tarvola;
using testing::VirtualSerialPair;

namespace {
// Bound in milliseconds for the simulator to finish and for every read or QTRY wait in this file.
constexpr int kWait = 30000;

// Returns the program's exit code on a normal exit. A run that does not end within `kWait` is
// killed, and a crash also yields -1, so neither can pass for a real exit code. `errors` is filled
// only when given and when the program finished in time.
int runSim(const QStringList &arguments, QByteArray *errors = nullptr)
{
    QProcess sim;
    sim.start(QStringLiteral(TARVOLA_SCALE_SIM), arguments);
    if (!sim.waitForFinished(kWait)) {
        sim.kill();
        return -1;
    }
    if (errors) {
        *errors = sim.readAllStandardError();
    }
    return sim.exitStatus() == QProcess::NormalExit ? sim.exitCode() : -1;
}
} // namespace

class TestScaleSim : public QObject {
    Q_OBJECT
private slots:
    void helpAndBadArguments();
    void writesSteadyFrames();
    void framesEndAsAsked_data();
    void framesEndAsAsked();
    void pacedModeSpreadsEachFrameOverTheLine();
    void truckSettlesToTheTargetWeight();
    void feedsTheAcquisitionService();
};

// Help must exit with 0 and name every option listed below. A run with no arguments, an unknown
// `--format` or an unknown `--terminator` must each exit with code 2.
void TestScaleSim::helpAndBadArguments()
{
    QProcess help;
    help.start(QStringLiteral(TARVOLA_SCALE_SIM), {QStringLiteral("--help")});
    QVERIFY(help.waitForFinished(kWait));
    QCOMPARE(help.exitCode(), 0);
    const QByteArray text = help.readAllStandardOutput();
    for (const char *option :
         {"--port", "--baud", "--burst", "--terminator", "--format", "--rate", "--duration", "--truck", "--unstable"}) {
        QVERIFY2(text.contains(option), option);
    }
    QCOMPARE(runSim({}), 2);
    QCOMPARE(runSim({QStringLiteral("--port"), QStringLiteral("/dev/null"), QStringLiteral("--format"),
                     QStringLiteral("xml")}),
             2);
    QCOMPARE(runSim({QStringLiteral("--port"), QStringLiteral("/dev/null"), QStringLiteral("--terminator"),
                     QStringLiteral("crcr")}),
             2);
}

// Each terminator name maps to the bytes that end a frame. With the same 16-byte body, "crlf"
// gives 18 bytes, "cr" and "lf" give 17, and "none" gives 16.
void TestScaleSim::framesEndAsAsked_data()
{
    QTest::addColumn<QString>("terminator");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("crlf") << "crlf" << QByteArray("ST,GS,+0012.50kg\r\n");
    QTest::newRow("cr") << "cr" << QByteArray("ST,GS,+0012.50kg\r");
    QTest::newRow("lf") << "lf" << QByteArray("ST,GS,+0012.50kg\n");
    QTest::newRow("none") << "none" << QByteArray("ST,GS,+0012.50kg");
}

void TestScaleSim::framesEndAsAsked()
{
    VirtualSerialPair line;
    REQUIRE_SERIAL();
    REQUIRE_PAIR(line);
    QFETCH(QString, terminator);
    QFETCH(QByteArray, frame);
    QCOMPARE(runSim({QStringLiteral("--port"), line.portName(), QStringLiteral("--count"), QStringLiteral("2"),
                     QStringLiteral("--rate"), QStringLiteral("100"), QStringLiteral("--terminator"), terminator}),
             0);
    // Two frames must arrive in full, for example 2 × 17 = 34 bytes for "cr". The empty read over
    // the next 100 ms then shows that nothing follows them.
    QCOMPARE(line.readExactly(2 * frame.size(), kWait), frame.repeated(2));
    QVERIFY(line.readAvailable(100).isEmpty());
}

void TestScaleSim::pacedModeSpreadsEachFrameOverTheLine()
{
    VirtualSerialPair line;
    REQUIRE_SERIAL();
    REQUIRE_PAIR(line);
    QProcess sim;
    sim.start(QStringLiteral(TARVOLA_SCALE_SIM),
              {QStringLiteral("--port"), line.portName(), QStringLiteral("--baud"), QStringLiteral("9600"),
               QStringLiteral("--count"), QStringLiteral("4"), QStringLiteral("--rate"), QStringLiteral("1000")});
    // Four 18-byte frames back to back at 9600 baud (8N1, 1.04 ms a byte)
    // take about 75 ms to arrive, in many pieces, as on a real line; written
    // at once they would arrive together.
    const QByteArray frame("ST,GS,+0012.50kg\r\n");
    // 4 × 18 = 72 bytes are collected. The timer starts at the first piece, so the span measures
    // how the bytes are spread over the line, not how long the program took to start.
    QByteArray received;
    int pieces = 0;
    QElapsedTimer sinceFirstByte;
    while (received.size() < 4 * frame.size()) {
        const QByteArray piece = line.readAvailable(kWait);
        // An empty piece means `readAvailable` timed out. The message shows what had arrived by
        // then.
        QVERIFY2(!piece.isEmpty(), received.constData());
        if (received.isEmpty()) {
            sinceFirstByte.start();
        }
        received += piece;
        ++pieces;
    }
    const qint64 spanMs = sinceFirstByte.elapsed();
    QCOMPARE(received, frame.repeated(4));
    // 50 ms is kept below the estimated 75 ms to leave slack for scheduling. At least 12 reads out
    // of 72 bytes shows that the frames were not delivered in a single burst.
    QVERIFY2(spanMs >= 50, qPrintable(QString::number(spanMs)));
    QVERIFY2(pieces >= 12, qPrintable(QString::number(pieces)));
    QVERIFY(sim.waitForFinished(kWait));
    QCOMPARE(sim.exitCode(), 0);
}

void TestScaleSim::writesSteadyFrames()
{
    VirtualSerialPair line;
    REQUIRE_SERIAL();
    REQUIRE_PAIR(line);
    QByteArray errors;
    QCOMPARE(
        runSim({QStringLiteral("--port"), line.portName(), QStringLiteral("--count"), QStringLiteral("3"),
                QStringLiteral("--rate"), QStringLiteral("100"), QStringLiteral("--weight"), QStringLiteral("12.5")},
               &errors),
        0);
    // 54 = 3 × 18. The weight 12.5 is written signed, zero-padded to four integer digits and with
    // two decimals.
    QCOMPARE(line.readExactly(54, kWait), QByteArray("ST,GS,+0012.50kg\r\n").repeated(3));
    QCOMPARE(runSim({QStringLiteral("--port"), line.portName(), QStringLiteral("--count"), QStringLiteral("1"),
                     QStringLiteral("--format"), QStringLiteral("st-nt"), QStringLiteral("--weight"),
                     QStringLiteral("-1.2"), QStringLiteral("--unstable")}),
             0);
    // `--unstable` turns the status into "US", `st-nt` gives "NT", and -1.2 becomes -0001.20 in
    // the same 18-byte frame.
    QCOMPARE(line.readExactly(18, kWait), QByteArray("US,NT,-0001.20kg\r\n"));
}

void TestScaleSim::truckSettlesToTheTargetWeight()
{
    VirtualSerialPair line;
    REQUIRE_SERIAL();
    REQUIRE_PAIR(line);
    QCOMPARE(runSim({QStringLiteral("--port"), line.portName(), QStringLiteral("--truck"), QStringLiteral("--weight"),
                     QStringLiteral("1520"), QStringLiteral("--settle"), QStringLiteral("0.4"),
                     QStringLiteral("--rate"), QStringLiteral("50"), QStringLiteral("--count"), QStringLiteral("40")}),
             0);
    // 40 frames of 18 bytes make 720 bytes. Splitting them on '\n' leaves each frame with its
    // trailing '\r', which is why the expected frame below ends in "\r".
    const QList<QByteArray> frames = line.readExactly(40 * 18, kWait).split('\n');
    QVERIFY(frames.size() >= 40);
    // The truck starts unstable, and by the 39th frame it has settled exactly on the 1520 target.
    QVERIFY(frames.first().startsWith("US,GS,"));
    QCOMPARE(frames.at(38), QByteArray("ST,GS,+1520.00kg\r"));
}

void TestScaleSim::feedsTheAcquisitionService()
{
    VirtualSerialPair line;
    REQUIRE_SERIAL();
    REQUIRE_PAIR(line);
    WeightStreamService service;
    QList<WeightData> readings;
    QList<bool> statuses;
    // Records every reading and every connection change so the checks below can inspect them after
    // the event loop has run.
    connect(&service, &WeightStreamService::weightReceived, this, [&](const WeightData &r) { readings.append(r); });
    connect(&service, &WeightStreamService::connectionStatusChanged, this, [&](bool c) { statuses.append(c); });
    SerialPortSettingsEntity settings;
    settings.portName = line.portName();
    settings.isActive = true;
    QVERIFY(service.start(settings));
    // The service must report exactly one change, to connected, before the simulator starts
    // writing.
    QTRY_COMPARE_WITH_TIMEOUT(statuses, QList<bool>{true}, kWait);
    QTest::qWait(100); // a quiet moment after the open: the first frame is trusted
    // The simulator writes to the other end of the line.
    QProcess sim;
    sim.start(QStringLiteral(TARVOLA_SCALE_SIM),
              {QStringLiteral("--port"), line.peerName(), QStringLiteral("--count"), QStringLiteral("5"),
               QStringLiteral("--rate"), QStringLiteral("20"), QStringLiteral("--weight"), QStringLiteral("27.55"),
               QStringLiteral("--unit"), QStringLiteral("lb")});
    // Joins the raw text of all readings. The expected text has no line ends, so `raw` holds the
    // frame body without its terminator; five frames must give five bodies in order.
    const auto received = [&] {
        QString all;
        for (const WeightData &reading : readings) {
            all += reading.raw;
        }
        return all;
    };
    QTRY_COMPARE_WITH_TIMEOUT(received(), QStringLiteral("ST,GS,+0027.55lb").repeated(5), kWait);
    // The readings can all arrive before the process has exited, so this waits for the exit before
    // reading its code.
    QTRY_COMPARE_WITH_TIMEOUT(sim.state(), QProcess::NotRunning, kWait);
    QCOMPARE(sim.exitCode(), 0);
    // The `--unit lb` option is carried through to the parsed reading's unit.
    QCOMPARE(readings.first().unit, QStringLiteral("lb"));
}

TARVOLA_SERIAL_TEST_MAIN(TestScaleSim)
#include "tst_scale_sim.moc"
