#include "fake_serial_ports.h"
#include "features/serial_port_settings/presentation/widgets/serial_port_test_dialog.h"
#include "support/serial/virtual_serial.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tarvola;
using testing::FakeSerialPorts;
using testing::VirtualSerialPair;

namespace {

constexpr int kWait = 20000;
constexpr std::chrono::milliseconds kShortTest{1500};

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

struct Recorded {
    explicit Recorded(TestSerialPortCubit &cubit)
    {
        cubit.listen([this](const TestSerialPortState &state) { states.append(state); });
    }
    template <class S> bool last() const { return !states.isEmpty() && std::holds_alternative<S>(states.last()); }
    QList<TestSerialPortState> states;
};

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
};

void TestSerialPortTest::cubitFollowsTheTestChannel()
{
    auto ports = std::make_shared<FakeSerialPorts>();
    TestSerialPortCubit cubit(ports);
    Recorded recorded(cubit);
    QVERIFY(std::holds_alternative<TestSerialPortInitial>(cubit.state()));

    cubit.startTest(testSettings(QStringLiteral("/dev/ttyUSB0")));
    QCOMPARE(recorded.states.size(), 2);
    QVERIFY(std::holds_alternative<TestSerialPortConnecting>(recorded.states[0]));
    QVERIFY(std::holds_alternative<TestSerialPortConnected>(recorded.states[1]));
    emit ports->channel->textReceived(QStringLiteral("ST,"));
    emit ports->channel->textReceived(QStringLiteral("GS"));
    QCOMPARE(std::get<TestSerialPortDataReceived>(cubit.state()),
             (TestSerialPortDataReceived{QStringLiteral("GS"), QStringLiteral("ST,GS")}));
    emit ports->channel->errorReceived(QStringLiteral("Input/output error"));
    QCOMPARE(std::get<TestSerialPortError>(cubit.state()).failure,
             SerialPortFailure(QStringLiteral("Erreur de lecture: Input/output error"), 500));
    ports->channel->end();
    QVERIFY(recorded.last<TestSerialPortClosed>());

    // A new start begins with empty data; the old test's end is not shown.
    cubit.startTest(testSettings(QStringLiteral("/dev/ttyUSB0")));
    emit ports->channel->textReceived(QStringLiteral("A"));
    const int before = recorded.states.size();
    cubit.startTest(testSettings(QStringLiteral("/dev/ttyUSB0")));
    QCOMPARE(recorded.states.size(), before + 2); // Connecting, Connected: no Closed between
    emit ports->channel->textReceived(QStringLiteral("B"));
    QCOMPARE(std::get<TestSerialPortDataReceived>(cubit.state()).allData, QStringLiteral("B"));

    cubit.stopTest();
    QVERIFY(recorded.last<TestSerialPortClosed>());
    QVERIFY(ports->channel == nullptr);

    ports->nextFailure = SerialPortFailure(QStringLiteral("Impossible d'ouvrir le port: Erreur inconnue"));
    cubit.startTest(testSettings(QStringLiteral("/dev/ttyUSB0")));
    QCOMPARE(std::get<TestSerialPortError>(cubit.state()).failure, *ports->nextFailure);

    const int closes = ports->closes;
    cubit.close();
    QCOMPARE(ports->closes, closes + 1);
    QVERIFY(cubit.isClosed());
}

