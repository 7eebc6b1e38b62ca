/*
 * Tests the customer display at three levels: the static weight formatting and the JSON payloads
 * of ClientDisplayService, a ClientDisplayScreen built in this process and driven through
 * handleMethodCall, and a separate display process started by the service. The process tests read
 * what the display shows from the JSON file named by TARVOLA_CLIENT_DISPLAY_STATE_FILE.
 * initTestCase sets that variable before any process starts, and each process test removes the
 * file first. The serial tests join a WeightStreamService, a WeightCubit and the display over a
 * virtual serial pair, and are skipped when no such pair can be made.
 */
#include "features/client_display/data/services/client_display_service.h"
#include "features/client_display/presentation/screens/client_display_screen.h"
#include "features/weight/data/serial/weight_frame_assembler.h"
#include "features/weight/presentation/state/weight_cubit.h"
#include "features/weight/presentation/widgets/live_weight_display.h"
#include "support/serial/virtual_serial.h"

#include <QAccessible>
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

// Timeout in milliseconds for every wait in this file that depends on a child process or a serial
// port.
constexpr int kWait = 30000;

// What the display process last showed, as it wrote it to its state file.
QJsonObject shownState(const QString &path)
{
    // A file that is missing or not yet written gives an empty object, so waits on its members
    // keep retrying rather than failing at once.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Text that is not a JSON object gives a null document, whose object() is empty; that case is
    // treated the same as a missing file.
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Reports whether the process exists; a test that has just ended a process uses it to wait until
// that process is gone.
bool processAlive(qint64 pid)
{
    // Signal 0 only checks that the process exists and may be signalled. The pid > 0 guard matters
    // because kill with 0 or a negative pid targets whole process groups.
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// Collects every message text while captureDebug is installed. Its type and context are ignored,
// so warnings count as well as debug output.
QStringList g_debugLines;
void captureDebug(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_debugLines.append(message);
}

} // namespace

// Each private slot is one test. m_stateFile is shared by every test that starts the display
// probe.
class TestClientDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void formatsWeightForTheCustomer_data();
    void formatsWeightForTheCustomer();
    void payloadsKeepTheirMembersInOrder();
    void screenAppliesUpdateWeightCalls();
    void screenShowsCompanyNameOnlyWhenGiven();
    void windowKeepsItsSizeWhateverItShows_data();
    void windowKeepsItsSizeWhateverItShows();
    void screenShowsStabilityAndGreysAnOldWeight();
    void displayProcessShowsReadingsAndCloses();
    void windowClosedByHandIsForgottenAtTheNextReading();
    void screenModeForwardsReadingsAndRepeaterModeDoesNot();
    void lostLineReachesBothWindows();

private:
    // The directory, with the state file in it, is removed when the test object is destroyed.
    QTemporaryDir m_dir;
    // Set once in initTestCase and only read after that.
    QString m_stateFile;
};

void TestClientDisplay::initTestCase()
{
    // The display probe writes what it shows there; the probe inherits it.
    m_stateFile = m_dir.filePath(QStringLiteral("display-state.json"));
    qputenv("TARVOLA_CLIENT_DISPLAY_STATE_FILE", m_stateFile.toUtf8());
}

// Worked cases. The integer part is padded to three digits and the value always gets three
// decimals, so 12.5 becomes 012.500. A minus sign takes one of the three places, so -1.5 becomes
// -01.500. -0.0001 rounds to zero and loses its sign. Nine integer digits are still shown, but ten
// digits or text that is not finite gives ---.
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
                            << "---";
    QTest::newRow("raw frame") << "ST,GS,kg\r\n"
                               << "---";
    QTest::newRow("empty") << ""
                           << "---";
    QTest::newRow("not finite") << "inf"
                                << "---";
    QTest::newRow("nine digits") << "999999999.5"
                                 << "999999999.500";
    QTest::newRow("too long to be a weight") << "1234567890"
                                             << "---";
    QTest::newRow("300 digits") << QString(300, QLatin1Char('9')) << "---";
}

