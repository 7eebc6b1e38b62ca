// Operators management: the accounts list, the form and its rules,
// creation, editing, activation and deletion, on a real database.

#include "auth_fixture.h"
#include "core/common/app_menu_state/app_menu_cubit.h"
#include "core/common/screens/main_screen.h"
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/app_text_input.h"
#include "core/common/widgets/dialogs.h"
#include "features/authentication/presentation/widgets/operators_tab.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tarvola;

// Drives the operators tab widget through real clicks and keystrokes against a fresh AuthFixture
// per test, then checks both the shown widgets and the stored users. init builds the fixture in a
// numbered folder under one temporary home, each test seeds users and calls openTab, and cleanup
// destroys the tab before the fixture that supplied its cubits and auth. Widgets are located by
// object name through visible, so only the currently shown instance of a name counts, and user
// cards are addressed by user id. Asynchronous outcomes are awaited with QTRY_ macros polling the
// notice text, the form state or a rebuilt card.
class OperatorsTabTests : public QObject {
    Q_OBJECT

private:
    // One temporary home for the whole run; each test's database lives in its own numbered
    // subfolder of it.
    testing::TemporaryHome m_home;
    // Rebuilt in init and reset in cleanup, after m_tab, so the tab is always destroyed before the
    // fixture that provided its collaborators.
    std::unique_ptr<testing::AuthFixture> m_env;
    // Owned by the test rather than by a parent widget, which is why the keyboard test detaches it
    // from its host window before that window is destroyed.
    std::unique_ptr<OperatorsTab> m_tab;
    // Incremented in init, so successive tests use folders 1, 2, 3 and so on and never reopen a
    // previous test's database.
    int m_counter = 0;

    // Builds the tab from fresh cubits of the current fixture, shows it, and waits until the first
    // load has produced either the list or the empty label, so later lookups don't race the
    // initial read of users.
    void openTab()
    {
        m_tab = std::make_unique<OperatorsTab>(m_env->getUsers(), m_env->createUser(), m_env->updateUser(),
                                               m_env->deleteUser(), m_env->auth);
        m_tab->resize(1000, 700);
        m_tab->show();
        QTRY_VERIFY(visible<QWidget>(m_tab.get(), "usersList") || visible<QWidget>(m_tab.get(), "noUsersLabel"));
    }

    // Returns the last visible child with the given object name, or null when none is visible, so
    // hidden copies left behind while a view is rebuilt are ignored. With two matches where only
    // the second is shown, the second is returned; with several visible, the later one in
    // findChildren order wins.
    template <class T> static T *visible(QWidget *root, const QString &name)
    {
        T *found = nullptr;
        for (T *candidate : root->findChildren<T *>(name)) {
            if (candidate->isVisible()) {
                found = candidate;
            }
        }
        return found;
    }

    // The default type QWidget lets card lookups omit the template argument.
    template <class T = QWidget> T *find(const QString &name) { return visible<T>(m_tab.get(), name); }

    // Cards are named userCard_ followed by the user id, so the user with id 3 is looked up as
    // userCard_3.
    QWidget *card(qint64 id) { return find(QStringLiteral("userCard_%1").arg(id)); }
    // Null when the card isn't shown, so a negative check on a child holds both for a missing card
    // and for a card without that child.
    template <class T> T *inCard(qint64 id, const QString &name)
    {
        QWidget *found = card(id);
        return found ? found->findChild<T *>(name) : nullptr;
    }

