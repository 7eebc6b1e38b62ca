#include "features/weight/data/serial/serial_line.h"
#include "features/weight/data/services/weight_stream_service.h"
#include "support/serial/virtual_serial.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace tarvola;
using testing::VirtualSerialPair;

namespace {

constexpr int kWait = 20000; // generous: a loaded 2-core machine

SerialPortSettingsEntity inputSettings(const QString &port)
{
    SerialPortSettingsEntity settings;
    settings.portName = port;
    settings.baudRate = 9600;
    settings.dataBits = 8;
    settings.parity = QStringLiteral("even");
    settings.stopBits = 1;
    settings.isActive = true;
    settings.outputType = QStringLiteral("screen");
    return settings;
}

SerialPortSettingsEntity repeaterSettings(const QString &input, const QString &output)
{
    SerialPortSettingsEntity settings = inputSettings(input);
    settings.outputType = QStringLiteral("repeater");
    settings.outputPortName = output;
    settings.outputBaudRate = 19200;
    settings.outputParity = QStringLiteral("none");
    return settings;
}

// Records the three channels in arrival order.
struct Recorder {
    explicit Recorder(WeightStreamService &service)
    {
        QObject::connect(&service, &WeightStreamService::weightReceived, &context,
                         [this](const WeightData &reading) { readings.append(reading); });
        QObject::connect(&service, &WeightStreamService::connectionStatusChanged, &context,
                         [this](bool connected) { statuses.append(connected); });
        QObject::connect(&service, &WeightStreamService::errorOccurred, &context,
                         [this](const QString &error) { errors.append(error); });
    }
    QObject context;
    QList<WeightData> readings;
    QList<bool> statuses;
    QStringList errors;
};

} // namespace

class TestWeightStreamService : public QObject {
    Q_OBJECT
private slots:
    void parityTextsMapToLibraryCodes_data();
    void parityTextsMapToLibraryCodes();
    void refusesUnsetOrInactivePort_data();
    void refusesUnsetOrInactivePort();
    void stopWhenIdleStillReportsDisconnected();
    void publishesEachReceivedBlockAsOneReading();
    void repeaterCopiesEveryByteBlockByBlock();
    void stuckOrVanishedOutputNeverHoldsReadings();
    void outputPortOnlyInRepeaterModeWithAName();
    void repeaterOutputThatCannotOpenStartsNothing();
    void inputPortFailuresReachTheErrorChannel_data();
    void inputPortFailuresReachTheErrorChannel();
    void busyPortIsReportedAndALaterStartWorks();
    void vanishingPortEndsTheRunAndALaterStartWorks();
    void secondStartStopsTheFirstRun();
    void staleBytesBeforeOpenAreNotARreading();
};

void TestWeightStreamService::parityTextsMapToLibraryCodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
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

void TestWeightStreamService::refusesUnsetOrInactivePort()
{
    QFETCH(QString, port);
    QFETCH(bool, active);
    WeightStreamService service;
    Recorder recorder(service);
    SerialPortSettingsEntity settings = inputSettings(port);
    settings.isActive = active;
    QVERIFY(!service.start(settings));
    QCOMPARE(recorder.errors, QStringList{QStringLiteral("Port serie non configure ou inactif")});
    QVERIFY(!service.isRunning());
}

void TestWeightStreamService::stopWhenIdleStillReportsDisconnected()
{
    WeightStreamService service;
    Recorder recorder(service);
    service.stop();
    QCOMPARE(recorder.statuses, QList<bool>{false});
    QVERIFY(recorder.errors.isEmpty());
}