void TestClientDisplay::formatsWeightForTheCustomer()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // formatWeight is static, so these cases need no window.
    QCOMPARE(ClientDisplayScreen::formatWeight(text), shown);
}

void TestClientDisplay::payloadsKeepTheirMembersInOrder()
{
    // The payload is compared byte for byte. The member order weight, unit, connected, raw, stable
    // and the JSON escaping of \r\n are therefore both checked.
    WeightData reading = WeightData::fromRawString(QStringLiteral("ST,GS,+0012.5kg\r\n"));
    QCOMPARE(
        ClientDisplayService::readingPayload(reading),
        QByteArray(R"({"weight":"12.500","unit":"kg","connected":true,"raw":"ST,GS,+0012.5kg\r\n","stable":true})"));
    // A frame without a figure gives --- and carries no stable member at all.
    WeightData noWeight = WeightData::fromRawString(QStringLiteral("\"OL\" US"));
    QCOMPARE(ClientDisplayService::readingPayload(noWeight),
             QByteArray(R"({"weight":"---","unit":"kg","connected":true,"raw":"\"OL\" US"})"));
    // The disconnected payload carries neither raw nor stable.
    QCOMPARE(ClientDisplayService::disconnectedPayload(),
             QByteArray(R"({"weight":"---","unit":"kg","connected":false})"));
    // No company name is sent as an empty string, not left out.
    QCOMPARE(ClientDisplayService::creationArguments(std::nullopt),
             QByteArray(R"({"windowType":"clientDisplay","companyName":""})"));
    QCOMPARE(ClientDisplayService::creationArguments(QStringLiteral("Coop \"Sud\"")),
             QByteArray(R"({"windowType":"clientDisplay","companyName":"Coop \"Sud\""})"));
}

void TestClientDisplay::screenAppliesUpdateWeightCalls()
{
    // Built in this process from an argument object, with no service or child process involved.
    // The checks that follow pin its state before any call: 000.000, KG and disconnected.
    ClientDisplayScreen screen({{QStringLiteral("windowType"), QStringLiteral("clientDisplay")}});
    auto *badge = screen.findChild<QLabel *>(QStringLiteral("connectionBadge"));
    auto *weight = screen.findChild<QLabel *>(QStringLiteral("weightLabel"));
    auto *unit = screen.findChild<QLabel *>(QStringLiteral("unitLabel"));
    QVERIFY(badge && weight && unit);
    QCOMPARE(weight->text(), QStringLiteral("000.000"));
    QCOMPARE(unit->text(), QStringLiteral("KG"));
    QVERIFY(badge->text().endsWith(QStringLiteral("Déconnecté")));
    QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("captionLabel"))->text(), QStringLiteral("Affichage client"));

    // updateWeight answers with an empty string. The unit arrives as lb and is shown in capitals.
    QCOMPARE(screen.handleMethodCall(QStringLiteral("updateWeight"),
                                     QString::fromUtf8(ClientDisplayService::readingPayload(
                                         WeightData::fromRawString(QStringLiteral("-1.5 lb"))))),
             QString());
    QCOMPARE(weight->text(), QStringLiteral("-01.500"));
    QCOMPARE(unit->text(), QStringLiteral("LB"));
    // endsWith is case-sensitive, so "Déconnecté" does not match "Connecté"; the contains check
    // rules it out a second time.
    QVERIFY(badge->text().endsWith(QStringLiteral("Connecté")) && !badge->text().contains(QStringLiteral("Déc")));

    // A reading without weight (over range): no figure and no stability,
    // still connected.
    screen.handleMethodCall(QStringLiteral("updateWeight"),
                            QString::fromUtf8(ClientDisplayService::readingPayload(
                                WeightData::fromRawString(QStringLiteral("OL,GS,+9999.99kg")))));
    QCOMPARE(weight->text(), QStringLiteral("---"));
    QVERIFY(screen.isConnected());
    QCOMPARE(screen.conditionText(), QString());

    screen.handleMethodCall(QStringLiteral("updateWeight"),
                            QString::fromUtf8(ClientDisplayService::disconnectedPayload()));
    // After a disconnect the figure is still ---, and the screen reports itself disconnected.
    QCOMPARE(weight->text(), QStringLiteral("---"));
    QVERIFY(!screen.isConnected());

    // Other methods change nothing; missing members take their defaults.
    screen.handleMethodCall(QStringLiteral("updateWeight"),
                            QStringLiteral(R"({"weight":"5","unit":"g","connected":true})"));
    QCOMPARE(screen.handleMethodCall(QStringLiteral("setColour"), QStringLiteral("{}")), QString());
    // The figure is still 005.000 from the call before setColour, which shows that the unknown
    // method changed nothing.
    QCOMPARE(weight->text(), QStringLiteral("005.000"));
    screen.handleMethodCall(QStringLiteral("updateWeight"), QStringLiteral("not json"));
    // Text that is not JSON brings back the same figure, unit and badge as a newly built screen.
    QCOMPARE(weight->text(), QStringLiteral("000.000"));
    QCOMPARE(unit->text(), QStringLiteral("KG"));
    QVERIFY(!screen.isConnected());
}

