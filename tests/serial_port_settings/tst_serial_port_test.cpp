/*
 * Tests the serial port test feature: TestSerialPortCubit driving a port service and publishing
 * Initial, Connecting, Connected, DataReceived, Error and Closed states, SerialPortTestDialog
 * rendering those states, and SerialPortService on pseudo-terminal pairs. With FakeSerialPorts,
 * the test emits text, errors and the end of the channel directly, and the cubit reacts
 * synchronously. The tests on real ports are guarded by REQUIRE_SERIAL and REQUIRE_PAIR and wait
 * through the event loop. lineSpeed asks the terminal driver for the port's current output speed,
 * showing which configuration holds the line. The last test uses the application's own wiring to
 * show that testing the live port pauses the weight acquisition and later restores it with its own
 * settings.
 */
#include "app/init_dependencies.h"
#include "core/dependencies/service_locator.h"
#include "fake_serial_ports.h"
#include "features/serial_port_settings/presentation/widgets/serial_port_test_dialog.h"
#include "features/weight/data/serial/weight_frame_assembler.h"
#include "features/weight/data/services/weight_stream_service.h"
#include "support/serial/virtual_serial.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QtTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace tarvola;
using testing::FakeSerialPorts;
using testing::VirtualSerialPair;

namespace {

// kWait is the upper bound, in milliseconds, for every QTRY wait; kShortTest is the test duration
// handed to SerialPortService so a silent test closes after 1.5 s.
constexpr int kWait = 20000;
constexpr std::chrono::milliseconds kShortTest{1500};

// A 9600 bps, 8 data bits, no parity, 1 stop bit line; the output fields keep their defaults.
SerialPortSettingsEntity testSettings(const QString &port)
{
    SerialPortSettingsEntity settings;
    settings.portName = port;
    settings.baudRate = 9600;
    settings.dataBits = 8;
    settings.parity = QStringLiteral("none");
    settings.stopBits = 1;
    return settings;
}

// The listener captures this, so a Recorded must not be copied or moved after construction; it
// keeps every state in the order emitted.
struct Recorded {
    explicit Recorded(TestSerialPortCubit &cubit)
    {
        cubit.listen([this](const TestSerialPortState &state) { states.append(state); });
    }
    // False on an empty list, so it can be polled before any state arrives.
    template <class S> bool last() const { return !states.isEmpty() && std::holds_alternative<S>(states.last()); }
    QList<TestSerialPortState> states;
};

// The line speed the port is set to now, read from the terminal device.
speed_t lineSpeed(const QString &port)
{
    // Read-only, non-blocking and without becoming the controlling terminal, so probing the port
    // neither waits on the line nor changes who owns it.
    const int fd = ::open(port.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    termios attributes{};
    const bool read = fd >= 0 && ::tcgetattr(fd, &attributes) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    // Gives the termios speed constant (B9600, B4800, …); if the port could not be opened or read
    // it gives 0, which matches none of the speeds compared below.
    return read ? ::cfgetospeed(&attributes) : speed_t(0);
}

} // namespace

class TestSerialPortTest : public QObject {
    Q_OBJECT
private slots:
    void cubitFollowsTheTestChannel();
    void dialogShowsEachState();
    void listsTheEnumeratedPorts();
    void realPortShowsReceivedBlocksJoined();
    void openAndLookupFailuresAreShown_data();
    void openAndLookupFailuresAreShown();
    void busyPortIsShown();
    void silentScaleClosesAfterTheTestDuration();
    void earlierTimerDoesNotEndALaterTest();
    void closingTheDialogClosesThePort();
    void testOfTheLivePortPausesTheReadingAndRestoresIt();
};

void TestSerialPortTest::cubitFollowsTheTestChannel()
{
    auto ports = std::make_shared<FakeSerialPorts>();
    TestSerialPortCubit cubit(ports);
    Recorded recorded(cubit);
    QVERIFY(std::holds_alternative<TestSerialPortInitial>(cubit.state()));

    cubit.startTest(testSettings(QStringLiteral("/dev/ttyUSB0")));
    // With the fake ports, startTest emits both states before returning, so they can be counted at
    // once.
    QCOMPARE(recorded.states.size(), 2);
    QVERIFY(std::holds_alternative<TestSerialPortConnecting>(recorded.states[0]));
    QVERIFY(std::holds_alternative<TestSerialPortConnected>(recorded.states[1]));
    // Two fragments: data holds the latest one ("GS"), allData their concatenation ("ST,GS").
    emit ports->channel->textReceived(QStringLiteral("ST,"));
    emit ports->channel->textReceived(QStringLiteral("GS"));
    QCOMPARE(std::get<TestSerialPortDataReceived>(cubit.state()),
             (TestSerialPortDataReceived{QStringLiteral("GS"), QStringLiteral("ST,GS")}));
    // The error text gets the "Erreur de lecture: " prefix and code 500.
    emit ports->channel->errorReceived(QStringLiteral("Input/output error"));
    QCOMPARE(std::get<TestSerialPortError>(cubit.state()).failure,
             SerialPortFailure(QStringLiteral("Erreur de lecture: Input/output error"), 500));
    // The channel ending on its own makes the cubit publish Closed.
    ports->channel->end();
    QVERIFY(recorded.last<TestSerialPortClosed>());

    // A new start begins with empty data; the old test's end is not shown.
    cubit.startTest(testSettings(QStringLiteral("/dev/ttyUSB0")));
    emit ports->channel->textReceived(QStringLiteral("A"));
    const int before = recorded.states.size();
    // A start while a test runs replaces it: exactly two new states and no Closed from the
    // abandoned one, and the collected data is reset, so "B" is not appended to "A".
    cubit.startTest(testSettings(QStringLiteral("/dev/ttyUSB0")));
    QCOMPARE(recorded.states.size(), before + 2); // Connecting, Connected: no Closed between
    emit ports->channel->textReceived(QStringLiteral("B"));
    QCOMPARE(std::get<TestSerialPortDataReceived>(cubit.state()).allData, QStringLiteral("B"));

    cubit.stopTest();
    QVERIFY(recorded.last<TestSerialPortClosed>());
    // stopTest releases the fake's channel.
    QVERIFY(ports->channel == nullptr);

    // The next open fails with this failure, and the cubit publishes it unchanged as its error.
    ports->nextFailure = SerialPortFailure(QStringLiteral("Impossible d'ouvrir le port: Erreur inconnue"));
    cubit.startTest(testSettings(QStringLiteral("/dev/ttyUSB0")));
    QCOMPARE(std::get<TestSerialPortError>(cubit.state()).failure, *ports->nextFailure);

    const int closes = ports->closes;
    // close() calls the port service's close exactly once and marks the cubit closed.
    cubit.close();
    QCOMPARE(ports->closes, closes + 1);
    QVERIFY(cubit.isClosed());
}

void TestSerialPortTest::dialogShowsEachState()
{
    auto ports = std::make_shared<FakeSerialPorts>();
    auto cubit = std::make_shared<TestSerialPortCubit>(ports);
    SerialPortSettingsEntity settings = testSettings(QStringLiteral("/dev/ttyUSB0"));
    // Even parity is shown in French as "paire" in the settings label.
    settings.parity = QStringLiteral("even");
    SerialPortTestDialog dialog(settings, cubit);
    QCOMPARE(dialog.size(), QSize(500, 400));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("testedPortLabel"))->text(),
             QStringLiteral("Port : /dev/ttyUSB0"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("testedSettingsLabel"))->text(),
             QStringLiteral("9600 bps | 8 bits | Parité : paire | Stop : 1"));
    auto *startStop = dialog.findChild<QPushButton *>(QStringLiteral("startStopTestButton"));
    QCOMPARE(dialog.statusText(), QStringLiteral("Prêt à tester"));
    QCOMPARE(dialog.dataText(), QStringLiteral("Cliquez sur \"Démarrer\" pour commencer le test."));
    QCOMPARE(startStop->text(), QStringLiteral("Démarrer"));

    QTest::mouseClick(startStop, Qt::LeftButton);
    // The click passes the dialog's settings to the port service exactly as given.
    QCOMPARE(ports->tested.size(), 1);
    QCOMPARE(ports->tested[0], settings);
    QCOMPARE(dialog.statusText(), QStringLiteral("Connecté - En attente de données..."));
    QCOMPARE(dialog.dataText(), QStringLiteral("En attente de données..."));
    QCOMPARE(startStop->text(), QStringLiteral("Arrêter"));

    emit ports->channel->textReceived(QStringLiteral("ST,GS,+0012.50kg\r\n"));
    // Non-printable bytes are kept in the data area as received, after the earlier text.
    emit ports->channel->textReceived(QStringLiteral("\x01\x80"));
    QCOMPARE(dialog.statusText(), QStringLiteral("Données reçues"));
    QVERIFY(dialog.dataText().startsWith(QStringLiteral("ST,GS,+0012.50kg")));
    QVERIFY(dialog.dataText().endsWith(QStringLiteral("\x01\x80")));

    emit ports->channel->errorReceived(QStringLiteral("Input/output error"));
    QCOMPARE(dialog.statusText(), QStringLiteral("Erreur: Erreur de lecture: Input/output error"));
    // On an error the data area repeats the status, and the button reverts to "Démarrer" so the
    // test can be restarted.
    QCOMPARE(dialog.dataText(), dialog.statusText());
    QCOMPARE(startStop->text(), QStringLiteral("Démarrer"));

    // A restart followed by a stop ends in the closed status and the "Test terminé." text.
    QTest::mouseClick(startStop, Qt::LeftButton); // start again
    QTest::mouseClick(startStop, Qt::LeftButton); // and stop
    QCOMPARE(dialog.statusText(), QStringLiteral("Connexion fermée"));
    QCOMPARE(dialog.dataText(), QStringLiteral("Test terminé."));

    ports->nextFailure = SerialPortFailure(QStringLiteral("Impossible d'ouvrir le port: Erreur inconnue"));
    QTest::mouseClick(startStop, Qt::LeftButton);
    QCOMPARE(dialog.statusText(), QStringLiteral("Erreur: Impossible d'ouvrir le port: Erreur inconnue"));

    // The cross stops the test and closes the dialog.
    ports->nextFailure.reset();
    QTest::mouseClick(startStop, Qt::LeftButton);
    // The test is running when the cross is clicked, so closing has a live channel to stop.
    QVERIFY(ports->channel != nullptr);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QToolButton *>(QStringLiteral("closeCrossButton")), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QVERIFY(ports->channel == nullptr);
    QVERIFY(cubit->isClosed());
}

