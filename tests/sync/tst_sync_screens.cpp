// The station's screens for the head office: the "Réseau" tab driven with
// the keyboard and the mouse against a private PostgreSQL, and the top
// bar's status line.
#include "sync_fixture.h"

#include "core/common/screens/top_right_side_content.h"
#include "core/platform/preferences_store.h"
#include "features/sync/presentation/screens/network_settings_tab.h"
#include "features/sync/presentation/state/sync_service.h"
#include "features/sync/presentation/widgets/sync_status_label.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tarvola;
using namespace tarvola::testing;

// Both tests share one private PostgreSQL and one temporary home; the first writes the setting
// file and must empty it at its end, or the second would find a configured station.
class SyncScreensTest : public QObject {
    Q_OBJECT

    TemporaryHome m_home;
    std::unique_ptr<PrivatePostgres> m_server;

private slots:
    // The central database is initialised once and given station NORD, for which add-station
    // prints the role name tarvola_st_nord.
    void initTestCase()
    {
        m_server = std::make_unique<PrivatePostgres>();
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->failure()));
        m_server->createDatabase(QStringLiteral("central"));
        const QString dsn = m_server->superuserDsn(QStringLiteral("central"));
        QCOMPARE(runCentral({QStringLiteral("--dsn"), dsn, QStringLiteral("init")}).exitCode, 0);
        QCOMPARE(
            runCentral({QStringLiteral("--dsn"), dsn, QStringLiteral("add-station"), QStringLiteral("NORD")}).output,
            QStringLiteral("tarvola_st_nord"));
    }

    void theNetworkTabTestsSavesAndStartsTheSender()
    {
        // The station's local database lives in its own subdirectory of the temporary home.
        TestDatabase local(m_home.path() + QStringLiteral("/station"));
        auto preferences = std::make_shared<SessionPreferencesStore>();
        sync::SyncService service(local.database, preferences, local.clock);
        // The tab gets the service so that saving can start the sender with the new setting.
        sync::NetworkSettingsTab tab(local.database, preferences, &service);
        tab.resize(1024, 600);
        tab.show();
        const auto edit = [&tab](const char *name) { return tab.findChild<QLineEdit *>(QLatin1String(name)); };
        // The server's socket directory as host gives a local-socket connection, which needs no CA
        // file.
        QTest::keyClicks(edit("networkHostEdit"), m_server->socketDir());
        QTest::keyClicks(edit("networkPortEdit"), QString::number(m_server->port()));
        QTest::keyClicks(edit("networkDatabaseEdit"), QStringLiteral("central"));
        // SUD does not match the role tarvola_st_nord, so the first test must fail and name the
        // code the server knows.
        QTest::keyClicks(edit("networkStationEdit"), QStringLiteral("SUD"));
        QTest::keyClicks(edit("networkUserEdit"), QStringLiteral("tarvola_st_nord"));
        QTest::keyClicks(edit("networkPasswordEdit"), QStringLiteral("secret-du-poste"));
        auto *result = tab.findChild<QLabel *>(QStringLiteral("networkResultLabel"));

        // The wrong station code for this account: said plainly.
        QTest::mouseClick(tab.findChild<QPushButton *>(QStringLiteral("networkTestButton")), Qt::LeftButton);
        // The connection test answers later, so the label is polled for up to 15 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(result->text().contains(QStringLiteral("« NORD »")), 15000);
        edit("networkStationEdit")->clear();
        QTest::keyClicks(edit("networkStationEdit"), QStringLiteral("NORD"));
        QTest::mouseClick(tab.findChild<QPushButton *>(QStringLiteral("networkTestButton")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(result->text(),
                                  QStringLiteral("Connexion réussie : le serveur reconnaît cette station."), 15000);
        QCOMPARE(result->accessibleName(), result->text());
        // A picture is always saved under the temporary home; another goes to
        // TARVOLA_SCREENSHOT_DIR when it is set.
        tab.grab().save(m_home.path() + QStringLiteral("/network-tab.png"));
        if (!qEnvironmentVariableIsEmpty("TARVOLA_SCREENSHOT_DIR")) {
            tab.grab().save(qEnvironmentVariable("TARVOLA_SCREENSHOT_DIR") + QStringLiteral("/network-tab.png"));
        }

        QTest::mouseClick(tab.findChild<QPushButton *>(QStringLiteral("networkSaveButton")), Qt::LeftButton);
        // After saving, the file holds the station code and a dsn naming the role, while the
        // password is kept only in the preferences store under kNetworkPasswordKey.
        QTRY_VERIFY(result->text().startsWith(QStringLiteral("Réglages enregistrés")));
        QCOMPARE(sync::readNetworkSettings().stationCode, QStringLiteral("NORD"));
        QVERIFY(sync::readNetworkSettings().dsn.contains(QStringLiteral("tarvola_st_nord")));
        // The password went to the store, never to the file.
        QCOMPARE(preferences->getString(QLatin1String(sync::kNetworkPasswordKey)),
                 std::optional<QString>(QStringLiteral("secret-du-poste")));
        QFile file(sync::networkSettingsFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The whole file is searched for "secret", the start of the password typed above.
        QVERIFY(!file.readAll().contains("secret"));
        // The password field is emptied once saved.
        QVERIFY(edit("networkPasswordEdit")->text().isEmpty());

        // The sender started with the saved setting; the top bar says so.
        TopRightSideContent bar({});
        bar.resize(1024, 60);
        auto *label = new sync::SyncStatusLabel(&service);
        bar.addStatusWidget(label);
        bar.show();
        // Only the start is compared because the time after it varies.
        QTRY_VERIFY_WITH_TIMEOUT(label->text().startsWith(QStringLiteral("Synchronisé à")), 15000);
        QVERIFY(label->isVisible());
        QCOMPARE(label->accessibleName(), label->text());
        QVERIFY(label->toolTip().contains(QStringLiteral("au siège")));
        if (!qEnvironmentVariableIsEmpty("TARVOLA_SCREENSHOT_DIR")) {
            bar.grab().save(qEnvironmentVariable("TARVOLA_SCREENSHOT_DIR") + QStringLiteral("/top-bar.png"));
        }
        // Stops the sender, then writes an empty setting so the next test starts with no network
        // section.
        service.stop();
        QVERIFY(sync::writeNetworkSettings({}));
    }

    void aStationWithoutTheSettingShowsNothing()
    {
        TestDatabase local(m_home.path() + QStringLiteral("/alone"));
        // No preferences store and no setting file, so the started service stays unconfigured.
        sync::SyncService service(local.database, nullptr, local.clock);
        service.start();
        TopRightSideContent bar({});
        auto *label = new sync::SyncStatusLabel(&service);
        bar.addStatusWidget(label);
        bar.show();
        // A short wait lets the label react; an unconfigured status has empty text and the label
        // stays hidden.
        QTest::qWait(100);
        QVERIFY(!label->isVisible());
        QVERIFY(!service.status().configured);
    }
};

QTEST_MAIN(SyncScreensTest)
#include "tst_sync_screens.moc"