    AppTextInput *input(const QString &name) { return find<AppTextInput>(name); }
    // Clears first so the typed text replaces the field's content, then sends key events one by
    // one so the line edit reacts as to real typing. input() is not null-checked, so the named
    // field must be visible.
    void type(const QString &inputName, const QString &text)
    {
        QLineEdit *edit = input(inputName)->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Yields an empty string while no notice exists, which lets QTRY_COMPARE keep polling until
    // the expected text appears.
    QString notice() { return AppNotice::of(m_tab.get()) ? AppNotice::of(m_tab.get())->text() : QString(); }

    // Fills the four fields in form order: nom, prénoms, identifiant, then password.
    void fillForm(const QString &nom, const QString &prenoms, const QString &identifiant, const QString &password)
    {
        type("nomInput", nom);
        type("prenomsInput", prenoms);
        type("identifiantInput", identifiant);
        type("passwordInput", password);
    }

private slots:
    void init()
    {
        m_env = std::make_unique<testing::AuthFixture>(QDir(m_home.path()).filePath(QString::number(++m_counter)));
    }

    // Tab first, fixture second, so nothing the tab was handed is torn down while the tab still
    // exists.
    void cleanup()
    {
        m_tab.reset();
        m_env.reset();
    }

    // The super administrator never gets a card. Administrators get a badge and an edit button but
    // neither activation switch nor delete button; operators get both. The card title is nom then
    // prénoms, so "DIRAM" and "Jean-Marc" read "DIRAM Jean-Marc". A disabled operator's avatar is
    // the grey #9e9e9e, an active one's is any other colour.
    void listShowsAdministratorsAndOperatorsButNeverTheSuperAdministrator()
    {
        const qint64 root = m_env->addUser("root", "pw", "super_admin");
        const qint64 admin = m_env->addUser("boss", "pw", "admin", true, "DIRAM", "Jean-Marc");
        const qint64 active = m_env->addUser("awa", "pw", "operator", true, "KONE", "Awa");
        const qint64 disabled = m_env->addUser("ali", "pw", "operator", false);
        openTab();

        QVERIFY(!card(root));
        QCOMPARE(inCard<QLabel>(admin, "userCardTitle")->text(), QStringLiteral("DIRAM Jean-Marc"));
        QCOMPARE(inCard<QLabel>(admin, "userCardSubtitle")->text(), QStringLiteral("Identifiant: boss"));
        QVERIFY(inCard<QLabel>(admin, "adminBadge"));
        QVERIFY(!inCard<QCheckBox>(admin, "activeSwitch"));
        QVERIFY(!inCard<QToolButton>(admin, "deleteUserButton"));
        QVERIFY(inCard<QToolButton>(admin, "editUserButton"));

        QCOMPARE(inCard<QLabel>(active, "userCardTitle")->text(), QStringLiteral("KONE Awa"));
        QVERIFY(!inCard<QLabel>(active, "adminBadge"));
        QVERIFY(inCard<QCheckBox>(active, "activeSwitch")->isChecked());
        QVERIFY(inCard<QToolButton>(active, "deleteUserButton"));
        QVERIFY(!inCard<QCheckBox>(disabled, "activeSwitch")->isChecked());
        QCOMPARE(inCard<QLabel>(disabled, "userAvatar")->property("avatarColor").toString(), QStringLiteral("#9e9e9e"));
        QVERIFY(inCard<QLabel>(active, "userAvatar")->property("avatarColor").toString() != QStringLiteral("#9e9e9e"));
    }

    // A database holding only the super administrator counts as empty: the placeholder label takes
    // the list's place.
    void onlySuperAdministratorMeansNoUser()
    {
        m_env->addUser("root", "pw", "super_admin");
        openTab();
        QCOMPARE(find<QLabel>("noUsersLabel")->text(), QStringLiteral("Aucun utilisateur"));
    }

    // Each row gives the expected error under nom, prénoms, identifiant and password; an empty
    // string means that field passes. Blank-only input counts as missing, so " " and "  " give
    // Requis. The identifiant's surrounding spaces don't count towards its length: " ab " holds 2
    // characters and fails the 3 minimum. When editing, an empty password is accepted and keeps
    // the current one, while a non-empty one still needs 4 characters, so "123" fails.
    void formChecksItsFields_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("prenoms");
        QTest::addColumn<QString>("identifiant");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("errors"); // nom, prénoms, identifiant, password
        QTest::newRow("create all empty") << false << " "
                                          << ""
                                          << "  "
                                          << "" << QStringList{"Requis", "Requis", "Requis", "Requis"};
        QTest::newRow("create short") << false << "A"
                                      << "B"
                                      << " ab "
                                      << "123" << QStringList{"", "", "3 caractères minimum", "4 caractères minimum"};
        QTest::newRow("edit short password") << true << "A"
                                             << "B"
                                             << "abc"
                                             << "123" << QStringList{"", "", "", "4 caractères minimum"};
        QTest::newRow("edit empty password kept") << true << "A"
                                                  << "B"
                                                  << "abc"
                                                  << "" << QStringList{"", "", "", ""};
    }