void TestSerialPortTest::listsTheEnumeratedPorts()
{
    REQUIRE_SERIAL();
    SerialPortService service;
    // Ports already on the machine are removed from the later list so that only the three added
    // names remain; sorting makes the comparison independent of enumeration order.
    const QStringList before = service.getAvailablePorts();
    for (const QString &name :
         {QStringLiteral("/dev/ttyTARVA0"), QStringLiteral("/dev/ttyTARVA1"), QStringLiteral("/dev/ttyTARVB0")}) {
        QVERIFY(testing::addEnumeratedPort(name));
    }
    QStringList after = service.getAvailablePorts();
    for (const QString &name : before) {
        after.removeOne(name);
    }
    after.sort();
    QCOMPARE(after, (QStringList{QStringLiteral("/dev/ttyTARVA0"), QStringLiteral("/dev/ttyTARVA1"),
                                 QStringLiteral("/dev/ttyTARVB0")}));
}

void TestSerialPortTest::realPortShowsReceivedBlocksJoined()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    auto service = std::make_shared<SerialPortService>();
    TestSerialPortCubit cubit(service);
    cubit.startTest(testSettings(scale.portName()));
    QVERIFY(std::holds_alternative<TestSerialPortConnected>(cubit.state()));
    QVERIFY(service->hasOpenTestPort());
    // The middle block is built with an explicit length of 4 so its leading NUL byte is kept;
    // Latin-1 maps each byte to one character, so joined matches the received bytes one for one.
    const QList<QByteArray> blocks{"ST,GS,+0012.50kg\r\n", QByteArray("\x00\x11\x13\xff", 4), "US,NT,-1 kg\r\n"};
    QString joined;
    for (const QByteArray &block : blocks) {
        QVERIFY(scale.write(block));
        joined += QString::fromLatin1(block);
        // Waiting after each block makes every block its own DataReceived, with allData growing to
        // the running concatenation.
        QTRY_COMPARE_WITH_TIMEOUT(cubit.allData(), joined, kWait);
    }
    const auto &last = std::get<TestSerialPortDataReceived>(cubit.state());
    // data is only the last block, while allData holds all three.
    QCOMPARE(last.data, QString::fromLatin1(blocks.last()));
    QCOMPARE(last.allData, joined);
    cubit.stopTest();
    QVERIFY(!service->hasOpenTestPort());
}

