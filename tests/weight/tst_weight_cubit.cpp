/*
 * Tests `WeightCubit`, which turns `WeightStreamService` events into published `WeightState`
 * values and answers capture requests, together with the `LiveWeightDisplay` panel and
 * `ScaleListeningStarter`. `Fixture` builds a service, a client display and a cubit with short
 * timing, and records every state the cubit publishes. Its helpers wait on the event loop:
 * `listenOn` waits for the port to be open and quiet, and `captureWhenStable` waits for a capture
 * outcome. The tests write frames on the scale end of a `VirtualSerialPair`, or run the simulator
 * on its peer, then check the order of states, the capture results and refusal texts, and what the
 * panel shows and reports to accessibility. The last two tests drive the starter with settings
 * stored through the repository in a temporary database.
 */
#include "features/client_display/data/services/client_display_service.h"
#include "features/serial_port_settings/data/datasources/serial_port_settings_local_data_source.h"
#include "features/serial_port_settings/data/repositories/serial_port_settings_repository.h"
#include "features/weight/data/serial/weight_frame_assembler.h"
#include "features/weight/presentation/state/scale_listening_starter.h"
#include "features/weight/presentation/state/weight_cubit.h"
#include "features/weight/presentation/widgets/live_weight_display.h"
#include "support/serial/scale_simulator.h"
#include "support/serial/virtual_serial.h"
#include "support/test_environment.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace tarvola;
using testing::VirtualSerialPair;

namespace {

// Bound in milliseconds for every wait on the event loop in this file.
constexpr int kWait = 20000;

// Builds settings with the acquisition switched on. The output type defaults to "screen"; the
// repeater test passes "repeater".
SerialPortSettingsEntity activeSettings(const QString &port, const QString &outputType = QStringLiteral("screen"))
{
    SerialPortSettingsEntity settings;
    settings.portName = port;
    settings.isActive = true;
    settings.outputType = outputType;
    return settings;
}

// Short bounds keep these tests quick; the rules are the same.
const WeightCubit::Timing kQuick{std::chrono::milliseconds(700), std::chrono::milliseconds(1500)};

// A cubit over a real service, with every publication recorded.
struct Fixture {
    // `service` and `display` are declared before `cubit`, and members are built in declaration
    // order, so both exist by the time the cubit receives them. Reordering the fields would hand
    // the cubit members that are not yet built.
    explicit Fixture(WeightCubit::Timing timing = kQuick)
        : cubit(std::make_shared<WeightCubit>(service, display, timing))
    {
        // The listener captures `this`, so a Fixture must stay where it was built for as long as
        // the cubit can publish.
        cubit->listen([this](const WeightState &state) { states.append(state); });
    }
    std::shared_ptr<WeightStreamService> service = std::make_shared<WeightStreamService>();
    std::shared_ptr<ClientDisplayService> display = std::make_shared<ClientDisplayService>();
    std::shared_ptr<WeightCubit> cubit;
    QList<WeightState> states;
    // Starts listening on `port` and waits until a first frame would be
    // trusted (the port is open and has been quiet a moment).
    bool listenOn(const QString &port)
    {
        QSignalSpy connected(service.get(), &WeightStreamService::connectionStatusChanged);
        cubit->startListening(activeSettings(port));
        // Returns false if the port is not open within `kWait`. The extra wait afterwards is twice
        // the assembler's silence span, so the frame written next is taken as the first trusted
        // one.
        if (!QTest::qWaitFor([&] { return service->isConnected(); }, kWait)) {
            return false;
        }
        QTest::qWait(int(WeightFrameAssembler::kSilence.count()) * 2);
        return true;
    }
    // Captures as a form does, waiting for the outcome.
    WeightCubit::CaptureResult captureWhenStable()
    {
        // The callback writes into this call's locals, so the helper waits for it before
        // returning. With no outcome after `kWait`, it returns an error reading "no outcome",
        // which fails any comparison with a real result.
        std::optional<WeightCubit::CaptureResult> outcome;
        QObject context;
        cubit->captureWhenStable(&context, [&](const WeightCubit::CaptureResult &result) { outcome = result; });
        (void)QTest::qWaitFor([&] { return outcome.has_value(); }, kWait);
        return outcome.value_or(std::unexpected(QStringLiteral("no outcome")));
    }
    // Counts the recorded publications of state type `S`, not the current state.
    template <class S> int count() const
    {
        return int(std::count_if(states.begin(), states.end(),
                                 [](const WeightState &state) { return std::holds_alternative<S>(state); }));
    }
    // Checks only the cubit's current state.
    template <class S> bool is() const { return std::holds_alternative<S>(cubit->state()); }
};

// Returns an empty string when the widget has no accessibility interface, so a missing interface
// shows up as a failed comparison rather than a crash.
QString accessibleText(QWidget *widget, QAccessible::Text which)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(which) : QString();
}

} // namespace

