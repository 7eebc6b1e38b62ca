// A station without a keyring whose head office needs a password: the
// whole program against a private PostgreSQL whose station role has one,
// signed in through the real controls. The network password is asked on
// the sign-in screen, reaches the sender only after a successful local
// sign-in, lasts the session, and is written to no file and no diagnostic
// line; a wrong one never stops the station.
#include "sync_fixture.h"

#include "app/app_windows.h"
#include "app/init_dependencies.h"
#include "core/common/app_menu_state/app_menu_item.h"
#include "core/common/screens/main_screen.h"
#include "core/common/widgets/app_text_input.h"
#include "core/dependencies/service_locator.h"
#include "core/platform/preferences_store.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/parametrages/presentation/screens/parametrages_screen.h"
#include "features/sync/presentation/screens/network_settings_tab.h"
#include "features/sync/presentation/state/sync_service.h"
#include "support/screen_geometry.h"
#include "support/seed_weighings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QTabBar>
#include <QTabWidget>

using namespace tarvola;
using namespace tarvola::testing;

namespace {

const QString kAdmin = QStringLiteral("admin");
const QString kLocalPassword = QStringLiteral("motdepasse1");
const QString kNetworkPassword = QStringLiteral("Reseau-Nord-7431");
const QString kWrongPassword = QStringLiteral("Faux-Nord-2290");

// Every diagnostic line of the process, also passed on to the usual output.
QMutex gLinesMutex;
QStringList gLines;
QtMessageHandler gPrevious = nullptr;
void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&gLinesMutex);
        gLines << message;
    }
    if (gPrevious) {
        gPrevious(type, context, message);
    }
}

} // namespace

class NetworkSignInTest : public QObject {
    Q_OBJECT

    TemporaryHome m_home;
    std::unique_ptr<PrivatePostgres> m_server;
    std::unique_ptr<QWidget> m_window;
    MainScreen *m_main = nullptr;
    QStringList m_geometryFaults;

    QString centralCount() const
    {
        return m_server
            ->psql(QStringLiteral("central"),
                   QStringLiteral("SELECT count(*) FROM weighings WHERE station_code = 'NORD'"))
            .trimmed();
    }

    QLineEdit *networkField() const
    {
        return m_window->findChild<QLineEdit *>(QStringLiteral("networkPasswordSignInEdit"));
    }

    QLabel *statusLabel() const { return m_window->findChild<QLabel *>(QStringLiteral("syncStatusLabel")); }

    // The sign-in screen at both display sizes: every control in a place of
    // its own; a picture of each when TARVOLA_SCREENSHOT_DIR is set.
    void lookAtTheSignInScreen(const QString &tag)
    {
        for (const QSize size : {QSize(1024, 600), QSize(1920, 1080)}) {
            m_window->resize(size);
            QTest::qWait(150);
            const QString where = QStringLiteral("%1 %2x%3").arg(tag).arg(size.width()).arg(size.height());
            m_geometryFaults << geometryFaults(m_window.get(), where);
            if (!qEnvironmentVariableIsEmpty("TARVOLA_SCREENSHOT_DIR")) {
                m_window->grab().save(QStringLiteral("%1/sign-in-%2-%3x%4.png")
                                          .arg(qEnvironmentVariable("TARVOLA_SCREENSHOT_DIR"), tag)
                                          .arg(size.width())
                                          .arg(size.height()));
            }
        }
        m_window->resize(1024, 600);
        QTest::qWait(100);
    }

    // Clicks a field where it is shown and types into it, as a person does.
    static void typeInto(QLineEdit *edit, const QString &text)
    {
        QVERIFY(edit);
        QTRY_VERIFY(!shownCentre(edit).isNull());
        const QString problem = clickWhereShown(edit);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QTest::keyClicks(edit, text);
    }

    void typeLocalAccount()
    {
        typeInto(m_window->findChild<QLineEdit *>(QStringLiteral("usernameEdit")), kAdmin);
        typeInto(m_window->findChild<QLineEdit *>(QStringLiteral("passwordEdit")), kLocalPassword);
    }

    void waitForTheWorkingLayout()
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_main->currentView()->objectName(), QStringLiteral("workingLayout"), 20000);
    }

    void signOut()
    {
        sl.get<AuthCubit>()->logout();
        QTRY_COMPARE_WITH_TIMEOUT(m_main->currentView()->objectName(), QStringLiteral("loginScreen"), 20000);
    }

