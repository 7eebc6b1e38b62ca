// The head office's window as its staff use it, against a real PostgreSQL
// that two stations pushed to: the sign-in with the head office's
// PostgreSQL account (a wrong password refused in French), a menu with only
// what the head office does, the home screen and the statistics over every
// station or one chosen, the list with its station column, the sign-out.
#include "../sync/sync_fixture.h"

#include "app/app_windows.h"
#include "app/init_dependencies.h"
#include "core/common/app_menu_state/app_menu_item.h"
#include "core/common/screens/main_screen.h"
#include "core/common/widgets/app_notice.h"
#include "core/dependencies/service_locator.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/head_office/data/central_session.h"
#include "features/statistics/presentation/screens/statistics_screen.h"
#include "features/statistics/presentation/widgets/weighings_list_model.h"
#include "features/sync/data/network_settings.h"
#include "support/sign_in.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>

using namespace tarvola;
using namespace tarvola::testing;

// Runs the head office's window against a private PostgreSQL server. Two station fixtures push
// their weighings to that server in initTestCase, which then writes the head-office settings file,
// registers a fixed clock and builds the window. The slots share that window and run in the order
// declared: the first leaves a refused sign-in on the login screen, and the second signs in
// properly, works through "Accueil", "Statistiques" and the list, and then signs out.
class HeadOfficeScreensTest : public QObject {
    Q_OBJECT

    TemporaryHome m_home;
    // Started in initTestCase; both stations push to it and the head office reads from it, so each
    // test slot sees the same rows.
    std::unique_ptr<PrivatePostgres> m_server;
    // Reset before the service locator in cleanupTestCase, so the widgets are destroyed while the
    // services they were built from still exist.
    std::unique_ptr<QWidget> m_window;
    QString m_database = QStringLiteral("coop");

    // A missing label yields "<absent name>" instead of a null dereference, so a failing
    // comparison names the label that was not found.
    QString text(const QString &name) const
    {
        auto *label = m_window->findChild<QLabel *>(name);
        return label ? label->text() : QStringLiteral("<absent %1>").arg(name);
    }
    // Picks `station` in the visible screen's "Station" drop-down, as the
    // keyboard does.
    void pick(const QString &station)
    {
        QComboBox *combo = nullptr;
        // Waits until the picker exists and holds three entries: "Toutes les stations", "NORD" and
        // "SUD", the choices this test makes.
        QTRY_VERIFY((combo = m_window->findChild<QComboBox *>(QStringLiteral("stationPicker"))) && combo->count() == 3);
        const int index = combo->findText(station);
        QVERIFY(index >= 0);
        combo->setFocus();
        // Steps one entry at a time with the arrow keys, as a user would; for example, going from
        // index 0 to index 2 takes two Key_Down presses.
        while (combo->currentIndex() != index) {
            QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        }
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<PrivatePostgres>();
        if (!m_server->isRunning()) {
            QFAIL(qPrintable(m_server->failure()));
        }
        // The head office's password set here is the one the successful sign-in uses later.
        prepareCoopDatabase(*m_server, m_database, "motdepasse-siege");
        // The same morning at both stations (the stations' clock and the
        // head office's: Friday 15 March 2024, 10:00).
        for (const auto &[code, weights] : {std::pair{QStringLiteral("NORD"), QList<double>{1500, 500, 800}},
                                            std::pair{QStringLiteral("SUD"), QList<double>{2000, 500}}}) {
            const QString directory = m_home.path() + QStringLiteral("/station-") + code;
            QDir().mkpath(directory);
            // Each station connects with its own role, "tarvola_st_" plus the lowercased code, for
            // example tarvola_st_nord.
            Station station(directory, code,
                            m_server->socketDsn(m_database, QStringLiteral("tarvola_st_") + code.toLower()));
            // The first weight is completed with the second and the third is left pending. NORD's
            // net is 1500 - 500 = 1000 with 800 pending, and SUD's is 2000 - 500 = 1500, which
            // gives the 2500.0 kg, 1500.0 kg and pending counts asserted later.
            const qint64 completed = station.weigh(weights.at(0));
            QVERIFY(station.complete(completed, weights.at(1)));
            if (weights.size() > 2) {
                station.weigh(weights.at(2));
            }
            // Without a push that sends at least one weighing, the head office would have nothing
            // to show and every later figure would be zero.
            QVERIFY(station.engine.runOnce().pushedWeighings > 0);
        }

        // The head office's computer: its settings file, no station code.
        QSettings settings(sync::networkSettingsFilePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("network/mode"), QStringLiteral("head-office"));
        // The DSN carries no user or password; those come from the sign-in screen.
        settings.setValue(QStringLiteral("network/dsn"),
                          QStringLiteral("host=127.0.0.1 port=%1 dbname=%2").arg(m_server->port()).arg(m_database));
        // Flushes to disk before readHeadOfficeSettings reads the same file.
        settings.sync();
        const auto headOffice = head_office::readHeadOfficeSettings();
        QVERIFY(headOffice.isHeadOffice);

        initDependancies();
        // Registered after initDependancies and before the head-office dependencies and the window
        // are created, so "today" is the fixed morning the stations weighed on.
        auto clock = std::make_shared<FakeClock>();
        sl.registerLazySingleton<Clock>([clock] { return clock; });
        initHeadOfficeDependencies(headOffice);
        m_window = createHeadOfficeApp();
        m_window->resize(1280, 800);
        m_window->show();
    }