class TestWeightCubit : public QObject {
    Q_OBJECT
private slots:
    void failedStartPublishesConnectingThenError();
    void readingsCaptureAndResume();
    void lostConnectionOnlyAfterAReading();
    void restartingPublishesEachReadingOnce();
    void lostLineIsShownAndRefusesCapture();
    void lostLineIsOpenedAgainWhenItComesBack();
    void familiesAreCapturedAsTheIndicatorShows_data();
    void familiesAreCapturedAsTheIndicatorShows();
    void silentScaleGoesStaleAndRefusesCapture();
    void captureWaitsForAStableReading_data();
    void captureWaitsForAStableReading();
    void panelFollowsTheStates();
    void panelPrefersTheCapturedWeight();
    void startRoutineDoesNothingWithoutActiveSettings_data();
    void startRoutineDoesNothingWithoutActiveSettings();
    void startRoutineStartsListeningWithStoredSettings();
};

// An empty port name makes the start fail. Exactly Connecting and then Error are published, and
// neither refused capture adds a state.
void TestWeightCubit::failedStartPublishesConnectingThenError()
{
    Fixture f;
    SerialPortSettingsEntity settings = activeSettings(QString());
    f.cubit->startListening(settings);
    QCOMPARE(f.states.size(), 2);
    QVERIFY(std::holds_alternative<WeightConnecting>(f.states[0]));
    QCOMPARE(std::get<WeightError>(f.states[1]).message, QStringLiteral("Impossible de démarrer l'écoute"));
    QCOMPARE(f.cubit->captureWeight(), WeightCubit::CaptureResult(std::unexpected(WeightCubit::notConnectedRefusal())));
    QCOMPARE(f.captureWhenStable(), WeightCubit::CaptureResult(std::unexpected(WeightCubit::notConnectedRefusal())));
    QCOMPARE(f.states.size(), 2);
}