private slots:
    void initTestCase()
    {
        gPrevious = qInstallMessageHandler(record);
        m_server = std::make_unique<PrivatePostgres>();
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->failure()));
        m_server->createDatabase(QStringLiteral("central"));
        const QString dsn = m_server->superuserDsn(QStringLiteral("central"));
        QCOMPARE(runCentral({QStringLiteral("--dsn"), dsn, QStringLiteral("init")}).exitCode, 0);
        QCOMPARE(runCentral({QStringLiteral("--dsn"), dsn, QStringLiteral("add-station"), QStringLiteral("NORD"),
                             QStringLiteral("--password-stdin")},
                            kNetworkPassword.toUtf8() + "\n")
                     .output,
                 QStringLiteral("tarvola_st_nord"));
        // Over TCP the server asks every station role for its password.
        QVERIFY(sync::writeNetworkSettings(
            {QStringLiteral("host=127.0.0.1 port=%1 dbname=central user=tarvola_st_nord").arg(m_server->port()),
             QStringLiteral("NORD")}));

        // No keyring: the test environment has no session bus.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        initDependancies();
        auto auth = sl.get<AuthCubit>();
        auth->createFirstAdmin(kAdmin, kLocalPassword);
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<AuthAuthenticated>(auth->state()), 20000);
        const qint64 adminId = auth->signedInUser()->id.value_or(0);
        auth->logout();
        const QDateTime morning(QDate::currentDate(), QTime(8, 0));
        for (int i = 1; i <= 3; ++i) {
            seedWeighing(*sl.get<AppDatabase>(), {.code = QStringLiteral("N-%1").arg(i),
                                                  .userId = adminId,
                                                  .firstAt = morning.addSecs(-600 * i),
                                                  .secondAt = morning.addSecs(-300 * i),
                                                  .netWeight = 1000.0 * i});
        }

        applyApplicationLook();
        m_window = createMainApp();
        m_window->resize(1024, 600);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_main = m_window->findChild<MainScreen *>();
        QVERIFY(m_main);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        sl.reset();
        qInstallMessageHandler(gPrevious);
    }

    void aWrongNetworkPasswordLeavesTheStationWorking()
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_main->currentView()->objectName(), QStringLiteral("loginScreen"), 20000);
        // Nothing in the keyring: the screen asks, labelled and hidden.
        QTRY_VERIFY_WITH_TIMEOUT(networkField() && networkField()->isVisible(), 20000);
        QCOMPARE(networkField()->echoMode(), QLineEdit::Password);
        QCOMPARE(networkField()->accessibleName(), QStringLiteral("Mot de passe réseau (facultatif)"));
        lookAtTheSignInScreen(QStringLiteral("with-network-password"));

        typeLocalAccount();
        typeInto(networkField(), kWrongPassword);
        QVERIFY(clickWhereShown(m_window->findChild<QAbstractButton *>(QStringLiteral("loginButton"))).isEmpty());
        waitForTheWorkingLayout();

        // The local sign-in went through; the top bar says the server refused,
        // without any dialog.
        QTRY_COMPARE_WITH_TIMEOUT(statusLabel()->text(), QStringLiteral("Mot de passe réseau refusé"), 20000);
        QCOMPARE(statusLabel()->accessibleName(), statusLabel()->text());
        QVERIFY2(statusLabel()->toolTip().contains(QStringLiteral("onglet « Réseau »")),
                 qPrintable(statusLabel()->toolTip()));
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(centralCount(), QStringLiteral("0"));
        if (!qEnvironmentVariableIsEmpty("TARVOLA_SCREENSHOT_DIR")) {
            m_window->grab().save(qEnvironmentVariable("TARVOLA_SCREENSHOT_DIR") +
                                  QStringLiteral("/top-bar-password-refused.png"));
        }
    }

    void theRightPasswordTypedAtSignInReachesTheSender()
    {
        signOut();
        // The refused password is asked again, and the screen says why.
        QTRY_VERIFY_WITH_TIMEOUT(networkField() && networkField()->isVisible(), 20000);
        auto *input = m_window->findChild<AppTextInput *>(QStringLiteral("networkPasswordInput"));
        QVERIFY(input);
        QCOMPARE(input->errorText(), QStringLiteral("Le serveur du siège a refusé le dernier mot de passe réseau."));
        lookAtTheSignInScreen(QStringLiteral("refused-network-password"));

        // By the keyboard: Tab from the password goes to the network field,
        // Enter there signs in.
        typeLocalAccount();
        QTest::keyClick(m_window->findChild<QLineEdit *>(QStringLiteral("passwordEdit")), Qt::Key_Tab);
        QCOMPARE(m_window->focusWidget(), networkField());
        QTest::keyClicks(networkField(), kNetworkPassword);
        QTest::keyClick(networkField(), Qt::Key_Return);
        waitForTheWorkingLayout();

        QTRY_VERIFY_WITH_TIMEOUT(statusLabel()->text().startsWith(QStringLiteral("Synchronisé à")), 30000);
        QCOMPARE(centralCount(), QStringLiteral("3"));
    }

    void theSenderConnectedNobodyIsAskedAgain()
    {
        signOut();
        QTest::qWait(300); // the field would show at once
        QVERIFY(!networkField()->isVisible());
        lookAtTheSignInScreen(QStringLiteral("without-network-password"));
        typeLocalAccount();
        QTest::keyClick(m_window->findChild<QLineEdit *>(QStringLiteral("passwordEdit")), Qt::Key_Return);
        waitForTheWorkingLayout();
    }

    void anAdministratorChangesItInTheNetworkTab()
    {
        auto *settingsEntry =
            m_window->findChild<QAbstractButton *>(QStringLiteral("menuEntry%1").arg(AppMenuIndex::Settings));
        QVERIFY(settingsEntry);
        QVERIFY(clickWhereShown(settingsEntry).isEmpty());
        ParametragesScreen *settings = nullptr;
        QTRY_VERIFY((settings = m_window->findChild<ParametragesScreen *>()));
        for (int tab = 0; tab < settings->tabBar()->count(); ++tab) {
            if (settings->tabBar()->tabText(tab) == QStringLiteral("Réseau")) {
                settings->tabBar()->setCurrentIndex(tab);
            }
        }
        auto *tab = m_window->findChild<sync::NetworkSettingsTab *>();
        QVERIFY(tab);
        QTRY_VERIFY(tab->isVisible());
        // A wrong one first: the sender is refused, the station goes on.
        typeInto(tab->findChild<QLineEdit *>(QStringLiteral("networkPasswordEdit")), kWrongPassword);
        QVERIFY(clickWhereShown(tab->findChild<QAbstractButton *>(QStringLiteral("networkSaveButton"))).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(statusLabel()->text(), QStringLiteral("Mot de passe réseau refusé"), 20000);
        // Then the right one, kept by the store, which the sender now uses.
        typeInto(tab->findChild<QLineEdit *>(QStringLiteral("networkPasswordEdit")), kNetworkPassword);
        QVERIFY(clickWhereShown(tab->findChild<QAbstractButton *>(QStringLiteral("networkSaveButton"))).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(statusLabel()->text().startsWith(QStringLiteral("Synchronisé à")), 30000);
        QCOMPARE(sl.get<PreferencesStore>()->getString(QLatin1String(sync::kNetworkPasswordKey)),
                 std::optional<QString>(kNetworkPassword));

        signOut();
        QTest::qWait(300);
        QVERIFY(!networkField()->isVisible());
    }

    void thePasswordsAreWrittenNowhere()
    {
        QVERIFY2(m_geometryFaults.isEmpty(), qPrintable(m_geometryFaults.join(QLatin1Char('\n'))));
        // Everything the program wrote under HOME: settings, the database and
        // its journal, logs.
        sl.get<sync::SyncService>()->stop();
        int files = 0;
        QDirIterator walk(m_home.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            QFile file(walk.next());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            const QByteArray bytes = file.readAll();
            ++files;
            for (const QString &secret : {kNetworkPassword, kWrongPassword}) {
                QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(file.fileName()));
                const QByteArray wide(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2);
                QVERIFY2(!bytes.contains(wide), qPrintable(file.fileName()));
            }
        }
        QVERIFY(files >= 2); // at least the settings file and the database

        QMutexLocker lock(&gLinesMutex);
        // The refusals were written down, without the passwords.
        QVERIFY(gLines.filter(QStringLiteral("authentication failed")).size() >= 1);
        for (const QString &secret : {kNetworkPassword, kWrongPassword}) {
            QVERIFY2(gLines.filter(secret).isEmpty(), qPrintable(gLines.filter(secret).join(QLatin1Char('\n'))));
        }
    }
};

QTEST_MAIN(NetworkSignInTest)
#include "tst_network_sign_in.moc"
