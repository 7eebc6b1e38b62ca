#include "app/app_windows.h"
#include "app/init_dependencies.h"
#include "core/common/app_menu_state/app_menu_item.h"
#include "core/common/screens/main_screen.h"
#include "core/dependencies/service_locator.h"
#include "features/about/presentation/screens/about_screen.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/authentication/presentation/widgets/operators_tab.h"
#include "features/clients/presentation/screens/clients_screen.h"
#include "features/home/presentation/screens/home_screen.h"
#include "features/parametrages/presentation/screens/parametrages_screen.h"
#include "features/pesee/presentation/screens/pesee_screen.h"
#include "features/serial_port_settings/presentation/widgets/serial_port_config.h"
#include "features/statistics/presentation/screens/statistics_screen.h"
#include "features/statistics/presentation/widgets/dashboard_tab.h"
#include "support/screen_geometry.h"
#include "support/test_environment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

using namespace tarvola;

// The application's own composition root: the main window from the real
// registrations, first run to the working layout, and the content of each
// menu entry.
class MainWindowTest : public QObject {
    Q_OBJECT

    testing::TemporaryHome m_home;

private slots:
    void initTestCase() { initDependancies(); }
    void cleanupTestCase() { sl.reset(); }

    void firstRunReachesTheWorkingLayout()
    {
        auto window = createMainApp();
        window->show();
        auto *main = window->findChild<MainScreen *>();
        QVERIFY(main);
        QTRY_COMPARE_WITH_TIMEOUT(main->currentView()->objectName(), QStringLiteral("setupScreen"), 10000);
        sl.get<AuthCubit>()->createFirstAdmin(QStringLiteral("admin"), QStringLiteral("motdepasse1"));
        QTRY_COMPARE_WITH_TIMEOUT(main->currentView()->objectName(), QStringLiteral("workingLayout"), 20000);
    }

    // Signing in as a person does it, on the displays of a station: each
    // field and the button are clicked where they are shown (through the
    // window, so a control of 0 px or one hidden behind another cannot be
    // reached), the click gives the field the keyboard, and the button signs
    // in.
    void signsInByClickingTheShownControls_data()
    {
        QTest::addColumn<QSize>("display");
        QTest::newRow("1024x600") << QSize(1024, 600);
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }

    void signsInByClickingTheShownControls()
    {
        QFETCH(QSize, display);
        auto auth = sl.get<AuthCubit>();
        auth->logout();
        auto window = createMainApp();
        window->resize(display);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto *main = window->findChild<MainScreen *>();
        QTRY_COMPARE_WITH_TIMEOUT(main->currentView()->objectName(), QStringLiteral("loginScreen"), 10000);
        for (const auto &[name, text] : {std::pair{QStringLiteral("usernameEdit"), QStringLiteral("admin")},
                                         std::pair{QStringLiteral("passwordEdit"), QStringLiteral("motdepasse1")}}) {
            auto *field = window->findChild<QLineEdit *>(name);
            QVERIFY(field);
            // The new screen lays itself out once shown; a person's eye is
            // slower than that, and a card without height never shows.
            QTRY_VERIFY(!testing::shownCentre(field).isNull());
            const QString problem = testing::clickWhereShown(field);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            QTRY_COMPARE(QApplication::focusWidget(), field);
            QTest::keyClicks(QApplication::focusWidget(), text);
            QCOMPARE(field->text(), text);
        }
        const QString problem = testing::clickWhereShown(window->findChild<QAbstractButton *>("loginButton"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QTRY_COMPARE_WITH_TIMEOUT(main->currentView()->objectName(), QStringLiteral("workingLayout"), 20000);
        QCOMPARE(auth->signedInUser()->username, QStringLiteral("admin"));
    }

    // On a screen smaller than the window's 1280x800 (the offscreen screen
    // is 800x600), it opens maximised: the window manager then fits it with
    // its title bar into the free part of the screen.
    void opensMaximisedOnASmallScreen()
    {
        const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
        QVERIFY(available.width() < 1280 || available.height() < 800);
        auto window = createMainApp();
        QVERIFY(window->windowState().testFlag(Qt::WindowMaximized));
        QVERIFY(window->width() <= available.width() && window->height() <= available.height());
    }

    void menuEntriesShowTheirScreens()
    {
        QWidget parent;
        std::unique_ptr<QWidget> home(createMenuContent(AppMenuIndex::Home, &parent));
        QVERIFY(qobject_cast<HomeScreen *>(home.get()));
        std::unique_ptr<QWidget> statistics(createMenuContent(AppMenuIndex::Statistics, &parent));
        QVERIFY(qobject_cast<StatisticsScreen *>(statistics.get()));
        // Both load at once; their reads end before the database goes.
        QTRY_COMPARE(static_cast<HomeScreen *>(home.get())->currentView()->objectName(), QStringLiteral("homeScroll"));
        QTRY_COMPARE(static_cast<StatisticsScreen *>(statistics.get())->dashboard()->currentView()->objectName(),
                     QStringLiteral("dashboardScroll"));
        std::unique_ptr<QWidget> weighing(createMenuContent(AppMenuIndex::Weighing, &parent));
        QVERIFY(qobject_cast<PeseeScreen *>(weighing.get()));
        std::unique_ptr<QWidget> clients(createMenuContent(AppMenuIndex::Clients, &parent));
        QVERIFY(qobject_cast<ClientsScreen *>(clients.get()));
        std::unique_ptr<QWidget> settings(createMenuContent(AppMenuIndex::Settings, &parent));
        QVERIFY(settings);
        QVERIFY(settings->findChild<SerialPortConfig *>());
        QVERIFY(settings->findChild<OperatorsTab *>());
        std::unique_ptr<QWidget> about(createMenuContent(AppMenuIndex::About, &parent));
        QVERIFY(qobject_cast<AboutScreen *>(about.get()));
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