void TestClientDisplay::screenShowsCompanyNameOnlyWhenGiven()
{
    ClientDisplayScreen unnamed(
        {{QStringLiteral("windowType"), QStringLiteral("clientDisplay")}, {QStringLiteral("companyName"), QString()}});
    // An empty companyName hides the label instead of showing it blank.
    QVERIFY(unnamed.findChild<QLabel *>(QStringLiteral("companyNameLabel"))->isHidden());
    ClientDisplayScreen named({{QStringLiteral("windowType"), QStringLiteral("clientDisplay")},
                               {QStringLiteral("companyName"), QStringLiteral("Cooperative du Sud")}});
    auto *company = named.findChild<QLabel *>(QStringLiteral("companyNameLabel"));
    QVERIFY(!company->isHidden());
    QCOMPARE(company->text(), QStringLiteral("Cooperative du Sud"));
}

void TestClientDisplay::windowKeepsItsSizeWhateverItShows_data()
{
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short name") << 20 << "12.5"
                                << "012.500";
    QTest::newRow("40-character name") << 40 << "1520.5"
                                       << "1520.500";
    QTest::newRow("49-character name, largest weight") << 49 << "999999999.999"
                                                       << "999999999.999";
    QTest::newRow("300-character name") << 300 << "-1234.5"
                                        << "-1234.500";
    QTest::newRow("300-digit number") << 10 << QString(300, QLatin1Char('9')) << "---";
}

void TestClientDisplay::windowKeepsItsSizeWhateverItShows()
{
    QFETCH(int, nameLength);
    QFETCH(QString, weight);
    QFETCH(QString, shown);
    // Each repeat of the phrase is 34 characters, so ten repeats (340) cover the longest row of
    // 300 before left() cuts the name to size.
    const QString name = QStringLiteral("Coopérative agricole du Sud-Ouest ").repeated(10).left(nameLength);
    ClientDisplayScreen screen(
        {{QStringLiteral("windowType"), QStringLiteral("clientDisplay")}, {QStringLiteral("companyName"), name}});
    // The window is fixed at 800×600 before it is shown. Whatever the row sends, it must neither
    // grow nor shrink.
    screen.resize(800, 600);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    screen.handleMethodCall(QStringLiteral("updateWeight"),
                            QStringLiteral(R"({"weight":"%1","unit":"kg","connected":true})").arg(weight));
    QTest::qWait(50); // let any layout request reach the window
    // minimumSizeHint is checked as well, so the layout never asks for more width than the window
    // has.
    QCOMPARE(screen.size(), QSize(800, 600));
    QVERIFY(screen.minimumSizeHint().width() <= 800);

    auto *figure = screen.findChild<QLabel *>(QStringLiteral("weightLabel"));
    QCOMPARE(figure->text(), shown);
    // The figure's text must fit inside the label's width. The failure message gives both widths
    // in pixels.
    QVERIFY2(QFontMetrics(figure->font()).horizontalAdvance(figure->text()) <= figure->width(),
             qPrintable(QStringLiteral("%1 px in %2 px")
                            .arg(QFontMetrics(figure->font()).horizontalAdvance(figure->text()))
                            .arg(figure->width())));
    // The accessible name is built from the shown text. The unit here is always kg because every
    // row sends kg.
    QCOMPARE(QAccessible::queryAccessibleInterface(figure)->text(QAccessible::Name),
             QStringLiteral("Poids : ") + shown + QStringLiteral(" kg"));

    auto *company = screen.findChild<QLabel *>(QStringLiteral("companyNameLabel"));
    QVERIFY(QFontMetrics(company->font()).horizontalAdvance(company->text()) <= company->width());
    // The accessible name keeps the whole company name even when the visible text is shortened.
    QCOMPARE(company->accessibleName(), name);
    // The ellipsis is required only when the full name would be wider than the label; otherwise
    // the full text must be shown unchanged.
    if (QFontMetrics(company->font()).horizontalAdvance(name) > company->width()) {
        QVERIFY(company->text().endsWith(QChar(0x2026))); // shortened with an ellipsis
    } else {
        QCOMPARE(company->text(), name);
    }

    // The user may still make it larger or smaller, and the figure follows.
    screen.resize(1200, 700);
    // QTRY_COMPARE is used because a resize of a shown window may reach the widget only after the
    // event loop runs.
    QTRY_COMPARE(screen.size(), QSize(1200, 700));
    QVERIFY(QFontMetrics(figure->font()).horizontalAdvance(figure->text()) <= figure->width());
    screen.resize(400, 300);
    QTRY_COMPARE(screen.size(), QSize(400, 300));
    QVERIFY(QFontMetrics(figure->font()).horizontalAdvance(figure->text()) <= figure->width());
}

