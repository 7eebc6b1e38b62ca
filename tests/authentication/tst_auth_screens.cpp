// The authentication gate, the login and setup screens, the role menu and
// the logout dialog, driven offscreen through the real widgets.

#include "app/app_windows.h"
#include "auth_fixture.h"
#include "core/common/app_menu_state/app_menu_cubit.h"
#include "core/common/screens/main_screen.h"
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/app_text_input.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <SQLiteCpp/Database.h>

using namespace tarvola;

namespace {
// Returns the current view's objectName, or an empty string while no view is set. The tests
// compare it with "loadingView", "setupScreen", "loginScreen" and "workingLayout".
QString viewName(MainScreen &screen)
{
    return screen.currentView() ? screen.currentView()->objectName() : QString();
}
} // namespace

// Each test gets a fresh AuthFixture in its own numbered directory (init), opens its own
// MainScreen, and cleanup destroys the screen, then the menu, then the fixture. The callback
// counters and the content log are reset in init, so each assertion on them covers one test only.
class ScreensTests : public QObject {
    Q_OBJECT

private:
    testing::TemporaryHome m_home;
    std::unique_ptr<testing::AuthFixture> m_env;
    std::unique_ptr<MainScreen> m_screen;
    std::shared_ptr<AppMenuCubit> m_menu;
    // Incremented before each test, so every test and every data row gets a new database directory
    // ("1", "2", …).
    int m_counter = 0;
    int m_signedInCalls = 0;
    int m_cleanupCalls = 0;
    // Menu indexes passed to the content factory, in call order; an index appears only if its
    // content was actually built.
    QList<int> m_builtContents;
    // Menu index at which the content factory throws; -1 matches no index, so nothing throws.
    int m_failingContent = -1;

    // The content factory returns nullptr for About, throws std::logic_error for m_failingContent,
    // and otherwise returns a QLabel named "contentN". The two trailing lambdas count signed-in
    // and cleanup callbacks. Making the screen the active window lets the hasFocus checks succeed.
    MainScreen &openMainScreen()
    {
        m_menu = std::make_shared<AppMenuCubit>();
        m_screen = std::make_unique<MainScreen>(
            m_env->auth, m_menu,
            [this](int index, QWidget *parent) -> QWidget * {
                m_builtContents << index;
                if (index == AppMenuIndex::About) {
                    return nullptr;
                }
                if (index == m_failingContent) {
                    throw std::logic_error("écran indisponible");
                }
                auto *content = new QLabel(QStringLiteral("contenu %1").arg(index), parent);
                content->setObjectName(QStringLiteral("content%1").arg(index));
                return content;
            },
            [this] { ++m_signedInCalls; }, [this] { ++m_cleanupCalls; });
        m_screen->resize(1200, 800);
        m_screen->show();
        QApplication::setActiveWindow(m_screen.get());
        return *m_screen;
    }

    // Keeps the last visible match among same-named children, so hidden widgets left from earlier
    // views are skipped. Returns nullptr when none is visible, which the tests use to assert that
    // a widget has gone.
    template <class T = QWidget> T *find(const QString &name)
    {
        T *found = nullptr;
        for (T *candidate : m_screen->findChildren<T *>(name)) {
            if (candidate->isVisible()) {
                found = candidate;
            }
        }
        return found;
    }

    QLineEdit *edit(const QString &name) { return find<QLineEdit>(name); }
    QString errorOf(const QString &inputName)
    {
        // A missing input yields the "<no input>" marker, so the comparison fails with a readable
        // value instead of dereferencing null.
        auto *input = find<AppTextInput>(inputName);
        return input ? input->errorText() : QStringLiteral("<no input>");
    }
    QString noticeText() { return AppNotice::of(m_screen.get()) ? AppNotice::of(m_screen.get())->text() : QString(); }
    QString topTitle() { return find<QLabel>("menuTitleLabel")->text(); }

    // Collects the text of visible "menuEntry" buttons in findChildren order, which the tests
    // compare with the expected menu order.
    QStringList visibleMenu()
    {
        QStringList names;
        for (QPushButton *entry : m_screen->findChildren<QPushButton *>()) {
            if (entry->objectName().startsWith("menuEntry") && entry->isVisible()) {
                names << entry->text();
            }
        }
        return names;
    }