void TestWeightStreamService::publishesEachReceivedBlockAsOneReading()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    WeightStreamService service;
    Recorder recorder(service);
    QVERIFY(service.start(inputSettings(scale.portName())));
    QVERIFY(service.isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(recorder.statuses, QList<bool>{true}, kWait);

    QVERIFY(scale.write("ST,GS,+0012.50kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.readings.size(), 1, kWait);
    QCOMPARE(recorder.readings[0].raw, QStringLiteral("ST,GS,+0012.50kg\r\n"));
    QCOMPARE(recorder.readings[0].weight, std::optional<double>(12.5));
    QCOMPARE(recorder.readings[0].unit, QStringLiteral("kg"));
    QVERIFY(recorder.readings[0].isStable);
    QCOMPARE(service.lastWeight(), std::optional<WeightData>(recorder.readings[0]));

    // No framing: a frame split over two blocks gives two readings.
    QVERIFY(scale.write("US,NT,-0"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.readings.size(), 2, kWait);
    QVERIFY(scale.write("001.20 kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.readings.size(), 3, kWait);
    QCOMPARE(recorder.readings[1].raw, QStringLiteral("US,NT,-0"));
    QCOMPARE(recorder.readings[2].weight, std::optional<double>(1.2));

    service.stop();
    QCOMPARE(recorder.statuses.last(), false);
    QVERIFY(!service.isRunning());
    QVERIFY(recorder.errors.isEmpty());
    // The port is free again: nothing more is read.
    const int before = recorder.readings.size();
    QVERIFY(scale.write("ST,GS,+0099.00kg\r\n"));
    QTest::qWait(200);
    QCOMPARE(recorder.readings.size(), before);
    QCOMPARE(service.lastWeight()->weight, std::optional<double>(1.2)); // kept after stop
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
    QTRY_COMPARE_WITH_TIMEOUT(recorder.statuses, QList<bool>{true}, kWait);

    // An 18-byte frame delivered as 10 then 8 bytes: two readings, and the
    // output gets the same bytes.
    QVERIFY(scale.write("ST,GS,+001"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.readings.size(), 1, kWait);
    QVERIFY(scale.write("2.50kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.readings.size(), 2, kWait);
    QCOMPARE(display.readExactly(18, kWait), QByteArray("ST,GS,+0012.50kg\r\n"));

    // Every byte value, XON/XOFF and those above 127 included.
    QByteArray all;
    for (int i = 0; i < 256; ++i) {
        all.append(char(i));
    }
    QVERIFY(scale.write(all));
    const QByteArray repeated = display.readExactly(256, kWait);
    QCOMPARE(repeated, all);
    QString received;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            received.clear();
            for (qsizetype i = 2; i < recorder.readings.size(); ++i) {
                received += recorder.readings[i].raw;
            }
            return received.size() >= 256;
        }(),
        kWait);
    QCOMPARE(received, QString::fromLatin1(all));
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
    QTRY_COMPARE_WITH_TIMEOUT(recorder.statuses, QList<bool>{true}, kWait);
    const QByteArray frame("ST,GS,+0012.50kg\r\n");
    qsizetype sent = 0;
    const auto receivedBytes = [&] {
        qsizetype total = 0;
        for (const WeightData &reading : recorder.readings) {
            total += reading.raw.size();
        }
        return total;
    };
    // Far more than a pty buffers.
    for (int i = 0; i < 40; ++i) {
        const QByteArray block = frame.repeated(100);
        QVERIFY(scale.write(block));
        sent += block.size();
        QTRY_COMPARE_WITH_TIMEOUT(receivedBytes(), sent, kWait);
    }
    display.kill(); // the output line vanishes
    for (int i = 0; i < 5; ++i) {
        QVERIFY(scale.write(frame));
        sent += frame.size();
        QTRY_COMPARE_WITH_TIMEOUT(receivedBytes(), sent, kWait);
    }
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

    SerialPortSettingsEntity screen = repeaterSettings(scale.portName(), display.portName());
    screen.outputType = QStringLiteral("screen");
    QVERIFY(service.start(screen));
    QVERIFY(!service.hasOutputPort());
    QVERIFY(!service.repeaterEnabled());

    Recorder recorder(service);
    QVERIFY(service.start(repeaterSettings(scale.portName(), QString())));
    QVERIFY(!service.hasOutputPort());
    QVERIFY(service.repeaterEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(recorder.statuses.last(), true, kWait);
    QVERIFY(scale.write("12.5"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.readings.size(), 1, kWait);
    QVERIFY(display.readAvailable(100).isEmpty());
}

void TestWeightStreamService::repeaterOutputThatCannotOpenStartsNothing()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    QVERIFY(testing::registerPtyName(QStringLiteral("/dev/pts/999")));
    WeightStreamService service;
    Recorder recorder(service);
    for (const QString &output : {QStringLiteral("/dev/pts/999"), QStringLiteral("/dev/ttyAUCUN")}) {
        recorder.errors.clear();
        QVERIFY(!service.start(repeaterSettings(scale.portName(), output)));
        QCOMPARE(recorder.errors, QStringList{QStringLiteral("Impossible d'ouvrir le port de sortie")});
        QVERIFY(!service.isRunning());
        QVERIFY(!service.hasOutputPort());
    }
    QVERIFY(scale.write("12.5"));
    QTest::qWait(200);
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
    QVERIFY(testing::registerPtyName(QStringLiteral("/dev/pts/998")));
    WeightStreamService service;
    Recorder recorder(service);
    QVERIFY(service.start(inputSettings(port))); // the worker exists
    QTRY_COMPARE_WITH_TIMEOUT(recorder.statuses, QList<bool>{false}, kWait);
    QCOMPARE(recorder.errors.size(), 1);
    QVERIFY2(recorder.errors[0].startsWith(prefix), qPrintable(recorder.errors[0]));
    QVERIFY(recorder.errors[0].size() > prefix.size());
    QVERIFY(!service.isRunning());

    // The failed worker holds no port and ends with stop.
    service.stop();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    QVERIFY(service.start(inputSettings(scale.portName())));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.statuses.last(), true, kWait);
}

void TestWeightStreamService::busyPortIsReportedAndALaterStartWorks()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    WeightStreamService service;
    Recorder recorder(service);
    qputenv("TARVOLA_TEST_BUSY_PORT", scale.portName().toLocal8Bit()); // held by another program
    QVERIFY(service.start(inputSettings(scale.portName())));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.statuses, QList<bool>{false}, kWait);
    qunsetenv("TARVOLA_TEST_BUSY_PORT");
    QCOMPARE(recorder.errors, QStringList{QStringLiteral("Impossible d'ouvrir le port: Device or resource busy")});

    QVERIFY(service.start(inputSettings(scale.portName()))); // freed meanwhile
    QTRY_COMPARE_WITH_TIMEOUT(recorder.statuses.last(), true, kWait);
    QVERIFY(scale.write("ST,GS,+0005.00kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.readings.size(), 1, kWait);
}

void TestWeightStreamService::vanishingPortEndsTheRunAndALaterStartWorks()
{
    REQUIRE_SERIAL();
    auto scale = std::make_unique<VirtualSerialPair>();
    REQUIRE_PAIR(*scale);
    WeightStreamService service;
    Recorder recorder(service);
    QVERIFY(service.start(inputSettings(scale->portName())));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.statuses, QList<bool>{true}, kWait);
    QVERIFY(scale->write("ST,GS,+0012.50kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.readings.size(), 1, kWait);

    scale->kill();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.errors.size(), 1, kWait);
    QVERIFY2(recorder.errors[0].startsWith(QStringLiteral("Erreur de lecture: ")), qPrintable(recorder.errors[0]));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.statuses.last(), false, kWait);
    QVERIFY(!service.isRunning());
    QTest::qWait(300);
    QCOMPARE(recorder.errors.size(), 1); // ended, not spinning on the dead port

    scale = std::make_unique<VirtualSerialPair>();
    REQUIRE_PAIR(*scale);
    QVERIFY(service.start(inputSettings(scale->portName())));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.statuses.last(), true, kWait);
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
    QTRY_COMPARE_WITH_TIMEOUT(recorder.statuses, QList<bool>{true}, kWait);

    QVERIFY(service.start(inputSettings(second.portName())));
    QVERIFY(!service.hasOutputPort()); // the first run's output port is closed
    QTRY_COMPARE_WITH_TIMEOUT(recorder.statuses, (QList<bool>{true, false, true}), kWait);

    QVERIFY(first.write("ST,GS,+0001.00kg\r\n"));
    QVERIFY(second.write("ST,GS,+0002.00kg\r\n"));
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
    QTRY_COMPARE_WITH_TIMEOUT(recorder.statuses, QList<bool>{true}, kWait);
    service.stop();
    QVERIFY(scale.write("ST,GS,+0066.00kg\r\n"));
    QTest::qWait(100);
    QVERIFY(service.start(inputSettings(scale.portName())));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.statuses.last(), true, kWait);
    QVERIFY(scale.write("ST,GS,+0003.00kg\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.readings.isEmpty(), kWait);
    QCOMPARE(recorder.readings.first().weight, std::optional<double>(3.0));
}

TARVOLA_SERIAL_TEST_MAIN(TestWeightStreamService)
#include "tst_weight_stream_service.moc"
