#include "features/client_display/data/services/client_display_service.h"
#include "features/client_display/presentation/screens/client_display_screen.h"
#include "features/weight/presentation/state/weight_cubit.h"
#include "support/serial/virtual_serial.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using namespace tarvola;
using testing::VirtualSerialPair;

namespace {

constexpr int kWait = 30000;

// What the display process last showed, as it wrote it to its state file.
QJsonObject shownState(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool processAlive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

QStringList g_debugLines;
void captureDebug(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_debugLines.append(message);
}

} // namespace

class TestClientDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void formatsWeightForTheCustomer_data();
    void formatsWeightForTheCustomer();
    void payloadsKeepTheirMembersInOrder();
    void screenAppliesUpdateWeightCalls();
    void screenShowsCompanyNameOnlyWhenGiven();
    void displayProcessShowsReadingsAndCloses();
    void windowClosedByHandIsForgottenAtTheNextReading();
    void screenModeForwardsReadingsAndRepeaterModeDoesNot();

private:
    QTemporaryDir m_dir;
    QString m_stateFile;
};

void TestClientDisplay::initTestCase()
{
    m_stateFile = m_dir.filePath(QStringLiteral("display-state.json"));
    qputenv("TARVOLA_CLIENT_DISPLAY_STATE_FILE", m_stateFile.toUtf8());
}

void TestClientDisplay::formatsWeightForTheCustomer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("padded") << "12.5"
                            << "012.500";
    QTest::newRow("three decimals given") << "12.500"
                                          << "012.500";
    QTest::newRow("zero") << "0"
                          << "000.000";
    QTest::newRow("longer is not cut") << "1234.5"
                                       << "1234.500";
    QTest::newRow("negative keeps its sign first") << "-1.5"
                                                   << "-01.500";
    QTest::newRow("negative long") << "-1234.5"
                                   << "-1234.500";
    QTest::newRow("rounded negative zero") << "-0.0001"
                                           << "000.000";
    QTest::newRow("dashes") << "---"
                            << "000.000";
    QTest::newRow("raw frame") << "ST,GS,kg\r\n"
                               << "000.000";
    QTest::newRow("empty") << ""
                           << "000.000";
    QTest::newRow("not finite") << "inf"
                                << "000.000";
}

void TestClientDisplay::formatsWeightForTheCustomer()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(ClientDisplayScreen::formatWeight(text), shown);
}

void TestClientDisplay::payloadsKeepTheirMembersInOrder()
{
    WeightData reading = WeightData::fromRawString(QStringLiteral("ST,GS,+0012.5kg\r\n"));
    QCOMPARE(ClientDisplayService::readingPayload(reading),
             QByteArray(R"({"weight":"12.500","unit":"kg","connected":true,"raw":"ST,GS,+0012.5kg\r\n"})"));
    WeightData noWeight = WeightData::fromRawString(QStringLiteral("\"OL\""));
    QCOMPARE(ClientDisplayService::readingPayload(noWeight),
             QByteArray(R"({"weight":"\"OL\"","unit":"kg","connected":true,"raw":"\"OL\""})"));
    QCOMPARE(ClientDisplayService::disconnectedPayload(),
             QByteArray(R"({"weight":"---","unit":"kg","connected":false})"));
    QCOMPARE(ClientDisplayService::creationArguments(std::nullopt),
             QByteArray(R"({"windowType":"clientDisplay","companyName":""})"));
    QCOMPARE(ClientDisplayService::creationArguments(QStringLiteral("Coop \"Sud\"")),
             QByteArray(R"({"windowType":"clientDisplay","companyName":"Coop \"Sud\""})"));
}