    // Waits for the login screen and clears both fields first, because a refused attempt keeps
    // their text. It then types and clicks; it does not wait for the outcome, so callers can
    // inspect the in-progress state.
    void signInThroughTheForm(const QString &username, const QString &password)
    {
        QTRY_COMPARE(viewName(*m_screen), QStringLiteral("loginScreen"));
        edit("usernameEdit")->clear();
        QTest::keyClicks(edit("usernameEdit"), username);
        edit("passwordEdit")->clear();
        QTest::keyClicks(edit("passwordEdit"), password);
        QTest::mouseClick(find<QPushButton>("loginButton"), Qt::LeftButton);
    }

    void signIn(const QString &username, const QString &password)
    {
        signInThroughTheForm(username, password);
        QTRY_COMPARE(viewName(*m_screen), QStringLiteral("workingLayout"));
    }

    // Confirms in the dialog and waits until the login screen is on view again.
    void logOutThroughTheDialog()
    {
        QTest::mouseClick(find<QToolButton>("logoutButton"), Qt::LeftButton);
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = find<QDialog>("logoutDialog")) != nullptr);
        QTest::mouseClick(dialog->findChild<QPushButton *>("confirmLogoutButton"), Qt::LeftButton);
        QTRY_COMPARE(viewName(*m_screen), QStringLiteral("loginScreen"));
    }