void TestClientDisplay::screenShowsStabilityAndGreysAnOldWeight()
{
    // The third argument is taken here as the age after which a reading counts as old. 300 ms
    // keeps the QTRY wait below short.
    ClientDisplayScreen screen({{QStringLiteral("windowType"), QStringLiteral("clientDisplay")}}, nullptr,
                               std::chrono::milliseconds(300));
    auto *condition = screen.findChild<QLabel *>(QStringLiteral("conditionLabel"));
    auto *figure = screen.findChild<QLabel *>(QStringLiteral("weightLabel"));
    QCOMPARE(screen.conditionText(), QString());
    const auto send = [&](const char *raw) {
        screen.handleMethodCall(QStringLiteral("updateWeight"),
                                QString::fromUtf8(ClientDisplayService::readingPayload(
                                    WeightData::fromRawString(QString::fromLatin1(raw)))));
    };
    // A US frame is expected to show "Instable" and an ST frame "Stable".
    send("US,GS,+1578.55kg");
    QCOMPARE(condition->text(), QStringLiteral("Instable"));
    send("ST,GS,+1580.00kg");
    QCOMPARE(condition->text(), QStringLiteral("Stable"));
    // stale is read as a dynamic property of the weight label.
    QCOMPARE(figure->property("stale").toBool(), false);

    // Nothing more arrives: the figure stays, greyed, and says it is old.
    QTRY_VERIFY(screen.isStale());
    // The old figure stays as it was. 1580.00 has four integer digits, so no padding is added.
    QCOMPARE(screen.weightText(), QStringLiteral("1580.000"));
    QCOMPARE(condition->text(), QStringLiteral("Pas de lecture récente"));
    QCOMPARE(figure->property("stale").toBool(), true);
    QCOMPARE(figure->accessibleDescription(), QStringLiteral("Pas de lecture récente"));
    send("ST,GS,+1581.00kg");
    // One new reading clears the old state at once, with no wait.
    QVERIFY(!screen.isStale());
    QCOMPARE(condition->text(), QStringLiteral("Stable"));

    // Disconnected: the badge says so, and no condition is claimed.
    screen.handleMethodCall(QStringLiteral("updateWeight"),
                            QString::fromUtf8(ClientDisplayService::disconnectedPayload()));
    QCOMPARE(screen.conditionText(), QString());
    // Waiting past the 300 ms age shows that, once disconnected, the screen never turns stale.
    QTest::qWait(400);
    QVERIFY(!screen.isStale());
}

