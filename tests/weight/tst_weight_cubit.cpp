#include "features/serial_port_settings/data/datasources/serial_port_settings_local_data_source.h"
#include "features/serial_port_settings/data/repositories/serial_port_settings_repository.h"
#include "features/weight/presentation/state/scale_listening_starter.h"
#include "features/weight/presentation/state/weight_cubit.h"
#include "features/weight/presentation/widgets/live_weight_display.h"
#include "support/serial/virtual_serial.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace tarvola;
using testing::VirtualSerialPair;

namespace {

constexpr int kWait = 20000;

SerialPortSettingsEntity activeSettings(const QString &port, const QString &outputType = QStringLiteral("screen"))
{
    SerialPortSettingsEntity settings;
    settings.portName = port;
    settings.isActive = true;
    settings.outputType = outputType;
    return settings;
}

// A cubit over a real service, with every publication recorded.
struct Fixture {
    std::shared_ptr<WeightStreamService> service = std::make_shared<WeightStreamService>();
    std::shared_ptr<ClientDisplayService> display = std::make_shared<ClientDisplayService>();
    std::shared_ptr<WeightCubit> cubit = std::make_shared<WeightCubit>(service, display);
    QList<WeightState> states;
    Fixture()
    {
        cubit->listen([this](const WeightState &state) { states.append(state); });
    }
    template <class S> int count() const
    {
        return int(std::count_if(states.begin(), states.end(),
                                 [](const WeightState &state) { return std::holds_alternative<S>(state); }));
    }
    template <class S> bool is() const { return std::holds_alternative<S>(cubit->state()); }
};

} // namespace

class TestWeightCubit : public QObject {
    Q_OBJECT
private slots:
    void failedStartPublishesConnectingThenError();
    void readingsCaptureAndResume();
    void lostConnectionOnlyAfterAReading();
    void restartingPublishesEachReadingOnce();
    void errorsReplaceTheStateAndCaptureKeepsTheLastReading();
    void panelFollowsTheStates();
    void panelPrefersTheCapturedWeight();
    void startRoutineDoesNothingWithoutActiveSettings_data();
    void startRoutineDoesNothingWithoutActiveSettings();
    void startRoutineStartsListeningWithStoredSettings();
};

void TestWeightCubit::failedStartPublishesConnectingThenError()
{
    Fixture f;
    SerialPortSettingsEntity settings = activeSettings(QString());
    f.cubit->startListening(settings);
    QCOMPARE(f.states.size(), 2);
    QVERIFY(std::holds_alternative<WeightConnecting>(f.states[0]));
    QCOMPARE(std::get<WeightError>(f.states[1]).message, QStringLiteral("Impossible de demarrer l'ecoute"));
    QVERIFY(!f.cubit->captureWeight().has_value()); // nothing ever read
    QCOMPARE(f.states.size(), 2);
}