private slots:
    void initTestCase()
    {
        // The screens run under the application's own look, as in production.
        applyApplicationLook();
        // Checks that the look was really installed by looking for a selector from the
        // application's stylesheet.
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("variant=\"validation\"")));
    }

    void init()
    {
        // The directory name comes from the pre-incremented counter, so the first test uses "1".
        m_env = std::make_unique<testing::AuthFixture>(QDir(m_home.path()).filePath(QString::number(++m_counter)));
        m_signedInCalls = 0;
        m_cleanupCalls = 0;
        m_builtContents.clear();
        m_failingContent = -1;
    }

    void cleanup()
    {
        // The screen goes first, since it holds the menu and the fixture's AuthCubit.
        m_screen.reset();
        m_menu.reset();
        m_env.reset();
    }

    void firstRunCreatesTheAdministratorAndSignsIn()
    {
        MainScreen &screen = openMainScreen();
        // Checked immediately: the first view is the loading view. Once the status check finds no
        // users, the setup screen follows.
        QCOMPARE(viewName(screen), QStringLiteral("loadingView"));
        QTRY_COMPARE(viewName(screen), QStringLiteral("setupScreen"));
        QTRY_VERIFY(edit("usernameEdit")->hasFocus());

        // Surrounding spaces are typed on purpose; the label and canSignIn below show the account
        // is stored as "chef".
        QTest::keyClicks(edit("usernameEdit"), QStringLiteral("  chef  "));
        QTest::keyClicks(edit("passwordEdit"), QStringLiteral("1234"));
        QTest::keyClicks(edit("confirmationEdit"), QStringLiteral("1234"));
        // Return in the confirmation field submits the form.
        QTest::keyClick(edit("confirmationEdit"), Qt::Key_Return);

        QTRY_COMPARE(viewName(screen), QStringLiteral("workingLayout"));
        QCOMPARE(m_signedInCalls, 1);
        QCOMPARE(find<QLabel>("currentUsernameLabel")->text(), QStringLiteral("chef"));
        QCOMPARE(find<QLabel>("currentRoleLabel")->text(), QStringLiteral("Administrateur"));
        QCOMPARE(topTitle(), QStringLiteral("Accueil"));
        QVERIFY(find("content0"));
        QVERIFY(m_env->canSignIn(QStringLiteral("chef"), QStringLiteral("1234")));
    }

    // Each row names the input expected to show the error and its message. " ab " trims to two
    // characters, so trimming happens before the length check. "abcd" against "ABCD" shows that
    // the confirmation comparison is case-sensitive.
    void setupFormRefusesInvalidFields_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << "   "
                                 << "1234"
                                 << "1234"
                                 << "usernameInput"
                                 << "Veuillez entrer un nom d'utilisateur";
        QTest::newRow("two letters") << " ab "
                                     << "1234"
                                     << "1234"
                                     << "usernameInput"
                                     << "Le nom d'utilisateur doit contenir au moins 3 caractères";
        QTest::newRow("no password") << "chef"
                                     << ""
                                     << ""
                                     << "passwordInput"
                                     << "Veuillez entrer un mot de passe";
        QTest::newRow("three characters") << "chef"
                                          << "123"
                                          << "123"
                                          << "passwordInput"
                                          << "Le mot de passe doit contenir au moins 4 caractères";
        QTest::newRow("no confirmation") << "chef"
                                         << "1234"
                                         << ""
                                         << "confirmationInput"
                                         << "Veuillez confirmer le mot de passe";
        QTest::newRow("letter case differs") << "chef"
                                             << "abcd"
                                             << "ABCD"
                                             << "confirmationInput"
                                             << "Les mots de passe ne correspondent pas";
    }

    void setupFormRefusesInvalidFields()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, input);
        QFETCH(QString, message);
        MainScreen &screen = openMainScreen();
        QTRY_COMPARE(viewName(screen), QStringLiteral("setupScreen"));
        QTest::keyClicks(edit("usernameEdit"), username);
        QTest::keyClicks(edit("passwordEdit"), password);
        QTest::keyClicks(edit("confirmationEdit"), confirmation);
        // The error is compared without retrying, so it must be set during the click. The 100 ms
        // wait then shows that no navigation follows and that no user was stored.
        QTest::mouseClick(find<QPushButton>("createAccountButton"), Qt::LeftButton);
        QCOMPARE(errorOf(input), message);
        QTest::qWait(100);
        QCOMPARE(viewName(screen), QStringLiteral("setupScreen"));
        QCOMPARE(m_env->repo->hasUsers(), Result<bool>(false));
    }

    // Boundary values: a 3-character username and a 4-character password are the shortest the
    // setup form accepts.
    void setupAcceptsTheShortestValidValues()
    {
        MainScreen &screen = openMainScreen();
        QTRY_COMPARE(viewName(screen), QStringLiteral("setupScreen"));
        QTest::keyClicks(edit("usernameEdit"), QStringLiteral("abc"));
        QTest::keyClicks(edit("passwordEdit"), QStringLiteral("abcd"));
        QTest::keyClicks(edit("confirmationEdit"), QStringLiteral("abcd"));
        QTest::mouseClick(find<QPushButton>("createAccountButton"), Qt::LeftButton);
        QTRY_COMPARE(viewName(screen), QStringLiteral("workingLayout"));
    }

    void loginStartsInTheUserNameAndEnterSubmits()
    {
        // The password keeps its spaces; the same " pw " is typed below and signs in, while the
        // username "  awa " is trimmed to "awa".
        m_env->addUser(QStringLiteral("awa"), QStringLiteral(" pw "));
        MainScreen &screen = openMainScreen();
        QTRY_COMPARE(viewName(screen), QStringLiteral("loginScreen"));
        QTRY_VERIFY(edit("usernameEdit")->hasFocus());
        QCOMPARE(edit("passwordEdit")->echoMode(), QLineEdit::Password);
        // The eye action switches the echo mode and its tooltip together; two triggers return to
        // the hidden state.
        auto *eye = edit("passwordEdit")->findChild<QAction *>("passwordVisibilityToggle");
        QCOMPARE(eye->toolTip(), QStringLiteral("Afficher le mot de passe"));
        eye->trigger();
        QCOMPARE(edit("passwordEdit")->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->toolTip(), QStringLiteral("Masquer le mot de passe"));
        eye->trigger();
        QCOMPARE(edit("passwordEdit")->echoMode(), QLineEdit::Password);

        QTest::keyClicks(edit("usernameEdit"), QStringLiteral("  awa "));
        QTest::keyClick(edit("usernameEdit"), Qt::Key_Return); // moves on, no submission
        QTRY_VERIFY(edit("passwordEdit")->hasFocus());
        QCOMPARE(viewName(screen), QStringLiteral("loginScreen"));
        QTest::keyClicks(edit("passwordEdit"), QStringLiteral(" pw "));
        QTest::keyClick(edit("passwordEdit"), Qt::Key_Return);
        QTRY_COMPARE(viewName(screen), QStringLiteral("workingLayout"));
        QCOMPARE(find<QLabel>("currentUsernameLabel")->text(), QStringLiteral("awa"));
        QCOMPARE(find<QLabel>("currentRoleLabel")->text(), QStringLiteral("Opérateur"));
    }

    // The loopback server accepts the connection but never replies, and the fixture's client gives
    // up after 1500 ms. While waiting, the button is disabled with its text replaced by a progress
    // indicator, and a second Return starts no second request. After the time-out the local check
    // signs in.
    void signInInProgressDisablesTheButton()
    {
        using namespace std::chrono_literals;
        testing::LoopbackHttpServer silent;
        silent.neverAnswer();
        // Replaces the fixture made in init, using a separate "silent" directory and the silent
        // server's URL.
        m_env = std::make_unique<testing::AuthFixture>(QDir(m_home.path()).filePath(QStringLiteral("silent")),
                                                       silent.url(), 1500ms);
        m_env->addUser(QStringLiteral("awa"), QStringLiteral("pw"));
        MainScreen &screen = openMainScreen();
        signInThroughTheForm(QStringLiteral("awa"), QStringLiteral("pw"));
        auto *button = find<QPushButton>("loginButton");
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->text(), QString());
        QVERIFY(button->findChild<QWidget *>("submitProgress")->isVisible());
        QCOMPARE(viewName(screen), QStringLiteral("loginScreen"));
        QTest::keyClick(edit("passwordEdit"), Qt::Key_Return); // no second sign-in
        // The server counts exactly one connection, even though Return was pressed again during
        // the sign-in.
        QTRY_COMPARE(silent.connectionCount(), 1);
        // The server never answers: the local check signs in after the time-out.
        QTRY_COMPARE_WITH_TIMEOUT(viewName(screen), QStringLiteral("workingLayout"), 10000);
        QCOMPARE(silent.requests().size(), 1);
    }

    // A spaces-only username counts as empty, while the password "x" is accepted, so only the
    // username shows an error. Each empty field gets its own message.
    void loginFormChecksItsFields_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("usernameError");
        QTest::addColumn<QString>("passwordError");
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "Veuillez entrer votre nom d'utilisateur"
                                    << "Veuillez entrer votre mot de passe";
        QTest::newRow("spaces only name") << "   "
                                          << "x"
                                          << "Veuillez entrer votre nom d'utilisateur"
                                          << "";
        QTest::newRow("no password") << "awa"
                                     << ""
                                     << ""
                                     << "Veuillez entrer votre mot de passe";
    }

    void loginFormChecksItsFields()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, usernameError);
        QFETCH(QString, passwordError);
        m_env->addUser(QStringLiteral("awa"), QStringLiteral("pw"));
        openMainScreen();
        signInThroughTheForm(username, password);
        QCOMPARE(errorOf("usernameInput"), usernameError);
        QCOMPARE(errorOf("passwordInput"), passwordError);
        // Form checks stop the attempt before authentication, so the cubit stays unauthenticated.
        QVERIFY(std::holds_alternative<AuthUnauthenticated>(m_env->auth->state()));
    }

    // A disabled account and a spaces-only password both get the wrong-credentials message, while
    // an unknown name gets its own message.
    void refusedSignInShowsTheMessageAndKeepsTheFields_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << "awa"
                                        << "bad" << AuthRepo::wrongCredentialsMessage();
        QTest::newRow("unknown user") << "moussa"
                                      << "pw" << AuthRepo::unknownUserMessage();
        QTest::newRow("spaces as password") << "awa"
                                            << "   " << AuthRepo::wrongCredentialsMessage();
        QTest::newRow("disabled account") << "ali"
                                          << "pw" << AuthRepo::wrongCredentialsMessage();
    }

    void refusedSignInShowsTheMessageAndKeepsTheFields()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, message);
        m_env->addUser(QStringLiteral("awa"), QStringLiteral("pw"));
        // "ali" is inserted inactive, which the "disabled account" row relies on.
        m_env->addUser(QStringLiteral("ali"), QStringLiteral("pw"), QStringLiteral("operator"), false);
        MainScreen &screen = openMainScreen();
        QTRY_COMPARE(viewName(screen), QStringLiteral("loginScreen"));
        // The pointer is kept to show that the same login widget stays on view, not a rebuilt one.
        QWidget *loginScreen = screen.currentView();
        signInThroughTheForm(username, password);
        QTRY_COMPARE(noticeText(), message);
        QTRY_VERIFY(std::holds_alternative<AuthUnauthenticated>(m_env->auth->state()));
        QCOMPARE(screen.currentView(), loginScreen); // the same screen stayed on view
        QCOMPARE(edit("usernameEdit")->text(), username);
        QCOMPARE(edit("passwordEdit")->text(), password);
        QVERIFY(find<QPushButton>("loginButton")->isEnabled());
        QCOMPARE(m_signedInCalls, 0);
    }

    // A storage failure found by the status check at start-up is shown on
    // the login screen it opens, although it was published before that
    // screen existed, and stays written there until the next attempt.
    void startupStorageFailureIsShownOnTheLoginScreen_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a database") << "junk"
                                        << "Le fichier de la base de données n'est pas une base de données Tarvola "
                                           "(fichier remplacé ou endommagé).";
        QTest::newRow("held by another program")
            << "locked"
            << "La base de données est occupée par un autre programme (une sauvegarde, une autre fenêtre de "
               "Tarvola…). Réessayez dans un instant.";
    }

    // "junk" writes plain text where the database file should be. "locked" opens a second
    // connection holding an exclusive transaction, so the screen's own connection cannot use the
    // file. The 15 s timeout allows for the start-up status check to give up.
    void startupStorageFailureIsShownOnTheLoginScreen()
    {
        QFETCH(QString, trouble);
        QFETCH(QString, message);
        std::unique_ptr<SQLite::Database> other;
        if (trouble == QLatin1String("junk")) {
            QDir().mkpath(m_env->db.directory);
            QFile junk(m_env->db.filePath());
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write(QByteArray("Bon de livraison, pas une base de données.\n").repeated(40));
        } else {
            m_env->addUser(QStringLiteral("awa"), QStringLiteral("pw"));
            other = std::make_unique<SQLite::Database>(m_env->db.filePath().toStdString(), SQLite::OPEN_READWRITE);
            other->exec("BEGIN EXCLUSIVE");
        }
        MainScreen &screen = openMainScreen();
        QTRY_COMPARE_WITH_TIMEOUT(viewName(screen), QStringLiteral("loginScreen"), 15000);
        auto *written = find<QLabel>("pendingFailureLabel");
        QVERIFY(written);
        QCOMPARE(written->text(), message);
        // Plain-text format keeps the message from being read as rich text.
        QCOMPARE(written->textFormat(), Qt::PlainText);
        QCOMPARE(noticeText(), message);
        QTRY_VERIFY(std::holds_alternative<AuthUnauthenticated>(m_env->auth->state()));

        // Gone with the next attempt.
        other.reset();
        signInThroughTheForm(QStringLiteral("awa"), QStringLiteral("pw"));
        QTRY_VERIFY(!find<QLabel>("pendingFailureLabel"));
    }

    // Operators lack "Clients" and "Paramétrages"; both administrator roles see all six entries,
    // in the same order.
    void eachRoleSeesItsMenu_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("entries");
        const QStringList all{"Accueil", "Effectuer pesée", "Clients", "Statistiques", "Paramétrages", "A Propos"};
        QTest::newRow("operator") << "operator"
                                  << QStringList{"Accueil", "Effectuer pesée", "Statistiques", "A Propos"};
        QTest::newRow("admin") << "admin" << all;
        QTest::newRow("super admin") << "super_admin" << all;
    }

    void eachRoleSeesItsMenu()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, entries);
        m_env->addUser(QStringLiteral("u"), QStringLiteral("pw"), role);
        openMainScreen();
        signIn(QStringLiteral("u"), QStringLiteral("pw"));
        QCOMPARE(visibleMenu(), entries);
        QCOMPARE(topTitle(), QStringLiteral("Accueil"));
        QVERIFY(find<QPushButton>("menuEntry0")->property("selected").toBool());
        QVERIFY(find("content0"));
        // Each entry is clicked by its visible text, and the title must follow it at once.
        for (const QString &entry : entries) {
            QPushButton *button = nullptr;
            for (QPushButton *candidate : m_screen->findChildren<QPushButton *>()) {
                if (candidate->isVisible() && candidate->text() == entry) {
                    button = candidate;
                }
            }
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(topTitle(), entry);
        }
        // The menu is the gate: an operator's session never builds the
        // administrators' screens.
        const bool administrator = role != QStringLiteral("operator");
        QCOMPARE(m_builtContents.contains(AppMenuIndex::Clients), administrator);
        QCOMPARE(m_builtContents.contains(AppMenuIndex::Settings), administrator);
    }

    void aboutShowsItsTitleAndAnEmptyContent()
    {
        m_env->addUser(QStringLiteral("u"), QStringLiteral("pw"));
        openMainScreen();
        signIn(QStringLiteral("u"), QStringLiteral("pw"));
        // menuEntry5 is About. The factory returns nullptr for it, so the "menuContent" pane stays
        // empty but records About as its menuIndex.
        QTest::mouseClick(find<QPushButton>("menuEntry5"), Qt::LeftButton);
        QCOMPARE(topTitle(), QStringLiteral("A Propos"));
        QWidget *content = find("menuContent");
        QVERIFY(content);
        QCOMPARE(content->property("menuIndex").toInt(), AppMenuIndex::About);
        QVERIFY(content->children().isEmpty());
        QVERIFY(find<QPushButton>("menuEntry5")->property("selected").toBool());
        QVERIFY(!find<QPushButton>("menuEntry0")->property("selected").toBool());

        // Choosing the selected entry again selects it again.
        QStringList published;
        // The listener is added only now, so it records just the states published by clicking the
        // already-selected entry.
        m_menu->listen([&published](const AppMenuState &state) {
            published << (std::holds_alternative<AppMenuChanging>(state)  ? "Changing"
                          : std::holds_alternative<AppMenuChanged>(state) ? "Changed"
                                                                          : "Other");
        });
        QTest::mouseClick(find<QPushButton>("menuEntry5"), Qt::LeftButton);
        QCOMPARE(published, (QStringList{"Changing", "Changed"}));
        QCOMPARE(topTitle(), QStringLiteral("A Propos"));
    }

    void contentThatCannotBeBuiltShowsAnEmptyPane()
    {
        // The factory throws for Statistics (menuEntry3). The menu cubit publishes AppMenuError,
        // the title empties and the pane's menuIndex becomes -1; choosing Home afterwards
        // recovers.
        m_failingContent = AppMenuIndex::Statistics;
        m_env->addUser(QStringLiteral("u"), QStringLiteral("pw"));
        openMainScreen();
        signIn(QStringLiteral("u"), QStringLiteral("pw"));
        QTest::mouseClick(find<QPushButton>("menuEntry3"), Qt::LeftButton);
        QVERIFY(std::holds_alternative<AppMenuError>(m_menu->state()));
        QCOMPARE(std::get<AppMenuError>(m_menu->state()).message, QStringLiteral("Impossible de changer le menu"));
        QCOMPARE(topTitle(), QString());
        QCOMPARE(find("menuContent")->property("menuIndex").toInt(), -1);
        QTest::mouseClick(find<QPushButton>("menuEntry0"), Qt::LeftButton);
        QCOMPARE(topTitle(), QStringLiteral("Accueil"));
    }

    void logoutDialogCancelKeepsTheSession()
    {
        // Settings (menuEntry4) is opened first, so the test can show that cancelling keeps both
        // the session and the current content.
        m_env->addUser(QStringLiteral("boss"), QStringLiteral("pw"), QStringLiteral("admin"));
        openMainScreen();
        signIn(QStringLiteral("boss"), QStringLiteral("pw"));
        QTest::mouseClick(find<QPushButton>("menuEntry4"), Qt::LeftButton);
        QCOMPARE(find<QToolButton>("logoutButton")->toolTip(), QStringLiteral("Déconnexion"));
        QTest::mouseClick(find<QToolButton>("logoutButton"), Qt::LeftButton);
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = find<QDialog>("logoutDialog")) != nullptr);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Déconnexion"));
        QCOMPARE(dialog->findChild<QLabel *>("logoutQuestionLabel")->text(),
                 QStringLiteral("Voulez-vous vraiment vous déconnecter ?"));
        QTest::mouseClick(dialog->findChild<QPushButton *>("cancelLogoutButton"), Qt::LeftButton);
        QTRY_VERIFY(!find<QDialog>("logoutDialog"));
        QCOMPARE(viewName(*m_screen), QStringLiteral("workingLayout"));
        QCOMPARE(topTitle(), QStringLiteral("Paramétrages"));
        QVERIFY(m_env->auth->signedInUser().has_value());
    }

    void logoutThenAnotherAdministratorStartsOnHome()
    {
        // Two administrators: after boss logs out, a new login screen with empty fields appears,
        // and the cleanup callback is not called. chef's failed attempt keeps the same login
        // widget, and a successful one counts a second signed-in call and starts on Home.
        m_env->addUser(QStringLiteral("boss"), QStringLiteral("pw"), QStringLiteral("admin"));
        m_env->addUser(QStringLiteral("chef"), QStringLiteral("pw2"), QStringLiteral("admin"));
        openMainScreen();
        signIn(QStringLiteral("boss"), QStringLiteral("pw"));
        QTest::mouseClick(find<QPushButton>("menuEntry4"), Qt::LeftButton);
        logOutThroughTheDialog();
        QVERIFY(!m_env->auth->signedInUser());
        QCOMPARE(edit("usernameEdit")->text(), QString()); // a new login screen
        QCOMPARE(edit("passwordEdit")->text(), QString());
        QCOMPARE(m_cleanupCalls, 0); // the scale keeps running

        // A failed attempt keeps the login screen on view throughout.
        QWidget *loginScreen = m_screen->currentView();
        signInThroughTheForm(QStringLiteral("chef"), QStringLiteral("bad"));
        QCOMPARE(m_screen->currentView(), loginScreen);
        QTRY_COMPARE(noticeText(), AuthRepo::wrongCredentialsMessage());
        QCOMPARE(m_screen->currentView(), loginScreen);

        signIn(QStringLiteral("chef"), QStringLiteral("pw2"));
        QCOMPARE(topTitle(), QStringLiteral("Accueil"));
        QVERIFY(find<QPushButton>("menuEntry0")->property("selected").toBool());
        QCOMPARE(find<QLabel>("currentUsernameLabel")->text(), QStringLiteral("chef"));
        QCOMPARE(m_signedInCalls, 2);
    }

    // The signed-in user's role is changed through the repository and the session refreshed. The
    // menu is derived again for an operator, but the Settings content already on view keeps its
    // title and widget, and the signed-in callback runs again.
    void ownRoleChangeDerivesTheMenuAgainAndKeepsTheContent()
    {
        const qint64 id = m_env->addUser(QStringLiteral("boss"), QStringLiteral("pw"), QStringLiteral("admin"));
        m_env->addUser(QStringLiteral("chef"), QStringLiteral("pw"), QStringLiteral("admin"));
        openMainScreen();
        signIn(QStringLiteral("boss"), QStringLiteral("pw"));
        QTest::mouseClick(find<QPushButton>("menuEntry4"), Qt::LeftButton);
        QWidget *settingsContent = find("content4");
        QVERIFY(settingsContent);

        // getUserById is dereferenced directly: the user was just inserted with this id.
        UserEntity changed = *m_env->local->getUserById(id);
        changed.role = UserRole::Operator;
        QVERIFY(m_env->repo->updateUser(changed));
        m_env->auth->refreshSession();
        QTRY_COMPARE(find<QLabel>("currentRoleLabel")->text(), QStringLiteral("Opérateur"));
        QCOMPARE(visibleMenu(), (QStringList{"Accueil", "Effectuer pesée", "Statistiques", "A Propos"}));
        QCOMPARE(topTitle(), QStringLiteral("Paramétrages"));
        QCOMPARE(find("content4"), settingsContent);
        QCOMPARE(m_signedInCalls, 2); // every publication of the signed-in user
    }

    void cleanupRunsOnceWhenTheScreenGoes()
    {
        openMainScreen();
        QTRY_COMPARE(viewName(*m_screen), QStringLiteral("setupScreen"));
        // Destroying the screen runs the cleanup callback once.
        m_screen.reset();
        QCOMPARE(m_cleanupCalls, 1);
    }

    void cleanupRunsWhenTheApplicationQuits()
    {
        openMainScreen();
        QTRY_COMPARE(viewName(*m_screen), QStringLiteral("setupScreen"));
        // invokeMethod emits the application's aboutToQuit signal, which runs cleanup. Destroying
        // the screen afterwards must not run it a second time.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
        QCOMPARE(m_cleanupCalls, 1);
        m_screen.reset();
        QCOMPARE(m_cleanupCalls, 1);
    }
};

QTEST_MAIN(ScreensTests)
#include "tst_auth_screens.moc"