void TestClientDisplay::displayProcessShowsReadingsAndCloses()
{
    // Removed so that state left by an earlier test cannot satisfy the waits below.
    QFile::remove(m_stateFile);
    // The service launches the probe at this path, so the window's state comes back through
    // m_stateFile.
    auto service = std::make_unique<ClientDisplayService>(QStringLiteral(DISPLAY_PROBE_PATH));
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
    // Counts the replies the display process has sent back; at least one means an update went the
    // whole way.
    QTRY_VERIFY_WITH_TIMEOUT(service->answersReceived() >= 1, kWait);

    service->updateConnectionStatus();
    // toBool(true) makes a missing member count as still connected, so only an explicit false ends
    // the wait.
    QTRY_COMPARE_WITH_TIMEOUT(shownState(m_stateFile).value(QStringLiteral("connected")).toBool(true), false, kWait);

    // Closing the main window's side closes the display process.
    service.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), kWait);
}

// The application's own executable as the display process.
void TestClientDisplay::windowClosedByHandIsForgottenAtTheNextReading()
{
    // The real executable writes no state file, so this test relies only on answersReceived and on
    // whether the process is alive.
    ClientDisplayService service(QStringLiteral(TARVOLA_EXECUTABLE));
    QVERIFY(service.openWindow(std::nullopt));
    service.updateWeight(WeightData::fromRawString(QStringLiteral("1")));
    QTRY_VERIFY_WITH_TIMEOUT(service.answersReceived() >= 1, kWait);
    const qint64 pid = service.windowProcessId();
    ::kill(pid_t(pid), SIGTERM); // the user closed it
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), kWait);
    QTest::qWait(100); // let the end of the connection reach the service

    // The handler is installed only around the three calls below, so exactly their messages are
    // counted.
    g_debugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    // Worked trace of the expected messages: the status update logs one error and keeps the
    // window. The first weight update logs one error and drops the window. The second weight
    // update, now without a window, logs nothing, which gives the two lines checked below.
    service.updateConnectionStatus(); // logged, window kept
    const bool keptAfterStatus = service.hasWindow();
    service.updateWeight(WeightData::fromRawString(QStringLiteral("2")));
    service.updateWeight(WeightData::fromRawString(QStringLiteral("3")));
    // The previous handler is restored before the checks, so messages from the checks are not
    // collected.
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
    // The reason string is empty when virtual serial ports can be made.
    if (!testing::serialSandboxUnavailableReason().isEmpty()) {
        QSKIP(qPrintable(QStringLiteral("ports série virtuels indisponibles: ") +
                         testing::serialSandboxUnavailableReason()));
    }
    VirtualSerialPair scale;
    QVERIFY2(scale.isReady(), qPrintable(scale.error()));
    QFile::remove(m_stateFile);
    auto service = std::make_shared<WeightStreamService>();
    auto display = std::make_shared<ClientDisplayService>(QStringLiteral(DISPLAY_PROBE_PATH));
    // The cubit joins the stream service and the display service, and decides which readings go on
    // to the display.
    WeightCubit cubit(service, display);
    QVERIFY(display->openWindow(QStringLiteral("Coop")));

    SerialPortSettingsEntity settings;
    settings.portName = scale.portName();
    settings.isActive = true;
    // "screen" output is expected to send each reading on to the display.
    settings.outputType = QStringLiteral("screen");
    // Holds every status the stream reports. The repeater part later reads its last entry.
    QSignalSpy connected(service.get(), &WeightStreamService::connectionStatusChanged);
    cubit.startListening(settings);
    QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty(), kWait);
    // Waits for twice WeightFrameAssembler::kSilence's count, which qWait takes as milliseconds,
    // before writing the frame.
    QTest::qWait(int(WeightFrameAssembler::kSilence.count()) * 2);
    QVERIFY(scale.write("ST,GS,+0012.50kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(shownState(m_stateFile).value(QStringLiteral("weightText")).toString(),
                              QStringLiteral("012.500"), kWait);
    QCOMPARE(shownState(m_stateFile).value(QStringLiteral("connected")).toBool(), true);

    service->stop(); // lost while a reading is shown
    // Stopping the stream while a reading is shown must reach the display as disconnected.
    QTRY_COMPARE_WITH_TIMEOUT(shownState(m_stateFile).value(QStringLiteral("connected")).toBool(true), false, kWait);

    settings.outputType = QStringLiteral("repeater");
    cubit.startListening(settings);
    // The spy still holds the earlier true and the false from stop(), so only a new true as the
    // last entry ends the wait.
    QTRY_VERIFY_WITH_TIMEOUT(connected.last().first().toBool(), kWait);
    QTest::qWait(int(WeightFrameAssembler::kSilence.count()) * 2);
    // A snapshot of the reply count. An unchanged count after the reading shows that nothing was
    // forwarded.
    const int answers = display->answersReceived();
    QVERIFY(scale.write("ST,GS,+0099.00kg\r\n"));
    // The cubit reaching WeightReceived shows that the frame was read, so any forwarding would
    // have started by now.
    QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<WeightReceived>(cubit.state()), kWait);
    QTest::qWait(300);
    QCOMPARE(display->answersReceived(), answers);
    // The display still shows --- from the disconnect, which shows that the repeater reading never
    // reached it.
    QCOMPARE(shownState(m_stateFile).value(QStringLiteral("weightText")).toString(), QStringLiteral("---"));
}