void TestSerialPortTest::dialogShowsEachState()
{
    auto ports = std::make_shared<FakeSerialPorts>();
    auto cubit = std::make_shared<TestSerialPortCubit>(ports);
    SerialPortSettingsEntity settings = testSettings(QStringLiteral("/dev/ttyUSB0"));
    settings.parity = QStringLiteral("even");
    SerialPortTestDialog dialog(settings, cubit);
    QCOMPARE(dialog.size(), QSize(500, 400));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("testedPortLabel"))->text(),
             QStringLiteral("Port: /dev/ttyUSB0"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("testedSettingsLabel"))->text(),
             QStringLiteral("9600 bps | 8 bits | Parite: even | Stop: 1"));
    auto *startStop = dialog.findChild<QPushButton *>(QStringLiteral("startStopTestButton"));
    QCOMPARE(dialog.statusText(), QStringLiteral("Pret a tester"));
    QCOMPARE(dialog.dataText(), QStringLiteral("Cliquez sur \"Demarrer\" pour commencer le test."));
    QCOMPARE(startStop->text(), QStringLiteral("Demarrer"));

    QTest::mouseClick(startStop, Qt::LeftButton);
    QCOMPARE(ports->tested.size(), 1);
    QCOMPARE(ports->tested[0], settings);
    QCOMPARE(dialog.statusText(), QStringLiteral("Connecte - En attente de donnees..."));
    QCOMPARE(dialog.dataText(), QStringLiteral("En attente de donnees..."));
    QCOMPARE(startStop->text(), QStringLiteral("Arreter"));

    emit ports->channel->textReceived(QStringLiteral("ST,GS,+0012.50kg\r\n"));
    emit ports->channel->textReceived(QStringLiteral("\x01\x80"));
    QCOMPARE(dialog.statusText(), QStringLiteral("Donnees recues"));
    QVERIFY(dialog.dataText().startsWith(QStringLiteral("ST,GS,+0012.50kg")));
    QVERIFY(dialog.dataText().endsWith(QStringLiteral("\x01\x80")));

    emit ports->channel->errorReceived(QStringLiteral("Input/output error"));
    QCOMPARE(dialog.statusText(), QStringLiteral("Erreur: Erreur de lecture: Input/output error"));
    QCOMPARE(dialog.dataText(), dialog.statusText());
    QCOMPARE(startStop->text(), QStringLiteral("Demarrer"));

    QTest::mouseClick(startStop, Qt::LeftButton); // start again
    QTest::mouseClick(startStop, Qt::LeftButton); // and stop
    QCOMPARE(dialog.statusText(), QStringLiteral("Connexion fermee"));
    QCOMPARE(dialog.dataText(), QStringLiteral("Test termine."));

    ports->nextFailure = SerialPortFailure(QStringLiteral("Impossible d'ouvrir le port: Erreur inconnue"));
    QTest::mouseClick(startStop, Qt::LeftButton);
    QCOMPARE(dialog.statusText(), QStringLiteral("Erreur: Impossible d'ouvrir le port: Erreur inconnue"));

    // The cross stops the test and closes the dialog.
    ports->nextFailure.reset();
    QTest::mouseClick(startStop, Qt::LeftButton);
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
    const QList<QByteArray> blocks{"ST,GS,+0012.50kg\r\n", QByteArray("\x00\x11\x13\xff", 4), "US,NT,-1 kg\r\n"};
    QString joined;
    for (const QByteArray &block : blocks) {
        QVERIFY(scale.write(block));
        joined += QString::fromLatin1(block);
        QTRY_COMPARE_WITH_TIMEOUT(cubit.allData(), joined, kWait);
    }
    const auto &last = std::get<TestSerialPortDataReceived>(cubit.state());
    QCOMPARE(last.data, QString::fromLatin1(blocks.last()));
    QCOMPARE(last.allData, joined);
    cubit.stopTest();
    QVERIFY(!service->hasOpenTestPort());
}

void TestSerialPortTest::openAndLookupFailuresAreShown_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("prefix");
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
    QVERIFY(dialog.statusText().size() > QStringLiteral("Erreur: ").size() + prefix.size());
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
    qputenv("TARVOLA_TEST_BUSY_PORT", scale.portName().toLocal8Bit());
    QTest::mouseClick(startStop, Qt::LeftButton);
    qunsetenv("TARVOLA_TEST_BUSY_PORT");
    QCOMPARE(dialog.statusText(), QStringLiteral("Erreur: Impossible d'ouvrir le port: Device or resource busy"));
    QCOMPARE(dialog.dataText(), dialog.statusText());
    QTest::mouseClick(startStop, Qt::LeftButton); // "Demarrer" again once the port is free
    QCOMPARE(dialog.statusText(), QStringLiteral("Connecte - En attente de donnees..."));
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
    QCOMPARE(dialog.statusText(), QStringLiteral("Connecte - En attente de donnees..."));
    QTRY_COMPARE_WITH_TIMEOUT(dialog.statusText(), QStringLiteral("Connexion fermee"), kWait);
    QCOMPARE(dialog.dataText(), QStringLiteral("Test termine."));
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
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("startStopTestButton")), Qt::LeftButton);
    QVERIFY(service->hasOpenTestPort());
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("closeTestButton")), Qt::LeftButton);
    QVERIFY(!service->hasOpenTestPort());
}

TARVOLA_SERIAL_TEST_MAIN(TestSerialPortTest)
#include "tst_serial_port_test.moc"