void TestClientDisplay::screenAppliesUpdateWeightCalls()
{
    ClientDisplayScreen screen({{QStringLiteral("windowType"), QStringLiteral("clientDisplay")}});
    auto *badge = screen.findChild<QLabel *>(QStringLiteral("connectionBadge"));
    auto *weight = screen.findChild<QLabel *>(QStringLiteral("weightLabel"));
    auto *unit = screen.findChild<QLabel *>(QStringLiteral("unitLabel"));
    QVERIFY(badge && weight && unit);
    QCOMPARE(weight->text(), QStringLiteral("000.000"));
    QCOMPARE(unit->text(), QStringLiteral("KG"));
    QVERIFY(badge->text().endsWith(QStringLiteral("Deconnecte")));
    QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("captionLabel"))->text(), QStringLiteral("Affichage Client"));

    QCOMPARE(screen.handleMethodCall(QStringLiteral("updateWeight"),
                                     QString::fromUtf8(ClientDisplayService::readingPayload(
                                         WeightData::fromRawString(QStringLiteral("-1.5 lb"))))),
             QString());
    QCOMPARE(weight->text(), QStringLiteral("-01.500"));
    QCOMPARE(unit->text(), QStringLiteral("LB"));
    QVERIFY(badge->text().endsWith(QStringLiteral("Connecte")) && !badge->text().contains(QStringLiteral("Dec")));

    // A reading without weight: zeros, still connected.
    screen.handleMethodCall(QStringLiteral("updateWeight"), QString::fromUtf8(ClientDisplayService::readingPayload(
                                                                WeightData::fromRawString(QStringLiteral("OL")))));
    QCOMPARE(weight->text(), QStringLiteral("000.000"));
    QVERIFY(screen.isConnected());

    screen.handleMethodCall(QStringLiteral("updateWeight"),
                            QString::fromUtf8(ClientDisplayService::disconnectedPayload()));
    QCOMPARE(weight->text(), QStringLiteral("000.000"));
    QVERIFY(!screen.isConnected());

    // Other methods change nothing; missing members take their defaults.
    screen.handleMethodCall(QStringLiteral("updateWeight"),
                            QStringLiteral(R"({"weight":"5","unit":"g","connected":true})"));
    QCOMPARE(screen.handleMethodCall(QStringLiteral("setColour"), QStringLiteral("{}")), QString());
    QCOMPARE(weight->text(), QStringLiteral("005.000"));
    screen.handleMethodCall(QStringLiteral("updateWeight"), QStringLiteral("not json"));
    QCOMPARE(weight->text(), QStringLiteral("000.000"));
    QCOMPARE(unit->text(), QStringLiteral("KG"));
    QVERIFY(!screen.isConnected());
}

void TestClientDisplay::screenShowsCompanyNameOnlyWhenGiven()
{
    ClientDisplayScreen unnamed(
        {{QStringLiteral("windowType"), QStringLiteral("clientDisplay")}, {QStringLiteral("companyName"), QString()}});
    QVERIFY(unnamed.findChild<QLabel *>(QStringLiteral("companyNameLabel"))->isHidden());
    ClientDisplayScreen named({{QStringLiteral("windowType"), QStringLiteral("clientDisplay")},
                               {QStringLiteral("companyName"), QStringLiteral("Cooperative du Sud")}});
    auto *company = named.findChild<QLabel *>(QStringLiteral("companyNameLabel"));
    QVERIFY(!company->isHidden());
    QCOMPARE(company->text(), QStringLiteral("Cooperative du Sud"));
}

void TestClientDisplay::displayProcessShowsReadingsAndCloses()
{
    QFile::remove(m_stateFile);
    auto service = std::make_unique<ClientDisplayService>(QStringLiteral(TARVOLA_EXECUTABLE));
    QVERIFY(service->openWindow(QStringLiteral("Cooperative du Sud")));
    QVERIFY(service->isWindowOpen());
    const QString id = service->windowId();
    const qint64 pid = service->windowProcessId();
    QVERIFY(processAlive(pid));

    // Opening again shows the same window.
    QVERIFY(service->openWindow(QStringLiteral("Autre")));
    QCOMPARE(service->windowId(), id);
    QCOMPARE(service->windowProcessId(), pid);

    // Sent at once, even before the display has connected: it gets the latest.
    service->updateWeight(WeightData::fromRawString(QStringLiteral("ST,GS,+0012.50kg\r\n")));
    QTRY_COMPARE_WITH_TIMEOUT(shownState(m_stateFile).value(QStringLiteral("weightText")).toString(),
                              QStringLiteral("012.500"), kWait);
    QJsonObject shown = shownState(m_stateFile);
    QCOMPARE(shown.value(QStringLiteral("connected")).toBool(), true);
    QCOMPARE(shown.value(QStringLiteral("companyName")).toString(), QStringLiteral("Cooperative du Sud"));
    QTRY_VERIFY_WITH_TIMEOUT(service->answersReceived() >= 1, kWait);

    service->updateConnectionStatus();
    QTRY_COMPARE_WITH_TIMEOUT(shownState(m_stateFile).value(QStringLiteral("connected")).toBool(true), false, kWait);

    // Closing the main window's side closes the display process.
    service.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), kWait);
}