void TestClientDisplay::lostLineReachesBothWindows()
{
    if (!testing::serialSandboxUnavailableReason().isEmpty()) {
        QSKIP(qPrintable(QStringLiteral("ports série virtuels indisponibles : ") +
                         testing::serialSandboxUnavailableReason()));
    }
    auto scale = std::make_unique<VirtualSerialPair>();
    QVERIFY2(scale->isReady(), qPrintable(scale->error()));
    QFile::remove(m_stateFile);
    auto service = std::make_shared<WeightStreamService>();
    auto display = std::make_shared<ClientDisplayService>(QStringLiteral(DISPLAY_PROBE_PATH));
    auto cubit = std::make_shared<WeightCubit>(service, display);
    // A second view of the same cubit. Both it and the display process must report the lost line.
    LiveWeightDisplay panel(cubit, QStringLiteral("2ème pesée"), std::nullopt, true, [] {});
    QVERIFY(display->openWindow(QStringLiteral("Coop")));
    SerialPortSettingsEntity settings;
    settings.portName = scale->portName();
    settings.isActive = true;
    // outputType is left as built; the wait below expects readings to reach the display with that
    // setting.
    cubit->startListening(settings);
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), kWait);
    QTest::qWait(int(WeightFrameAssembler::kSilence.count()) * 2);
    QVERIFY(scale->write("ST,GS,+1520.00kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(shownState(m_stateFile).value(QStringLiteral("weightText")).toString(),
                              QStringLiteral("1520.000"), kWait);
    QCOMPARE(panel.weightText(), QStringLiteral("1520.000"));

    scale->kill(); // the scale's cable is pulled while the weight is shown
    QTRY_COMPARE_WITH_TIMEOUT(shownState(m_stateFile).value(QStringLiteral("connected")).toBool(true), false, kWait);
    // The lost line clears the figure as well as the connection flag.
    QCOMPARE(shownState(m_stateFile).value(QStringLiteral("weightText")).toString(), QStringLiteral("---"));
    QTRY_VERIFY_WITH_TIMEOUT(panel.showsNotConnected(), kWait);
    QCOMPARE(panel.weightText(), QStringLiteral("---"));
    QVERIFY(panel.errorText().startsWith(QStringLiteral("Erreur de lecture: ")));
    // Capturing without a connection must be refused with the cubit's not-connected value, carried
    // as std::unexpected.
    QCOMPARE(cubit->captureWeight(), WeightCubit::CaptureResult(std::unexpected(WeightCubit::notConnectedRefusal())));
    // Closes the display process's window before the test's objects are destroyed.
    display->closeWindow();
}

TARVOLA_SERIAL_TEST_MAIN(TestClientDisplay)
#include "tst_client_display.moc"