void TestWeightCubit::readingsCaptureAndResume()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    Fixture f;
    QVERIFY(f.listenOn(scale.portName()));
    // Being connected alone publishes nothing new, so the state is still Connecting.
    QVERIFY(f.is<WeightConnecting>()); // connected is not a state of its own

    QVERIFY(scale.write("ST,GS,+0012.50kg\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(f.is<WeightReceived>(), kWait);
    QCOMPARE(std::get<WeightReceived>(f.cubit->state()).data.weight, std::optional<double>(12.5));
    // The same text again is a new reading, published again.
    QVERIFY(scale.write("ST,GS,+0012.50kg\r\n"));
    // Two identical frames yield two published Received states.
    QTRY_COMPARE_WITH_TIMEOUT(f.count<WeightReceived>(), 2, kWait);

    // Capturing turns the current reading into the result and publishes Captured. Resuming then
    // shows that same data again as Received.
    const WeightCubit::CaptureResult captured = f.cubit->captureWeight();
    QVERIFY(captured.has_value());
    QCOMPARE(captured->weight, std::optional<double>(12.5));
    QVERIFY(f.is<WeightCaptured>());

    f.cubit->resumeListening();
    QVERIFY(f.is<WeightReceived>());
    QCOMPARE(std::get<WeightReceived>(f.cubit->state()).data, *captured);

    // Listening goes on after a capture.
    QVERIFY(f.cubit->captureWeight().has_value());
    QVERIFY(scale.write("ST,GS,+0013.00kg\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(f.is<WeightReceived>(), kWait);
    QCOMPARE(std::get<WeightReceived>(f.cubit->state()).data.weight, std::optional<double>(13.0));
}

void TestWeightCubit::lostConnectionOnlyAfterAReading()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    Fixture f;
    QVERIFY(f.listenOn(scale.portName()));
    // False before any reading leaves the state as it is.
    f.service->stop();
    QVERIFY(f.is<WeightConnecting>());

    QVERIFY(f.listenOn(scale.portName()));
    // A bare number with no status or unit fields is still accepted as a reading.
    QVERIFY(scale.write("12.5\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(f.is<WeightReceived>(), kWait);
    f.service->stop();
    QVERIFY(f.is<WeightDisconnected>());
    const int published = f.states.size();
    f.service->stop(); // Disconnected is a shared constant: not published twice
    QCOMPARE(f.states.size(), published);
    // Nothing of the stopped run is shown again, nor captured.
    f.cubit->resumeListening();
    QVERIFY(f.is<WeightDisconnected>());
    QVERIFY(!f.cubit->captureWeight().has_value());
}

void TestWeightCubit::restartingPublishesEachReadingOnce()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    Fixture f;
    // Two starts with the same settings, plus a third inside `listenOn`, publish a single
    // Connecting. One frame then produces one Received, and the extra 200 ms shows no copy arrives
    // late.
    f.cubit->startListening(activeSettings(scale.portName()));
    f.cubit->startListening(activeSettings(scale.portName()));
    QVERIFY(f.listenOn(scale.portName()));
    QCOMPARE(f.count<WeightConnecting>(), 1); // already current: skipped
    QVERIFY(scale.write("ST,GS,+0001.00kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(f.count<WeightReceived>(), 1, kWait);
    QTest::qWait(200);
    QCOMPARE(f.count<WeightReceived>(), 1);
}

void TestWeightCubit::lostLineIsShownAndRefusesCapture()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    Fixture f;
    // With no captured weight given, the panel follows the cubit's states. The frame's 4.25 is
    // shown with three decimals as "4.250".
    LiveWeightDisplay panel(f.cubit, QStringLiteral("1ère pesée"), std::nullopt, true, [] {});
    QVERIFY(f.listenOn(scale.portName()));
    QVERIFY(scale.write("ST,GS,+0004.25kg\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(f.is<WeightReceived>(), kWait);
    QCOMPARE(panel.weightText(), QStringLiteral("4.250"));

    scale.kill(); // the cable is pulled
    // Killing the pair drops the line. The cubit ends in Reconnecting after publishing exactly one
    // Disconnected and one Error, and the panel shows "---" with the read error below it.
    QTRY_VERIFY_WITH_TIMEOUT(f.is<WeightReconnecting>(), kWait);
    // The loss is published first, then its explanation, shown under "---"
    // while the port is opened again.
    QCOMPARE(f.count<WeightDisconnected>(), 1);
    QCOMPARE(f.count<WeightError>(), 1);
    QCOMPARE(panel.weightText(), QStringLiteral("---"));
    QCOMPARE(panel.conditionText(), QStringLiteral("Reconnexion…"));
    QVERIFY(panel.showsNotConnected());
    QVERIFY(panel.errorText().startsWith(QStringLiteral("Erreur de lecture: ")));

    // The last weight is never captured once the line is gone, nor shown
    // again as live.
    const int published = f.states.size();
    QCOMPARE(f.cubit->captureWeight(), WeightCubit::CaptureResult(std::unexpected(WeightCubit::notConnectedRefusal())));
    QCOMPARE(f.captureWhenStable(), WeightCubit::CaptureResult(std::unexpected(WeightCubit::notConnectedRefusal())));
    f.cubit->resumeListening();
    QCOMPARE(f.states.size(), published);
    QCOMPARE(panel.weightText(), QStringLiteral("---"));
}

void TestWeightCubit::lostLineIsOpenedAgainWhenItComesBack()
{
    REQUIRE_SERIAL();
    // Held through a pointer so the pair can be destroyed and a new one made under the same name
    // later.
    auto scale = std::make_unique<VirtualSerialPair>();
    REQUIRE_PAIR(*scale);
    const QString port = scale->portName();
    Fixture f;
    LiveWeightDisplay panel(f.cubit, QStringLiteral("1ère pesée"), std::nullopt, true, [] {});
    QVERIFY(f.listenOn(port));
    QVERIFY(scale->write("ST,GS,+0004.25kg\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(f.is<WeightReceived>(), kWait);

    scale->kill(); // the adapter is unplugged...
    QTRY_VERIFY_WITH_TIMEOUT(f.is<WeightReconnecting>(), kWait);
    QTest::qWait(2500); // ... for a while: the reader keeps trying, quietly
    // During the 2.5 s of retries no further Error is published, and the state stays Reconnecting.
    QCOMPARE(f.count<WeightError>(), 1);
    QVERIFY(f.is<WeightReconnecting>());

    // ... and plugged in again: the system gives a freed pseudo-terminal
    // number to the next one made, as it gives the same name to an adapter
    // plugged in again.
    std::vector<std::unique_ptr<VirtualSerialPair>> others;
    scale.reset(); // its last descriptor closed: the number is free
    scale = std::make_unique<VirtualSerialPair>();
    // Keeps creating pairs until one is not ready, gets the old name, or 8 others are held. The
    // others stay alive so their names stay taken while the loop searches.
    while (scale->isReady() && scale->portName() != port && others.size() < 8) {
        others.push_back(std::move(scale));
        scale = std::make_unique<VirtualSerialPair>();
    }
    REQUIRE_PAIR(*scale);
    if (scale->portName() != port) {
        QSKIP("le numéro du pseudo-terminal a été repris par un autre programme");
    }
    // The service reopens the port by itself. After the silence wait, a new frame shows live
    // again, with no error and no not-connected mark.
    QTRY_VERIFY_WITH_TIMEOUT(f.service->isConnected(), kWait);
    QTest::qWait(int(WeightFrameAssembler::kSilence.count()) * 2);
    QVERIFY(scale->write("ST,GS,+0005.50kg\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(f.is<WeightReceived>(), kWait);
    QCOMPARE(panel.weightText(), QStringLiteral("5.500"));
    QVERIFY(!panel.showsNotConnected());
    QVERIFY(panel.errorText().isEmpty());
}

void TestWeightCubit::familiesAreCapturedAsTheIndicatorShows_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("kilograms");
    QTest::newRow("status bytes, pounds") << "status-bytes"
                                          << "lb" << 1520.5 * 0.45359237;
    QTest::newRow("SMA continuous") << "sma"
                                    << "kg" << 1520.5;
    QTest::newRow("unit letters, grams") << "unit-letters"
                                         << "g" << 1.5205;
    QTest::newRow("16-character balance") << "balance"
                                          << "kg" << 1520.5;
    QTest::newRow("XOR frames without line ends") << "stx-xor"
                                                  << "kg" << 1520.5;
}

// A truck drives on, sways and settles, on indicators of several families:
// the capture waits for the steady weight and takes it in kilograms.
void TestWeightCubit::familiesAreCapturedAsTheIndicatorShows()
{
    REQUIRE_SERIAL();
    QFETCH(QString, format);
    QFETCH(QString, unit);
    QFETCH(double, kilograms);
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    // The capture wait of 8000 ms outlasts the simulator's 2 s settle at 9600 baud, so the stable
    // weight can arrive before the capture gives up.
    Fixture f(WeightCubit::Timing{std::chrono::milliseconds(2000), std::chrono::milliseconds(8000)});
    QVERIFY(f.listenOn(scale.portName()));
    testing::ScaleSimulator indicator(QStringLiteral(TARVOLA_SCALE_SIM), scale.peerName());
    QVERIFY(indicator.send(1520.5, true,
                           {"--format", format, "--unit", unit, "--truck", "--settle", "2", "--baud", "9600"}));
    QTRY_VERIFY_WITH_TIMEOUT(f.is<WeightReceived>(), kWait);
    // While it sways, nothing is taken.
    QCOMPARE(f.cubit->captureWeight(), WeightCubit::CaptureResult(std::unexpected(WeightCubit::unstableRefusal())));
    const WeightCubit::CaptureResult captured = f.captureWhenStable();
    QVERIFY2(captured.has_value(), qPrintable(captured.has_value() ? QString() : captured.error()));
    // The captured weight, converted to kilograms, must match within 1e-6. The failure message
    // prints the value to six decimals.
    QVERIFY2(qAbs(captured->weightInKilograms().value_or(0) - kilograms) < 1e-6,
             qPrintable(QString::number(captured->weightInKilograms().value_or(0), 'f', 6)));
    indicator.stop();
}

void TestWeightCubit::silentScaleGoesStaleAndRefusesCapture()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    Fixture f;
    LiveWeightDisplay panel(f.cubit, QStringLiteral("2ème pesée"), std::nullopt, true, [] {});
    // The label's "state" property is "live" while readings are fresh and "stale" once they stop.
    auto *figure = panel.findChild<QLabel *>(QStringLiteral("weightValueLabel"));
    QVERIFY(f.listenOn(scale.portName()));
    QVERIFY(scale.write("ST,GS,+7777.00kg\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(f.is<WeightReceived>(), kWait);
    QCOMPARE(panel.conditionText(), QStringLiteral("Stable"));
    QCOMPARE(figure->property("state").toString(), QStringLiteral("live"));

    // The scale goes silent: past the freshness bound the figure is greyed.
    QTRY_VERIFY_WITH_TIMEOUT(f.is<WeightStale>(), kWait);
    QCOMPARE(panel.weightText(), QStringLiteral("7777.000"));
    QCOMPARE(panel.conditionText(), QStringLiteral("Pas de lecture récente"));
    QCOMPARE(figure->property("state").toString(), QStringLiteral("stale"));
    QVERIFY(!panel.showsNotConnected()); // the line itself is up
    QCOMPARE(accessibleText(figure, QAccessible::Description), QStringLiteral("Pas de lecture récente"));

    QCOMPARE(f.cubit->captureWeight(),
             WeightCubit::CaptureResult(std::unexpected(WeightCubit::noRecentReadingRefusal())));
    QElapsedTimer waited;
    waited.start();
    QCOMPARE(f.captureWhenStable(), WeightCubit::CaptureResult(std::unexpected(WeightCubit::noRecentReadingRefusal())));
    // The stale refusal comes only after the capture wait, here 1500 ms, has run out. The 50 ms
    // margin allows for timer slack.
    QVERIFY(waited.elapsed() >= kQuick.captureWait.count() - 50); // it did wait for a reading
    QVERIFY(f.is<WeightStale>());

    // A capture after the "resume" of a stale reading is still refused.
    f.cubit->resumeListening();
    QVERIFY(f.is<WeightStale>());
}

void TestWeightCubit::captureWaitsForAStableReading_data()
{
    // Each row pairs a frame that must not be captured with the refusal text it must produce.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("unstable") << QByteArray("US,GS,+1578.55kg\r\n") << WeightCubit::unstableRefusal();
    QTest::newRow("no weight in the frame") << QByteArray("ST,GS,OVER\r\n") << WeightCubit::noWeightRefusal();
    // A garbled frame can carry a number no scale weighs: never captured.
    QTest::newRow("beyond any scale, in kg")
        << QByteArray("ST,GS,+001000001kg\r\n") << WeightCubit::outOfRangeRefusal();
    QTest::newRow("beyond any scale, in tonnes")
        << QByteArray("ST,GS,+1000.01 t\r\n") << WeightCubit::outOfRangeRefusal();
}

void TestWeightCubit::captureWaitsForAStableReading()
{
    REQUIRE_SERIAL();
    QFETCH(QByteArray, before);
    QFETCH(QString, refusal);
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    Fixture f;
    QVERIFY(f.listenOn(scale.portName()));
    QVERIFY(scale.write(before));
    QTRY_VERIFY_WITH_TIMEOUT(f.is<WeightReceived>(), kWait);
    QCOMPARE(f.cubit->captureWeight(), WeightCubit::CaptureResult(std::unexpected(refusal)));

    // Nothing better arrives while the capture waits: refused, with why.
    QTimer keepSending;
    // Resending the same frame every 100 ms keeps readings fresh, so the refusal is due to the
    // frame's content and never to staleness.
    QObject::connect(&keepSending, &QTimer::timeout, [&] { scale.write(before); });
    keepSending.start(100);
    QCOMPARE(f.captureWhenStable(), WeightCubit::CaptureResult(std::unexpected(refusal)));
    QCOMPARE(f.count<WeightCaptured>(), 0);

    // A stable frame arriving while the capture waits is the one taken.
    std::optional<WeightCubit::CaptureResult> outcome;
    QObject context;
    // This capture is left waiting for 300 ms with no outcome. The stable 1580.00 frame written
    // next completes it, publishes Captured and ends the wait.
    f.cubit->captureWhenStable(&context, [&](const WeightCubit::CaptureResult &result) { outcome = result; });
    QVERIFY(f.cubit->isWaitingForCapture());
    QTest::qWait(300);
    QVERIFY(!outcome.has_value());
    keepSending.stop();
    QVERIFY(scale.write("ST,GS,+1580.00kg\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), kWait);
    QVERIFY(outcome->has_value());
    QCOMPARE((*outcome)->weight, std::optional<double>(1580.0));
    QVERIFY(f.is<WeightCaptured>());
    QVERIFY(!f.cubit->isWaitingForCapture());
}

void TestWeightCubit::panelFollowsTheStates()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    // Uses the cubit's default timing.
    Fixture f(WeightCubit::Timing{});
    int captures = 0;
    LiveWeightDisplay panel(f.cubit, QStringLiteral("1ère pesée"), std::nullopt, true, [&] { ++captures; });
    auto *title = panel.findChild<QLabel *>(QStringLiteral("weightTitleLabel"));
    auto *figure = panel.findChild<QLabel *>(QStringLiteral("weightValueLabel"));
    auto *capture = panel.findChild<QPushButton *>(QStringLiteral("captureWeightButton"));
    QVERIFY(title && figure && capture);
    QCOMPARE(title->text(), QStringLiteral("1ère pesée"));
    QCOMPARE(capture->text(), QStringLiteral("Capturer le poids"));
    // Before any start, the panel shows "---", the not-connected mark, and an accessible name and
    // description that say so.
    QCOMPARE(panel.weightText(), QStringLiteral("---"));
    QVERIFY(panel.showsNotConnected());
    QCOMPARE(accessibleText(figure, QAccessible::Name), QStringLiteral("1ère pesée : aucun poids"));
    QCOMPARE(accessibleText(figure, QAccessible::Description), QStringLiteral("Balance non connectée"));

    f.cubit->startListening(activeSettings(scale.portName()));
    // The start publishes Connecting at once, and the panel shows "..." until a reading arrives.
    QCOMPARE(panel.weightText(), QStringLiteral("..."));
    QVERIFY(f.listenOn(scale.portName()));

    // A reading with no weight still counts as received: the line shows as connected while the
    // figure stays "---".
    QVERIFY(scale.write("ST,GS,kg\r\n")); // a reading without weight
    QTRY_VERIFY_WITH_TIMEOUT(f.is<WeightReceived>(), kWait);
    QCOMPARE(panel.weightText(), QStringLiteral("---"));
    QVERIFY(!panel.showsNotConnected());

    // The figure, its unit and its condition, for the eye and the ear.
    QVERIFY(scale.write("US,GS,+0027.55lb\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(panel.weightText(), QStringLiteral("27.550"), kWait);
    QCOMPARE(panel.unitText(), QStringLiteral("LB"));
    QCOMPARE(panel.conditionText(), QStringLiteral("Instable"));
    QCOMPARE(accessibleText(figure, QAccessible::Name), QStringLiteral("1ère pesée : 27.550 lb"));
    QCOMPARE(accessibleText(figure, QAccessible::Description), QStringLiteral("Instable"));
    QVERIFY(scale.write("ST,GS,+0012.5kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(panel.weightText(), QStringLiteral("12.500"), kWait);
    QCOMPARE(panel.unitText(), QStringLiteral("KG"));
    QCOMPARE(panel.conditionText(), QStringLiteral("Stable"));
    QCOMPARE(accessibleText(figure, QAccessible::Name), QStringLiteral("1ère pesée : 12.500 kg"));
    // A click calls the capture callback once. While a capture is waiting, the button is disabled.
    QTest::mouseClick(capture, Qt::LeftButton);
    QCOMPARE(captures, 1);
    panel.setCaptureWaiting(true);
    QVERIFY(!capture->isEnabled());
    panel.setCaptureWaiting(false);

    // Stopping the service clears the figure and the condition and shows not-connected.
    f.service->stop();
    QCOMPARE(panel.weightText(), QStringLiteral("---"));
    QVERIFY(panel.showsNotConnected());
    QCOMPARE(panel.conditionText(), QString());
}

void TestWeightCubit::panelPrefersTheCapturedWeight()
{
    Fixture f;
    // With a captured weight given, the panel shows 1520.000 kg as captured, offers no capture
    // button and hides the not-connected mark.
    LiveWeightDisplay withoutButton(f.cubit, QStringLiteral("2ème pesée"), 1520.0, true, {});
    QVERIFY(withoutButton.findChild<QPushButton *>(QStringLiteral("captureWeightButton")) == nullptr);
    QCOMPARE(withoutButton.weightText(), QStringLiteral("1520.000"));
    QVERIFY(!withoutButton.showsNotConnected());
    auto *figure = withoutButton.findChild<QLabel *>(QStringLiteral("weightValueLabel"));
    QCOMPARE(accessibleText(figure, QAccessible::Name), QStringLiteral("2ème pesée : 1520.000 kg"));
    QCOMPARE(accessibleText(figure, QAccessible::Description), QStringLiteral("Poids capturé"));
    // The failed start's Connecting and Error states change neither the captured figure nor the
    // error line.
    f.cubit->startListening(activeSettings(QString())); // Connecting, then an error
    QCOMPARE(withoutButton.weightText(), QStringLiteral("1520.000"));
    QCOMPARE(withoutButton.errorText(), QString());
    // Once the captured weight is cleared, the panel shows the cubit's current state, here the
    // start error.
    withoutButton.setCapturedWeight(std::nullopt);
    QCOMPARE(withoutButton.weightText(), QStringLiteral("---"));
    QVERIFY(withoutButton.showsNotConnected());
    // The acquisition's error is shown under the weight.
    QCOMPARE(withoutButton.errorText(), QStringLiteral("Impossible de démarrer l'écoute"));

    // With the fourth argument false, no capture button is made even though a callback is given.
    LiveWeightDisplay hidden(f.cubit, QStringLiteral("1ère pesée"), std::nullopt, false, [] {});
    QVERIFY(hidden.findChild<QPushButton *>(QStringLiteral("captureWeightButton")) == nullptr);
}

void TestWeightCubit::startRoutineDoesNothingWithoutActiveSettings_data()
{
    // Rows: no settings stored at all, and settings stored with the acquisition switched off.
    QTest::addColumn<bool>("store");
    QTest::addColumn<bool>("active");
    QTest::newRow("nothing stored") << false << false;
    QTest::newRow("acquisition switched off") << true << false;
}

void TestWeightCubit::startRoutineDoesNothingWithoutActiveSettings()
{
    QFETCH(bool, store);
    QFETCH(bool, active);
    // A temporary home and database, so stored settings come only from this test.
    testing::TemporaryHome home;
    testing::TestDatabase db(home.path());
    auto repository = std::make_shared<SerialPortSettingsRepository>(
        std::make_shared<SerialPortSettingsLocalDataSource>(db.database, db.clock));
    if (store) {
        SerialPortSettingsEntity settings = activeSettings(QStringLiteral("/dev/ttyS0"));
        settings.isActive = active;
        QVERIFY(repository->updateSerialPortSettings(settings).has_value());
    }
    Fixture f;
    bool companyRead = false;
    // The company callback records whether the starter ever asked for it.
    ScaleListeningStarter starter(
        std::make_shared<GetSerialPortSettingsUseCase>(repository),
        [&] {
            companyRead = true;
            return std::optional<QString>();
        },
        f.cubit, f.display);
    QSignalSpy finished(&starter, &ScaleListeningStarter::finished);
    starter.startScaleListening();
    // The starter finishes once, without publishing a state, leaving the cubit in Initial, never
    // reading the company and never opening a display window.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWait);
    QVERIFY(f.states.isEmpty());
    QVERIFY(f.is<WeightInitial>());
    QVERIFY(!companyRead);
    QVERIFY(!f.display->hasWindow());
}

void TestWeightCubit::startRoutineStartsListeningWithStoredSettings()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    testing::TemporaryHome home;
    testing::TestDatabase db(home.path());
    auto repository = std::make_shared<SerialPortSettingsRepository>(
        std::make_shared<SerialPortSettingsLocalDataSource>(db.database, db.clock));
    // Repeater mode without output port: listening starts, no display opens.
    QVERIFY(
        repository->updateSerialPortSettings(activeSettings(scale.portName(), QStringLiteral("repeater"))).has_value());
    Fixture f;
    bool companyRead = false;
    ScaleListeningStarter starter(
        std::make_shared<GetSerialPortSettingsUseCase>(repository),
        [&] {
            companyRead = true;
            return std::optional<QString>();
        },
        f.cubit, f.display);
    QSignalSpy finished(&starter, &ScaleListeningStarter::finished);
    QSignalSpy connected(f.service.get(), &WeightStreamService::connectionStatusChanged);
    starter.startScaleListening();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWait);
    // Exactly one Connecting is published, the cubit is not set to forward to the client display,
    // and no display window opens.
    QVERIFY(f.count<WeightConnecting>() == 1);
    QVERIFY(!f.cubit->forwardsToClientDisplay());
    QVERIFY(!companyRead);
    QVERIFY(!f.display->hasWindow());
    // Any connection change is enough here. The silence wait then makes the frame below the first
    // trusted one.
    QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty(), kWait);
    QTest::qWait(int(WeightFrameAssembler::kSilence.count()) * 2);
    QVERIFY(scale.write("ST,GS,+0002.00kg\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(f.is<WeightReceived>(), kWait);

    // A second sign-in starts again; each reading still arrives once.
    starter.startScaleListening();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, kWait);
    // After the restart, the most recent connection report must be "connected". One frame then
    // adds exactly one Received, and the 200 ms wait shows no copy from the first run arrives.
    QTRY_VERIFY_WITH_TIMEOUT(connected.last().first().toBool(), kWait);
    QTest::qWait(int(WeightFrameAssembler::kSilence.count()) * 2);
    const int before = f.count<WeightReceived>();
    QVERIFY(scale.write("ST,GS,+0003.00kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(f.count<WeightReceived>(), before + 1, kWait);
    QTest::qWait(200);
    QCOMPARE(f.count<WeightReceived>(), before + 1);
}

TARVOLA_SERIAL_TEST_MAIN(TestWeightCubit)
#include "tst_weight_cubit.moc"