void TestSerialPortTest::openAndLookupFailuresAreShown_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("prefix");
    // The pts name is registered beforehand and is expected to fail at opening, while an
    // unregistered name must fail with the "Erreur de connexion" prefix.
    QTest::newRow("cannot open") << "/dev/pts/997"
                                 << "Impossible d'ouvrir le port: ";
    QTest::newRow("unknown name") << "/dev/ttyAUCUN"
                                  << "Erreur de connexion: ";
}

void TestSerialPortTest::openAndLookupFailuresAreShown()
{
    REQUIRE_SERIAL();
    QFETCH(QString, port);
    QFETCH(QString, prefix);
    QVERIFY(testing::registerPtyName(QStringLiteral("/dev/pts/997")));
    auto service = std::make_shared<SerialPortService>();
    TestSerialPortCubit cubit(service);
    SerialPortTestDialog dialog(testSettings(port), std::make_shared<TestSerialPortCubit>(service));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("startStopTestButton")), Qt::LeftButton);
    QVERIFY2(dialog.statusText().startsWith(QStringLiteral("Erreur: ") + prefix), qPrintable(dialog.statusText()));
    // The status must carry a reason after the prefix, not the prefix alone.
    QVERIFY(dialog.statusText().size() > QStringLiteral("Erreur: ").size() + prefix.size());
    // The system's words (English) are never shown.
    for (const char *english : {"No such", "not found", "Device", "Permission", "error"}) {
        QVERIFY2(!dialog.statusText().contains(QLatin1String(english)), qPrintable(dialog.statusText()));
    }
    QVERIFY(!service->hasOpenTestPort());
}