    void cleanupTestCase()
    {
        m_window.reset();
        sl.reset();
    }

    void aWrongPasswordIsRefusedInFrench()
    {
        auto *main = m_window->findChild<MainScreen *>();
        // Building the head-office dependencies can take a while, hence the 20-second wait for the
        // login screen.
        QTRY_COMPARE_WITH_TIMEOUT(main->currentView()->objectName(), QStringLiteral("loginScreen"), 20000);
        // The card says where one signs in.
        QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("loginSubtitle"))->text(),
                 QStringLiteral("Siège : toutes les stations"));
        auto *user = m_window->findChild<QLineEdit *>(QStringLiteral("usernameEdit"));
        auto *secret = m_window->findChild<QLineEdit *>(QStringLiteral("passwordEdit"));
        QTest::keyClicks(user, QStringLiteral("siege"));
        QTest::keyClicks(secret, QStringLiteral("faux"));
        QTest::keyClick(secret, Qt::Key_Return);
        // The refusal is asserted through the notice's French wording; the window must also stay
        // on the login screen with no central session open.
        QTRY_VERIFY_WITH_TIMEOUT(AppNotice::of(main) &&
                                     AppNotice::of(main)->text().contains(QStringLiteral("mot de passe incorrect")),
                                 20000);
        QCOMPARE(main->currentView()->objectName(), QStringLiteral("loginScreen"));
        QVERIFY(!sl.get<head_office::CentralSession>()->isSignedIn());
    }

    void theHeadOfficeSeesEveryStationOrOne()
    {
        signInThroughLoginScreen(m_window.get(), QStringLiteral("siege"), QStringLiteral("motdepasse-siege"));
        QCOMPARE(text(QStringLiteral("currentRoleLabel")), QStringLiteral("Siège"));
        // Only what the head office does.
        QStringList entries;
        // Only visible "menuEntry" buttons count, so entries that exist but are hidden do not fail
        // the comparison.
        for (auto *button : m_window->findChildren<QPushButton *>()) {
            if (button->objectName().startsWith(QStringLiteral("menuEntry")) && button->isVisible()) {
                entries << button->text();
            }
        }
        QCOMPARE(entries, (QStringList{"Accueil", "Statistiques"}));
        // Passes whether the quick "new weighing" button was never built or is only hidden.
        QVERIFY(!m_window->findChild<QWidget *>(QStringLiteral("quickNewWeighingButton")) ||
                !m_window->findChild<QWidget *>(QStringLiteral("quickNewWeighingButton"))->isVisible());

        // "Accueil": today's deliveries of both stations, then of one.
        QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("todayCount")), QStringLiteral("2"), 20000);
        QCOMPARE(text(QStringLiteral("todayCountSubtitle")), QStringLiteral("2500.0 kg"));
        QCOMPARE(text(QStringLiteral("pendingCount")), QStringLiteral("1"));
        // Every station numbers its weighings alike: the code says whose.
        QVERIFY2(text(QStringLiteral("pendingCode")).startsWith(QStringLiteral("NORD · 20240315-")),
                 qPrintable(text(QStringLiteral("pendingCode"))));
        pick(QStringLiteral("SUD"));
        // SUD alone: its single 1500 kg net weight, and nothing pending.
        QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("todayCountSubtitle")), QStringLiteral("1500.0 kg"), 20000);
        QCOMPARE(text(QStringLiteral("pendingCount")), QStringLiteral("0"));

        // "Statistiques" keeps the station chosen.
        m_window->findChild<QPushButton *>(QStringLiteral("menuEntry%1").arg(AppMenuIndex::Statistics))->click();
        QTRY_VERIFY(m_window->findChild<StatisticsScreen *>());
        // The statistics screen starts on SUD, chosen on "Accueil", so only SUD's one completed
        // weighing is counted.
        QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("completedCount")), QStringLiteral("1"), 20000);
        QCOMPARE(m_window->findChild<QComboBox *>(QStringLiteral("stationPicker"))->currentText(),
                 QStringLiteral("SUD"));
        pick(QStringLiteral("Toutes les stations"));
        QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("completedCount")), QStringLiteral("2"), 20000);
        QCOMPARE(text(QStringLiteral("pendingCount")), QStringLiteral("1"));

        // The list: every station's rows, each with its station.
        auto *screen = m_window->findChild<StatisticsScreen *>();
        // Tab 1 holds the weighings list.
        screen->tabs()->setCurrentIndex(1);
        QAbstractItemView *view = nullptr;
        // Three rows: NORD's completed and pending weighings and SUD's completed one.
        QTRY_VERIFY_WITH_TIMEOUT((view = screen->findChild<QAbstractItemView *>(QStringLiteral("weighingsView"))) &&
                                     view->model()->rowCount() == 3,
                                 20000);
        QStringList stations;
        for (int row = 0; row < 3; ++row) {
            // The station is read from the accessible text of column 0, the part before the first
            // ", ".
            const QString spoken = view->model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
            stations << spoken.section(QStringLiteral(", "), 0, 0);
        }
        // Sorted because only the set of stations is checked, not the row order.
        stations.sort();
        QCOMPARE(stations, (QStringList{"Station NORD", "Station NORD", "Station SUD"}));
        pick(QStringLiteral("NORD"));
        QTRY_COMPARE_WITH_TIMEOUT(view->model()->rowCount(), 2, 20000);
        // Picking NORD leaves its 2 rows, while the total still counts all 3.
        QCOMPARE(text(QStringLiteral("resultTotal")), QStringLiteral("sur 3 au total"));
        // The station is the screen's choice, not a filter "Effacer" clears.
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("clearFiltersButton"))->isVisible());

        // Déconnexion: the sign-in screen again, the password forgotten.
        sl.get<AuthCubit>()->logout();
        auto *main = m_window->findChild<MainScreen *>();
        QTRY_COMPARE_WITH_TIMEOUT(main->currentView()->objectName(), QStringLiteral("loginScreen"), 20000);
        QTRY_VERIFY(!sl.get<head_office::CentralSession>()->isSignedIn());
    }
};

QTEST_MAIN(HeadOfficeScreensTest)
#include "tst_head_office_screens.moc"