void TestWeightCubit::readingsCaptureAndResume()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    Fixture f;
    QSignalSpy connected(f.service.get(), &WeightStreamService::connectionStatusChanged);
    f.cubit->startListening(activeSettings(scale.portName()));
    QVERIFY(f.is<WeightConnecting>());
    QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty(), kWait);

    QVERIFY(scale.write("ST,GS,+0012.50kg\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(f.is<WeightReceived>(), kWait);
    QCOMPARE(std::get<WeightReceived>(f.cubit->state()).data.weight, std::optional<double>(12.5));
    // The same text again is a new reading, published again.
    QVERIFY(scale.write("ST,GS,+0012.50kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(f.count<WeightReceived>(), 2, kWait);

    const std::optional<WeightData> captured = f.cubit->captureWeight();
    QVERIFY(captured.has_value());
    QCOMPARE(captured->weight, std::optional<double>(12.5));
    QVERIFY(f.is<WeightCaptured>());
    // Capturing again while Captured publishes nothing and returns the last reading.
    const int published = f.states.size();
    QCOMPARE(f.cubit->captureWeight(), captured);
    QCOMPARE(f.states.size(), published);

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
    QSignalSpy connected(f.service.get(), &WeightStreamService::connectionStatusChanged);
    f.cubit->startListening(activeSettings(scale.portName()));
    QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty(), kWait);
    // Connected true is not a state; false before any reading is ignored.
    QVERIFY(f.is<WeightConnecting>());
    f.service->stop();
    QVERIFY(f.is<WeightConnecting>());

    f.cubit->startListening(activeSettings(scale.portName()));
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 3, kWait); // false from stop, then true
    QVERIFY(scale.write("12.5"));
    QTRY_VERIFY_WITH_TIMEOUT(f.is<WeightReceived>(), kWait);
    f.service->stop();
    QVERIFY(f.is<WeightDisconnected>());
    const int published = f.states.size();
    f.service->stop(); // Disconnected is a shared constant: not published twice
    QCOMPARE(f.states.size(), published);
}

void TestWeightCubit::restartingPublishesEachReadingOnce()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    Fixture f;
    QSignalSpy connected(f.service.get(), &WeightStreamService::connectionStatusChanged);
    f.cubit->startListening(activeSettings(scale.portName()));
    f.cubit->startListening(activeSettings(scale.portName()));
    f.cubit->startListening(activeSettings(scale.portName()));
    QTRY_VERIFY_WITH_TIMEOUT(connected.contains(QVariantList{true}), kWait);
    QCOMPARE(f.count<WeightConnecting>(), 1); // already current: skipped
    QVERIFY(scale.write("ST,GS,+0001.00kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(f.count<WeightReceived>(), 1, kWait);
    QTest::qWait(200);
    QCOMPARE(f.count<WeightReceived>(), 1);
}

void TestWeightCubit::errorsReplaceTheStateAndCaptureKeepsTheLastReading()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    Fixture f;
    QSignalSpy connected(f.service.get(), &WeightStreamService::connectionStatusChanged);
    f.cubit->startListening(activeSettings(scale.portName()));
    QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty(), kWait);
    QVERIFY(scale.write("ST,GS,+0004.25kg\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(f.is<WeightReceived>(), kWait);

    scale.kill(); // the cable is pulled
    QTRY_VERIFY_WITH_TIMEOUT(f.is<WeightError>(), kWait);
    QVERIFY(std::get<WeightError>(f.cubit->state()).message.startsWith(QStringLiteral("Erreur de lecture: ")));
    const int published = f.states.size();
    const auto captured = f.cubit->captureWeight();
    QVERIFY(captured.has_value());
    QCOMPARE(captured->weight, std::optional<double>(4.25));
    QCOMPARE(f.states.size(), published);
    QVERIFY(f.is<WeightError>());
}

void TestWeightCubit::panelFollowsTheStates()
{
    REQUIRE_SERIAL();
    VirtualSerialPair scale;
    REQUIRE_PAIR(scale);
    Fixture f;
    int captures = 0;
    LiveWeightDisplay panel(f.cubit, QStringLiteral("1ere Pesee"), std::nullopt, true, [&] { ++captures; });
    auto *title = panel.findChild<QLabel *>(QStringLiteral("weightTitleLabel"));
    auto *notConnected = panel.findChild<QWidget *>(QStringLiteral("scaleNotConnectedRow"));
    auto *capture = panel.findChild<QPushButton *>(QStringLiteral("captureWeightButton"));
    QVERIFY(title && notConnected && capture);
    QCOMPARE(title->text(), QStringLiteral("1ere Pesee"));
    QCOMPARE(capture->text(), QStringLiteral("Capturer le poids"));
    QCOMPARE(panel.weightText(), QStringLiteral("---"));
    QVERIFY(!notConnected->isHidden());

    QSignalSpy connected(f.service.get(), &WeightStreamService::connectionStatusChanged);
    f.cubit->startListening(activeSettings(scale.portName()));
    QCOMPARE(panel.weightText(), QStringLiteral("..."));
    QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty(), kWait);

    QVERIFY(scale.write("ST,GS,kg\r\n")); // a reading without weight
    QTRY_VERIFY_WITH_TIMEOUT(f.is<WeightReceived>(), kWait);
    QCOMPARE(panel.weightText(), QStringLiteral("---"));
    QVERIFY(notConnected->isHidden());

    QVERIFY(scale.write("ST,GS,+0012.5kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(panel.weightText(), QStringLiteral("12.500"), kWait);
    QTest::mouseClick(capture, Qt::LeftButton);
    QCOMPARE(captures, 1);

    f.service->stop();
    QCOMPARE(panel.weightText(), QStringLiteral("---"));
    QVERIFY(!notConnected->isHidden());
}

void TestWeightCubit::panelPrefersTheCapturedWeight()
{
    Fixture f;
    LiveWeightDisplay withoutButton(f.cubit, QStringLiteral("2eme Pesee"), 1520.0, true, {});
    QVERIFY(withoutButton.findChild<QPushButton *>(QStringLiteral("captureWeightButton")) == nullptr);
    QCOMPARE(withoutButton.weightText(), QStringLiteral("1520.000"));
    QVERIFY(withoutButton.findChild<QWidget *>(QStringLiteral("scaleNotConnectedRow"))->isHidden());
    f.cubit->startListening(activeSettings(QString())); // Connecting, then an error
    QCOMPARE(withoutButton.weightText(), QStringLiteral("1520.000"));
    withoutButton.setCapturedWeight(std::nullopt);
    QCOMPARE(withoutButton.weightText(), QStringLiteral("---"));
    QVERIFY(!withoutButton.findChild<QWidget *>(QStringLiteral("scaleNotConnectedRow"))->isHidden());

    LiveWeightDisplay hidden(f.cubit, QStringLiteral("1ere Pesee"), std::nullopt, false, [] {});
    QVERIFY(hidden.findChild<QPushButton *>(QStringLiteral("captureWeightButton")) == nullptr);
}

void TestWeightCubit::startRoutineDoesNothingWithoutActiveSettings_data()
{
    QTest::addColumn<bool>("store");
    QTest::addColumn<bool>("active");
    QTest::newRow("nothing stored") << false << false;
    QTest::newRow("acquisition switched off") << true << false;
}

void TestWeightCubit::startRoutineDoesNothingWithoutActiveSettings()
{
    QFETCH(bool, store);
    QFETCH(bool, active);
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
    ScaleListeningStarter starter(
        std::make_shared<GetSerialPortSettingsUseCase>(repository),
        [&] {
            companyRead = true;
            return std::optional<QString>();
        },
        f.cubit, f.display);
    QSignalSpy finished(&starter, &ScaleListeningStarter::finished);
    starter.startScaleListening();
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
    QVERIFY(f.count<WeightConnecting>() == 1);
    QVERIFY(!f.cubit->forwardsToClientDisplay());
    QVERIFY(!companyRead);
    QVERIFY(!f.display->hasWindow());
    QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty(), kWait);
    QVERIFY(scale.write("ST,GS,+0002.00kg\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(f.is<WeightReceived>(), kWait);

    // A second sign-in starts again; each reading still arrives once.
    starter.startScaleListening();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(connected.last().first().toBool(), kWait);
    const int before = f.count<WeightReceived>();
    QVERIFY(scale.write("ST,GS,+0003.00kg\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(f.count<WeightReceived>(), before + 1, kWait);
    QTest::qWait(200);
    QCOMPARE(f.count<WeightReceived>(), before + 1);
}

TARVOLA_SERIAL_TEST_MAIN(TestWeightCubit)
#include "tst_weight_cubit.moc"