void TestClientDisplay::windowClosedByHandIsForgottenAtTheNextReading()
{
    ClientDisplayService service(QStringLiteral(TARVOLA_EXECUTABLE));
    QVERIFY(service.openWindow(std::nullopt));
    service.updateWeight(WeightData::fromRawString(QStringLiteral("1")));
    QTRY_VERIFY_WITH_TIMEOUT(service.answersReceived() >= 1, kWait);
    const qint64 pid = service.windowProcessId();
    ::kill(pid_t(pid), SIGTERM); // the user closed it
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), kWait);
    QTest::qWait(100); // let the end of the connection reach the service

    g_debugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    service.updateConnectionStatus(); // logged, window kept
    const bool keptAfterStatus = service.hasWindow();
    service.updateWeight(WeightData::fromRawString(QStringLiteral("2")));
    service.updateWeight(WeightData::fromRawString(QStringLiteral("3")));
    qInstallMessageHandler(previous);
    QVERIFY(keptAfterStatus);
    QVERIFY(!service.hasWindow());
    QVERIFY(!service.isWindowOpen());
    QCOMPARE(g_debugLines.size(), 2);
    QVERIFY(g_debugLines[0].startsWith(QStringLiteral("Error updating connection status: ")));
    QVERIFY(g_debugLines[1].startsWith(QStringLiteral("Error updating weight display: ")));

    // The next opening makes a new window.
    QVERIFY(service.openWindow(std::nullopt));
    QVERIFY(processAlive(service.windowProcessId()));
    service.closeWindow();
    QVERIFY(!service.hasWindow());
}

void TestClientDisplay::screenModeForwardsReadingsAndRepeaterModeDoesNot()
{
    if (!testing::serialSandboxUnavailableReason().isEmpty()) {
        QSKIP(qPrintable(QStringLiteral("ports serie virtuels indisponibles: ") +
                         testing::serialSandboxUnavailableReason()));
    }
    VirtualSerialPair scale;
    QVERIFY2(scale.isReady(), qPrintable(scale.error()));
    QFile::remove(m_stateFile);
    auto service = std::make_shared<WeightStreamService>();
    auto display = std::make_shared<ClientDisplayService>(QStringLiteral(TARVOLA_EXECUTABLE));
    WeightCubit cubit(service, display);
    QVERIFY(display->openWindow(QStringLiteral("Coop")));

    SerialPortSettingsEntity settings;
    settings.portName = scale.portName();
    settings.isActive = true;
    settings.outputType = QStringLiteral("screen");
    QSignalSpy connected(service.get(), &WeightStreamService::connectionStatusChanged);
    cubit.startListening(settings);
    QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty(), kWait);
    QVERIFY(scale.write("ST,GS,+0012.50kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(shownState(m_stateFile).value(QStringLiteral("weightText")).toString(),
                              QStringLiteral("012.500"), kWait);
    QCOMPARE(shownState(m_stateFile).value(QStringLiteral("connected")).toBool(), true);

    service->stop(); // lost while a reading is shown
    QTRY_COMPARE_WITH_TIMEOUT(shownState(m_stateFile).value(QStringLiteral("connected")).toBool(true), false, kWait);

    settings.outputType = QStringLiteral("repeater");
    cubit.startListening(settings);
    QTRY_VERIFY_WITH_TIMEOUT(connected.last().first().toBool(), kWait);
    const int answers = display->answersReceived();
    QVERIFY(scale.write("ST,GS,+0099.00kg\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<WeightReceived>(cubit.state()), kWait);
    QTest::qWait(300);
    QCOMPARE(display->answersReceived(), answers);
    QCOMPARE(shownState(m_stateFile).value(QStringLiteral("weightText")).toString(), QStringLiteral("000.000"));
}

TARVOLA_SERIAL_TEST_MAIN(TestClientDisplay)
#include "tst_client_display.moc"