    // Opens the form in the row's mode, checks its title and password label, then saves and
    // compares the four error texts. An invalid form must stay open with no user added; a valid
    // edit must report the update while the existing password keeps working, since the row left
    // the password empty.
    void formChecksItsFields()
    {
        QFETCH(bool, editing);
        QFETCH(QString, nom);
        QFETCH(QString, prenoms);
        QFETCH(QString, identifiant);
        QFETCH(QString, password);
        QFETCH(QStringList, errors);
        const qint64 id = m_env->addUser("awa", "pw");
        openTab();
        if (editing) {
            QTest::mouseClick(inCard<QToolButton>(id, "editUserButton"), Qt::LeftButton);
            QCOMPARE(find<QLabel>("formTitleLabel")->text(), QStringLiteral("Modifier utilisateur"));
            QCOMPARE(input("passwordInput")->label(), QStringLiteral("Nouveau mot de passe"));
            QCOMPARE(input("passwordInput")->lineEdit()->placeholderText(),
                     QStringLiteral("(Laisser vide pour garder)"));
        } else {
            QTest::mouseClick(find<QPushButton>("newOperatorButton"), Qt::LeftButton);
            QCOMPARE(find<QLabel>("formTitleLabel")->text(), QStringLiteral("Créer un nouvel opérateur"));
            QCOMPARE(input("passwordInput")->label(), QStringLiteral("Mot de passe"));
        }
        // While the form is open the new-operator button is not shown.
        QVERIFY(!find<QPushButton>("newOperatorButton"));
        fillForm(nom, prenoms, identifiant, password);
        QTest::mouseClick(find<QPushButton>("saveUserButton"), Qt::LeftButton);
        QCOMPARE((QStringList{input("nomInput")->errorText(), input("prenomsInput")->errorText(),
                              input("identifiantInput")->errorText(), input("passwordInput")->errorText()}),
                 errors);
        // Of the four rows, only "edit empty password kept" has no error.
        const bool valid = errors == QStringList{"", "", "", ""};
        if (valid) {
            QTRY_COMPARE(notice(), QStringLiteral("Compte mis à jour"));
            // The edit renamed the account from awa to abc, so sign-in uses the new identifiant
            // with the unchanged password pw.
            QVERIFY(m_env->canSignIn("abc", "pw")); // the old password stays
        } else {
            // Leaves time for any save that might have started to finish before checking that
            // nothing was written.
            QTest::qWait(100);
            QVERIFY(m_tab->isFormOpen());
            // Still one user: the seeded awa, and nothing from the rejected form.
            QCOMPARE(m_env->repo->getUsers()->size(), 1);
        }
    }