void TestSerialPortTest::busyPortIsShown()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    auto service = std::make_shared<SerialPortService>();
    SerialPortTestDialog dialog(testSettings(scale.portName()), std::make_shared<TestSerialPortCubit>(service));
    auto *startStop = dialog.findChild<QPushButton *>(QStringLiteral("startStopTestButton"));
    // The variable is set only around the first click, making that open report the port as busy;
    // once it is unset, the second click opens normally.
    qputenv("TARVOLA_TEST_BUSY_PORT", scale.portName().toLocal8Bit());
    QTest::mouseClick(startStop, Qt::LeftButton);
    qunsetenv("TARVOLA_TEST_BUSY_PORT");
    QCOMPARE(dialog.statusText(),
             QStringLiteral("Erreur: Impossible d'ouvrir le port: le port est déjà utilisé par un autre programme"));
    QCOMPARE(dialog.dataText(), dialog.statusText());
    QTest::mouseClick(startStop, Qt::LeftButton); // "Demarrer" again once the port is free
    QCOMPARE(dialog.statusText(), QStringLiteral("Connecté - En attente de données..."));
}

void TestSerialPortTest::silentScaleClosesAfterTheTestDuration()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    auto service = std::make_shared<SerialPortService>(kShortTest);
    auto cubit = std::make_shared<TestSerialPortCubit>(service);
    SerialPortTestDialog dialog(testSettings(scale.portName()), cubit);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("startStopTestButton")), Qt::LeftButton);
    QCOMPARE(dialog.statusText(), QStringLiteral("Connecté - En attente de données..."));
    // Nothing is written to the port, so only the 1.5 s test duration can close it.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.statusText(), QStringLiteral("Connexion fermée"), kWait);
    QCOMPARE(dialog.dataText(), QStringLiteral("Test terminé."));
    QVERIFY(!service->hasOpenTestPort());
}

void TestSerialPortTest::earlierTimerDoesNotEndALaterTest()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    auto service = std::make_shared<SerialPortService>(kShortTest);
    TestSerialPortCubit cubit(service);
    Recorded recorded(cubit);
    cubit.startTest(testSettings(scale.portName()));
    // Restarts after 750 ms: the first test's timer would fire about 750 ms into the second test,
    // while the second's own timer fires at 1500 ms.
    QTest::qWait(int(kShortTest.count() / 2));
    cubit.startTest(testSettings(scale.portName()));
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    QTRY_VERIFY_WITH_TIMEOUT(recorded.last<TestSerialPortClosed>(), kWait);
    // Closed by its own timer, not the first test's.
    QVERIFY2(sinceSecond.elapsed() >= kShortTest.count() - 50, qPrintable(QString::number(sinceSecond.elapsed())));
}