    // Surrounding spaces are dropped from nom, prénoms and identifiant, while the password keeps
    // its inner space: sign-in works with "pass 1". A newly created account is an active operator.
    void createsAnOperatorWhoCanSignIn()
    {
        openTab();
        QTest::mouseClick(find<QPushButton>("newOperatorButton"), Qt::LeftButton);
        fillForm(" TRAORE ", " Moussa ", " moussa ", "pass 1");
        QPushButton *save = find<QPushButton>("saveUserButton");
        QTest::mouseClick(save, Qt::LeftButton);
        // A second press while the creation runs does nothing.
        QVERIFY(!save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_COMPARE(notice(), QStringLiteral("Opérateur créé avec succès"));
        // On success the form closes and the new-operator button returns.
        QTRY_VERIFY(!m_tab->isFormOpen());
        QVERIFY(find<QPushButton>("newOperatorButton"));

        const auto users = *m_env->repo->getUsers();
        // Exactly one user shows that the second press during creation created nothing.
        QCOMPARE(users.size(), 1);
        // The nom field is stored as firstName and prénoms as lastName.
        QCOMPARE(users[0].firstName, std::optional<QString>("TRAORE"));
        QCOMPARE(users[0].lastName, std::optional<QString>("Moussa"));
        QCOMPARE(users[0].username, QStringLiteral("moussa"));
        QCOMPARE(users[0].role, UserRole::Operator);
        QVERIFY(users[0].isActive);
        // The card only appears once the list has been reloaded after the creation.
        QTRY_VERIFY(card(*users[0].id));
        QCOMPARE(inCard<QLabel>(*users[0].id, "userCardTitle")->text(), QStringLiteral("TRAORE Moussa"));
        QVERIFY(m_env->canSignIn("moussa", "pass 1"));
    }

    // Used from the keyboard, the tab keeps the focus when the form opens,
    // saves and closes (the control before it in the window, here the menu,
    // must never receive it).
    void keyboardFocusStaysInTheTab()
    {
        openTab();
        // The tab is placed in a window after a button, so focus lost by the tab would land on
        // that button; the test checks it never does.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *menu = new QPushButton(QStringLiteral("Accueil"), &window);
        layout->addWidget(menu);
        layout->addWidget(m_tab.get());
        window.resize(1000, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        auto *newButton = find<QPushButton>("newOperatorButton");
        newButton->setFocus();
        // Space on the focused button opens the form the way a keyboard user would, and focus must
        // move straight into the first field.
        QTest::keyClick(newButton, Qt::Key_Space);
        QVERIFY(input("nomInput")->lineEdit()->hasFocus());
        fillForm("N", "P", "clavier", "abcd");
        // Return in the last field saves the form.
        QTest::keyClick(input("passwordInput")->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(!m_tab->isFormOpen());
        // Polled because the button comes back only after the save completes and the form closes.
        QTRY_VERIFY(find<QPushButton>("newOperatorButton") && find<QPushButton>("newOperatorButton")->hasFocus());

        QTest::keyClick(find<QPushButton>("newOperatorButton"), Qt::Key_Space);
        auto *cancel = find<QPushButton>("cancelFormButton");
        cancel->setFocus();
        QTest::keyClick(cancel, Qt::Key_Space);
        QVERIFY(!m_tab->isFormOpen());
        QVERIFY(find<QPushButton>("newOperatorButton")->hasFocus());
        QVERIFY(!menu->hasFocus());
        m_tab->setParent(nullptr); // the test owns the tab, not the window
    }

    // The role combo offers exactly two choices with Opérateur first, so new accounts default to
    // operator; picking Administrateur stores the Admin role.
    void createsAnAdministratorWhenChosen()
    {
        openTab();
        QTest::mouseClick(find<QPushButton>("newOperatorButton"), Qt::LeftButton);
        fillForm("N", "P", "second", "abcd");
        auto *role = find<QComboBox>("roleCombo");
        QCOMPARE(role->count(), 2);
        QCOMPARE(role->itemText(0), QStringLiteral("Opérateur"));
        role->setCurrentIndex(role->findText(QStringLiteral("Administrateur")));
        QTest::keyClick(input("identifiantInput")->lineEdit(), Qt::Key_Return); // Enter saves
        QTRY_COMPARE(notice(), QStringLiteral("Opérateur créé avec succès"));
        QCOMPARE(m_env->local->getUserByUsername("second")->role, UserRole::Admin);
    }

    // The storage layer's duplicate message is shown behind "Erreur: ", and the form stays open
    // with the typed identifiant and a re-enabled save button so the user can correct it; no
    // second awa is stored.
    void duplicateIdentifierShowsTheStorageError()
    {
        m_env->addUser("awa", "pw");
        openTab();
        QTest::mouseClick(find<QPushButton>("newOperatorButton"), Qt::LeftButton);
        fillForm("N", "P", "awa", "abcd");
        QTest::mouseClick(find<QPushButton>("saveUserButton"), Qt::LeftButton);
        QTRY_COMPARE(notice(), QStringLiteral("Erreur: Ce nom d'utilisateur existe déjà"));
        QVERIFY(m_tab->isFormOpen());
        QCOMPARE(input("identifiantInput")->text(), QStringLiteral("awa"));
        QVERIFY(find<QPushButton>("saveUserButton")->isEnabled());
        QCOMPARE(m_env->repo->getUsers()->size(), 1);
    }

    // Editing prefills nom, prénoms and identifiant from the stored user but never the password
    // field. Saving with a new password replaces the stored one, and the renamed prénoms appear
    // once the list has been reloaded.
    void editingWithANewPasswordReplacesTheOldOne()
    {
        const qint64 id = m_env->addUser("awa", "old1", "operator", true, "KONE", "Awa");
        openTab();
        QTest::mouseClick(inCard<QToolButton>(id, "editUserButton"), Qt::LeftButton);
        QCOMPARE(input("nomInput")->text(), QStringLiteral("KONE"));
        QCOMPARE(input("prenomsInput")->text(), QStringLiteral("Awa"));
        QCOMPARE(input("identifiantInput")->text(), QStringLiteral("awa"));
        QCOMPARE(input("passwordInput")->text(), QString());
        type("passwordInput", "new22");
        // setText changes the value without key events; the save must still read it.
        input("prenomsInput")->lineEdit()->setText(QStringLiteral("Aïcha"));
        QTest::mouseClick(find<QPushButton>("saveUserButton"), Qt::LeftButton);
        QTRY_COMPARE(notice(), QStringLiteral("Compte mis à jour"));
        // The list is read again: the card is rebuilt.
        QTRY_COMPARE(card(id) ? inCard<QLabel>(id, "userCardTitle")->text() : QString(), QStringLiteral("KONE Aïcha"));
        // The new password signs in and the old one no longer does.
        QVERIFY(m_env->canSignIn("awa", "new22"));
        QVERIFY(!m_env->canSignIn("awa", "old1"));
    }

    // Clicking the switch saves at once, without a confirmation; the card is rebuilt with the
    // switch off and the grey avatar, and login then fails with the same message as wrong
    // credentials. Clicking again re-enables the account and sign-in works.
    void switchingAnOperatorOffBlocksTheirSignIn()
    {
        const qint64 id = m_env->addUser("awa", "pw");
        openTab();
        QTest::mouseClick(inCard<QCheckBox>(id, "activeSwitch"), Qt::LeftButton);
        QTRY_COMPARE(notice(), QStringLiteral("Statut mis à jour"));
        QTRY_VERIFY(card(id) && !inCard<QCheckBox>(id, "activeSwitch")->isChecked());
        QCOMPARE(inCard<QLabel>(id, "userAvatar")->property("avatarColor").toString(), QStringLiteral("#9e9e9e"));
        QCOMPARE(m_env->repo->login("awa", "pw").error().message, AuthRepo::wrongCredentialsMessage());

        QTest::mouseClick(inCard<QCheckBox>(id, "activeSwitch"), Qt::LeftButton);
        QTRY_VERIFY(card(id) && inCard<QCheckBox>(id, "activeSwitch")->isChecked());
        QVERIFY(m_env->canSignIn("awa", "pw"));
    }

    // A stored weighing whose userId is the "used" account blocks that account's deletion.
    // ConfirmationDialog's answer is set before each click: a refusal deletes nothing and
    // lastQuestion must name the account. Deleting "used" fails with the data source's message,
    // which advises disabling instead; deleting "unused" succeeds and its card disappears after
    // the reload.
    void deletingIsRefusedWhileAWeighingNamesTheOperator()
    {
        const qint64 used = m_env->addUser("used", "pw");
        const qint64 unused = m_env->addUser("unused", "pw");
        // Only the code and the userId are set on this weighing.
        db::WeighingsCompanion weighing;
        weighing.weighingCode = QStringLiteral("20240315-0001");
        weighing.userId = used;
        m_env->db.database->insertWeighing(weighing);
        openTab();

        ConfirmationDialog::setNextAnswer(false);
        QTest::mouseClick(inCard<QToolButton>(unused, "deleteUserButton"), Qt::LeftButton);
        QCOMPARE(ConfirmationDialog::lastQuestion().contains(QStringLiteral("unused")), true);
        // Gives a refused confirmation time to show it started no deletion.
        QTest::qWait(100);
        QVERIFY(m_env->local->getUserById(unused));

        ConfirmationDialog::setNextAnswer(true);
        QTest::mouseClick(inCard<QToolButton>(used, "deleteUserButton"), Qt::LeftButton);
        QTRY_COMPARE(notice(), QStringLiteral("Erreur: ") + AuthLocalDataSource::userHasWeighingsMessage());
        QVERIFY(notice().contains(QStringLiteral("Désactivez")));
        QVERIFY(m_env->local->getUserById(used));

        ConfirmationDialog::setNextAnswer(true);
        QTest::mouseClick(inCard<QToolButton>(unused, "deleteUserButton"), Qt::LeftButton);
        QTRY_COMPARE(notice(), QStringLiteral("Utilisateur supprimé"));
        // While the list loads again no card is shown at all: wait for the
        // reloaded list, which keeps the operator with weighings.
        QTRY_VERIFY(!card(unused) && card(used));
        QVERIFY(!m_env->local->getUserById(unused));
    }

    // The signed-in user cannot lower, disable or delete their own account,
    // even with another administrator left; another administrator can.
    void ownAccountCannotBeLoweredDisabledOrDeleted_data()
    {
        QTest::addColumn<QString>("change"); // demote, disable, delete
        QTest::addColumn<QString>("message");
        QTest::newRow("demote") << "demote"
                                << "Vous ne pouvez pas retirer vos propres droits : demandez-le à un autre "
                                   "administrateur.";
        QTest::newRow("disable") << "disable"
                                 << "Vous ne pouvez pas désactiver votre propre compte.";
        QTest::newRow("delete") << "delete"
                                << "Vous ne pouvez pas supprimer votre propre compte.";
    }

    // Works through the cubits directly rather than the widget. attempt applies one change to a
    // user and waits for the cubit to leave its loading state, returning the failure of a Failed
    // state, a default Failure on success, or an InternalFailure when the wait times out. On the
    // signed-in boss the result must be a 403 AuthFailure with the row's message, and the stored
    // record must still be an active Admin; on chef the same change succeeds.
    void ownAccountCannotBeLoweredDisabledOrDeleted()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        const qint64 boss = m_env->addUser("boss", "pw", "admin");
        const qint64 chef = m_env->addUser("chef", "pw", "admin");
        // Login completes asynchronously; the next line waits for the session to exist.
        m_env->auth->login("boss", "pw");
        QTRY_VERIFY(m_env->auth->signedInUser().has_value());

        auto attempt = [&](qint64 id) -> Failure {
            // A copy of the stored record, so demoting changes only what is sent to the cubit.
            UserEntity user = *m_env->local->getUserById(id);
            if (change == QLatin1String("delete")) {
                auto cubit = m_env->deleteUser();
                cubit->call(id);
                if (!QTest::qWaitFor([&] { return !std::holds_alternative<DeleteUserLoading>(cubit->state()); })) {
                    return InternalFailure(QStringLiteral("still running"));
                }
                const auto *failed = std::get_if<DeleteUserFailed>(&cubit->state());
                return failed ? failed->failure : Failure{};
            }
            auto cubit = m_env->updateUser();
            if (change == QLatin1String("demote")) {
                user.role = UserRole::Operator;
                cubit->call(user);
            } else {
                // toggleActivation on an active account asks to disable it.
                cubit->toggleActivation(user);
            }
            if (!QTest::qWaitFor([&] { return !std::holds_alternative<UpdateUserLoading>(cubit->state()); })) {
                return InternalFailure(QStringLiteral("still running"));
            }
            const auto *failed = std::get_if<UpdateUserFailed>(&cubit->state());
            return failed ? failed->failure : Failure{};
        };
        QCOMPARE(attempt(boss), AuthFailure(message, 403));
        const auto stored = m_env->local->getUserById(boss);
        QVERIFY(stored);
        QCOMPARE(stored->role, UserRole::Admin);
        QVERIFY(stored->isActive);

        // Runs after the checks on boss, with chef still an administrator and boss still signed
        // in.
        QCOMPARE(attempt(chef), Failure{}); // someone else's account
    }

    // Through the form: choosing "Opérateur" for oneself is refused with the
    // message, and the form stays open.
    void ownRoleCannotBeLoweredFromTheForm()
    {
        // A second administrator is added so the refusal can't be put down to boss being the last
        // one.
        const qint64 boss = m_env->addUser("boss", "pw", "admin", true, "A", "B");
        m_env->addUser("chef", "pw", "admin");
        m_env->auth->login("boss", "pw");
        QTRY_VERIFY(m_env->auth->signedInUser().has_value());
        openTab();
        QTest::mouseClick(inCard<QToolButton>(boss, "editUserButton"), Qt::LeftButton);
        auto *role = find<QComboBox>("roleCombo");
        // Combo items carry the role as int data, so findData picks the entry by role rather than
        // by label.
        role->setCurrentIndex(role->findData(int(UserRole::Operator)));
        QTest::mouseClick(find<QPushButton>("saveUserButton"), Qt::LeftButton);
        QTRY_COMPARE(notice(), QStringLiteral("Erreur: Vous ne pouvez pas retirer vos propres droits : demandez-le à "
                                              "un autre administrateur."));
        // A refused save keeps the form open and the stored role unchanged.
        QVERIFY(m_tab->isFormOpen());
        QCOMPARE(m_env->local->getUserById(boss)->role, UserRole::Admin);
    }

    // Hosted in the settings entry of the main screen: renaming oneself
    // updates the top bar once saved.
    void editingOwnAccountRefreshesTheSession()
    {
        const qint64 id = m_env->addUser("boss", "pw", "admin", true, "A", "B");
        // The page factory builds an OperatorsTab only for the Settings index and returns null for
        // every other index. The tab gets the factory's parent, so Qt deletes it with that parent,
        // unlike m_tab.
        MainScreen screen(m_env->auth, std::make_shared<AppMenuCubit>(),
                          [this](int index, QWidget *parent) -> QWidget * {
                              if (index != AppMenuIndex::Settings) {
                                  return nullptr;
                              }
                              return new OperatorsTab(m_env->getUsers(), m_env->createUser(), m_env->updateUser(),
                                                      m_env->deleteUser(), m_env->auth, parent);
                          });
        screen.resize(1200, 800);
        screen.show();
        m_env->auth->login("boss", "pw");
        // The menu entry is awaited until it becomes visible after the sign-in.
        QTRY_VERIFY(visible<QPushButton>(&screen, "menuEntry4"));
        QTest::mouseClick(visible<QPushButton>(&screen, "menuEntry4"), Qt::LeftButton);
        QTRY_VERIFY(visible<QWidget>(&screen, QStringLiteral("userCard_%1").arg(id)));
        QTest::mouseClick(visible<QWidget>(&screen, QStringLiteral("userCard_%1").arg(id))
                              ->findChild<QToolButton *>("editUserButton"),
                          Qt::LeftButton);
        QLineEdit *identifiant = visible<AppTextInput>(&screen, "identifiantInput")->lineEdit();
        identifiant->clear();
        QTest::keyClicks(identifiant, "patron");
        QTest::mouseClick(visible<QPushButton>(&screen, "saveUserButton"), Qt::LeftButton);
        // Renaming the signed-in user must update both the top-bar label and signedInUser to the
        // new identifiant, while the screen stays on the Paramétrages page.
        QTRY_COMPARE(visible<QLabel>(&screen, "currentUsernameLabel")->text(), QStringLiteral("patron"));
        QCOMPARE(m_env->auth->signedInUser()->username, QStringLiteral("patron"));
        QCOMPARE(visible<QLabel>(&screen, "menuTitleLabel")->text(), QStringLiteral("Paramétrages"));
    }
};

QTEST_MAIN(OperatorsTabTests)
#include "tst_operators_tab.moc"