void TestSerialPortTest::closingTheDialogClosesThePort()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    auto service = std::make_shared<SerialPortService>();
    auto *dialog =
        new SerialPortTestDialog(testSettings(scale.portName()), std::make_shared<TestSerialPortCubit>(service));
    // The dialog is created on the heap because WA_DeleteOnClose deletes it when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("startStopTestButton")), Qt::LeftButton);
    QVERIFY(service->hasOpenTestPort());
    // The dialog's close button must also close the test port.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("closeTestButton")), Qt::LeftButton);
    QVERIFY(!service->hasOpenTestPort());
}

void TestSerialPortTest::testOfTheLivePortPausesTheReadingAndRestoresIt()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    VirtualSerialPair other;
    REQUIRE_PAIR(scale);
    REQUIRE_PAIR(other);
    // The application's own wiring: the test service and the live reading.
    testing::TemporaryHome home;
    initDependancies();
    // The guard resets the locator even when a failed check returns early from the test.
    auto cleanUp = qScopeGuard([] { sl.reset(); });
    auto acquisition = sl.get<WeightStreamService>();
    auto ports = sl.get<ISerialPortService>();
    QList<WeightData> readings;
    // Using this as context ties the connection to the test object; each weight emitted by the
    // acquisition is recorded.
    connect(acquisition.get(), &WeightStreamService::weightReceived, this,
            [&](const WeightData &reading) { readings.append(reading); });
    SerialPortSettingsEntity live = testSettings(scale.portName());
    live.isActive = true;
    QVERIFY(acquisition->start(live));
    QTRY_VERIFY_WITH_TIMEOUT(acquisition->isConnected(), kWait);
    // The driver reports 9600, the live reading's speed, before any test runs.
    QCOMPARE(lineSpeed(scale.portName()), speed_t(B9600));

    // A test of another port leaves the live reading alone.
    auto otherTest = std::make_shared<TestSerialPortCubit>(ports);
    otherTest->startTest(testSettings(other.portName()));
    QVERIFY(std::holds_alternative<TestSerialPortConnected>(otherTest->state()));
    // A test of a different port does not pause the acquisition, which stays connected.
    QVERIFY(!otherTest->pausedAcquisition());
    QVERIFY(acquisition->isConnected());
    otherTest->stopTest();

    // A 4800-baud test of the live port: the reading is paused, the test
    // gets every byte, and the dialog says why the weight stopped.
    auto cubit = std::make_shared<TestSerialPortCubit>(ports);
    SerialPortSettingsEntity slow = testSettings(scale.portName());
    // 4800 bps differs from the live 9600, so the driver's speed shows which side configured the
    // port.
    slow.baudRate = 4800;
    SerialPortTestDialog dialog(slow, cubit);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("startStopTestButton")), Qt::LeftButton);
    QCOMPARE(dialog.statusText(), QStringLiteral("Connecté - En attente de données..."));
    QVERIFY(cubit->pausedAcquisition());
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("acquisitionPausedLabel"))->isVisible());
    QVERIFY(!acquisition->isRunning());
    // The port now runs at the test's 4800 bps, so the test, not the acquisition, holds the line.
    QCOMPARE(lineSpeed(scale.portName()), speed_t(B4800));
    QVERIFY(scale.write("ST,GS,+0012.50kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(cubit->allData(), QStringLiteral("ST,GS,+0012.50kg\r\n"), kWait);
    // An extra 200 ms gives a late weight from the acquisition time to show up; an empty list
    // means the bytes reached only the test.
    QTest::qWait(200);
    QVERIFY(readings.isEmpty());

    // The test ends: the live reading is back, with its own line settings.
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("closeTestButton")), Qt::LeftButton);
    // Closing the test restarts the acquisition at once; its connection follows asynchronously.
    QVERIFY(acquisition->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(acquisition->isConnected(), kWait);
    // The acquisition has reapplied its own 9600 bps line settings.
    QCOMPARE(lineSpeed(scale.portName()), speed_t(B9600));
    // Waits twice the frame assembler's silence interval before writing, so the next frame is
    // written after a full silence gap.
    QTest::qWait(int(WeightFrameAssembler::kSilence.count()) * 2);
    QVERIFY(scale.write("ST,GS,+0013.00kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(readings.size(), 1, kWait);
    // Exactly one reading, with the weight 13.0 parsed from "+0013.00kg".
    QCOMPARE(readings[0].weight, std::optional<double>(13.0));
    acquisition->stop();
}

TARVOLA_SERIAL_TEST_MAIN(TestSerialPortTest)
#include "tst_serial_port_test.moc"
