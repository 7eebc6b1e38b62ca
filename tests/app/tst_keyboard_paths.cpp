/*
 * Drives the real main window by keyboard, over the application's own dependency wiring and a
 * database file in a temporary home. initTestCase builds the wiring once, creates the first
 * administrator, logs out and signs in through the login screen. Every test slot then shares that
 * one signed-in window and database, and QTest runs the slots in declaration order. Later slots
 * therefore see what earlier ones left, such as seeded weighings and saved company settings. The
 * weighing slots return their screen to its list before ending. The helpers find widgets by object
 * name and report where the keyboard focus is.
 */
#include "app/app_windows.h"
#include "app/init_dependencies.h"
#include "core/common/app_menu_state/app_menu_item.h"
#include "core/common/screens/main_screen.h"
#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/dialogs.h"
#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/backup/presentation/widgets/backup_settings_tab.h"
#include "features/company_settings/presentation/widgets/company_settings_form.h"
#include "features/pesee/presentation/screens/pesee_screen.h"
#include "features/statistics/presentation/screens/statistics_screen.h"
#include "support/seed_weighings.h"
#include "support/sign_in.h"
#include "support/test_environment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace tarvola;

// The main window driven by the keyboard only, as the station's staff do
// all day: the application's own window over its real wiring and a real
// database file, with the theme of the product.
class KeyboardPathsTest : public QObject {
    Q_OBJECT

    testing::TemporaryHome m_home;
    // The window is created in initTestCase and reset in cleanupTestCase before sl, so its screens
    // go before the services they hold.
    std::unique_ptr<QWidget> m_window;

    // Returns null when no child has that name; callers check it with QVERIFY or QTRY_VERIFY.
    template <class T> T *find(const QString &name) { return m_window->findChild<T *>(name); }

    QWidget *focus() const { return m_window->focusWidget(); }
    // "(none)" gives a failed QTRY_COMPARE a readable value instead of an empty name.
    QString focusName() const { return focus() ? focus()->objectName() : QStringLiteral("(none)"); }

    // True only when the focus sits inside the working pane, not in the menu or elsewhere in the
    // window.
    bool focusInWorkingArea() const
    {
        // This expects a MainScreen under the window, which the signed-in layout provides.
        auto *pane = m_window->findChild<MainScreen *>()->workingPane();
        return focus() && pane && pane->isAncestorOf(focus());
    }

    // The widget of the current menu entry; openByEnter reads its "menuIndex" property to know
    // which entry is on view.
    QWidget *content() const { return m_window->findChild<MainScreen *>()->workingPane()->content(); }

    QString noticeText() const
    {
        // A hidden notice counts as empty, so QTRY waits for a notice to actually show.
        auto *notice = AppNotice::of(m_window.get());
        return notice && notice->isVisible() ? notice->text() : QString();
    }

    // Selects a menu entry with the keyboard: its button takes the focus,
    // Enter opens it.
    void openByEnter(int menuIndex)
    {
        auto *entry = find<QPushButton>(QStringLiteral("menuEntry%1").arg(menuIndex));
        QVERIFY(entry);
        // The tab-focus reason gives the focus as keyboard navigation would, before Return is sent
        // to the button.
        entry->setFocus(Qt::TabFocusReason);
        QTest::keyClick(entry, Qt::Key_Return);
        // The content is swapped after the key event, so the check retries until the new screen's
        // index appears.
        QTRY_COMPARE(content()->property("menuIndex").toInt(), menuIndex);
    }

    PeseeScreen *weighingScreen()
    {
        openByEnter(AppMenuIndex::Weighing);
        // This is null if the content is not a PeseeScreen; callers verify it.
        return qobject_cast<PeseeScreen *>(content());
    }

    // Dark-green pixels turned amber at the edge of a button: the focus ring.
    static int amberPixels(const QImage &image)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                // Amber here means red above 200, green above 150 and blue below 80. For example,
                // (230, 170, 40) counts and (20, 90, 40) does not.
                if (colour.red() > 200 && colour.green() > 150 && colour.blue() < 80) {
                    ++count;
                }
            }
        }
        return count;
    }

private slots:
    void initTestCase()
    {
        // The look is applied before any widget exists, so every widget is built with the
        // product's theme.
        applyApplicationLook();
        initDependancies();
        auto auth = sl.get<AuthCubit>();
        auth->createFirstAdmin(QStringLiteral("admin"), QStringLiteral("motdepasse1"));
        // Creating the administrator signs in asynchronously; the slot waits up to 20 s for the
        // authenticated state.
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<AuthAuthenticated>(auth->state()), 20000);
        // Logging out makes the window open on its login screen, which the slot then passes with
        // the keyboard.
        auth->logout();
        m_window = createMainApp();
        // 1280x800 is the size the window is designed for.
        m_window->resize(1280, 800);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        testing::signInThroughLoginScreen(m_window.get(), QStringLiteral("admin"), QStringLiteral("motdepasse1"));
    }

    void cleanupTestCase()
    {
        // The window goes first, then the service locator, while the application object still
        // exists.
        m_window.reset();
        sl.reset();
    }

    void enterOpensTheFocusedMenuEntry_data()
    {
        QTest::addColumn<int>("key");
        // Each row sends one of the two keys that mean Enter.
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter);
    }

    void enterOpensTheFocusedMenuEntry()
    {
        QFETCH(int, key);
        // Starting from Home ensures that opening Statistics changes the content.
        openByEnter(AppMenuIndex::Home);
        auto *entry = find<QPushButton>(QStringLiteral("menuEntry%1").arg(AppMenuIndex::Statistics));
        entry->setFocus(Qt::TabFocusReason);
        // The keypad's Enter arrives with the keypad modifier, as a real keypad sends it.
        QTest::keyClick(entry, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QTRY_VERIFY(qobject_cast<StatisticsScreen *>(content()));
        QCOMPARE(find<QLabel>("menuTitleLabel")->text(), QStringLiteral("Statistiques"));
    }

    void ctrlNOpensTheFirstWeighingFormFromEveryScreen_data()
    {
        QTest::addColumn<int>("menuIndex");
        QTest::newRow("Accueil") << int(AppMenuIndex::Home);
        QTest::newRow("Effectuer pesée") << int(AppMenuIndex::Weighing);
        QTest::newRow("Clients") << int(AppMenuIndex::Clients);
        QTest::newRow("Statistiques") << int(AppMenuIndex::Statistics);
        QTest::newRow("Paramétrages") << int(AppMenuIndex::Settings);
        QTest::newRow("À propos") << int(AppMenuIndex::About);
    }

    void ctrlNOpensTheFirstWeighingFormFromEveryScreen()
    {
        // Each row starts the shortcut from a different screen.
        QFETCH(int, menuIndex);
        openByEnter(menuIndex);
        // The shortcut is pressed only once the focus is inside the working area.
        QTRY_VERIFY(focusInWorkingArea());
        QTest::keyClick(focus(), Qt::Key_N, Qt::ControlModifier);
        QPointer<PeseeScreen> screen;
        // The QPointer reads null instead of dangling if the screen is destroyed before the later
        // checks.
        QTRY_VERIFY(screen = qobject_cast<PeseeScreen *>(content()));
        QTRY_COMPARE(screen->mode(), WeighingViewMode::newWeighing);
        QTRY_COMPARE(focusName(), QStringLiteral("farmerSearchEdit"));
        // The menu marks the entry on view.
        QVERIFY(find<QPushButton>(QStringLiteral("menuEntry%1").arg(AppMenuIndex::Weighing))
                    ->property("selected")
                    .toBool());

        // Again in the form: what was typed stays.
        QTest::keyClicks(focus(), "Ko");
        QTest::keyClick(focus(), Qt::Key_N, Qt::ControlModifier);
        // A fixed wait is used because nothing should change; a QTRY would pass at once on the
        // unchanged text.
        QTest::qWait(50);
        QCOMPARE(find<QLineEdit>("farmerSearchEdit")->text(), QStringLiteral("Ko"));
        // Primes the next confirmation dialog's answer to yes before showList takes the screen
        // back to its list.
        ConfirmationDialog::setNextAnswer(true);
        screen->showList();
    }

    void enterSavesTheCompanyForm()
    {
        openByEnter(AppMenuIndex::Settings);
        auto *form = find<CompanySettingsForm>("companySettingsForm");
        QVERIFY(form);
        auto *edit = form->findChild<QPushButton *>("editButton");
        auto *name = form->findChild<QWidget *>("nameInput")->findChild<QLineEdit *>();
        // Once read, the form shows; "Modifier" has the keyboard, Enter presses it.
        QTRY_VERIFY(edit->isVisible() && name->isVisible());
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        auto *save = form->findChild<QPushButton *>("saveButton");
        QTRY_VERIFY(save->isVisible());
        // Enter reaches "Valider" because it is the default button.
        QVERIFY(save->isDefault());
        QCOMPARE(save->toolTip(), QStringLiteral("Valider (Entrée)"));
        QTRY_COMPARE(focus(), name);
        QTest::keyClicks(name, "Cooperative de Soubre");
        // An invalid telephone: Enter checks the form as "Valider" does.
        auto *phone = form->findChild<QWidget *>("phoneInput")->findChild<QLineEdit *>();
        phone->setFocus();
        // "08" is too short a telephone number, so the form must refuse it.
        QTest::keyClicks(phone, "08");
        QTest::keyClick(phone, Qt::Key_Return);
        // The fixed wait gives a wrong save time to happen. The checks below expect no company
        // settings stored yet, so this slot relies on none before it saving them.
        QTest::qWait(100);
        QVERIFY(save->isVisible());
        QVERIFY(!sl.get<AppDatabase>()->getCompanySettings());

        phone->clear();
        // Ten digits are accepted, so this Enter saves.
        QTest::keyClicks(phone, "0701020304");
        QTest::keyClick(phone, Qt::Key_Return);
        QTRY_COMPARE(noticeText(), QStringLiteral("Informations sauvegardées"));
        QTRY_VERIFY(!save->isVisible());
        const auto stored = sl.get<AppDatabase>()->getCompanySettings();
        QVERIFY(stored);
        QCOMPARE(stored->name, QStringLiteral("Cooperative de Soubre"));
        // The form stays in the keyboard's hands: "Modifier" has it.
        QTRY_COMPARE(focus(), static_cast<QWidget *>(edit));
    }

    void theCompletionBandClosesIntoThePendingList_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Escape") << true;
        QTest::newRow("Fermer") << false;
    }

    void theCompletionBandClosesIntoThePendingList()
    {
        QFETCH(bool, byEscape);
        auto database = sl.get<AppDatabase>();
        // One pending weighing in the list, one just completed.
        const QString suffix = byEscape ? QStringLiteral("1") : QStringLiteral("2");
        // The pending weighing has only its first weight; the completed one has both weights and a
        // net weight.
        testing::seedWeighing(*database, {.code = QStringLiteral("20240315-010") + suffix,
                                          .status = WeighingStatus::inProgress,
                                          .firstAt = QDateTime::currentDateTime(),
                                          .weight1 = 900.0});
        const QString code = QStringLiteral("20240315-020") + suffix;
        const qint64 id = testing::seedWeighing(
            *database,
            {.code = code, .weight1 = 1500.0, .secondAt = QDateTime::currentDateTime(), .netWeight = 1000.0});
        auto *screen = weighingScreen();
        QVERIFY(screen);
        auto *table = find<QTableWidget>("pendingTable");
        QTRY_VERIFY(table && table->isVisible() && table->rowCount() > 0);
        WeighingEntity completed;
        completed.id = id;
        completed.weighingCode = code;
        // The band opens over the list with the focus on its print button.
        screen->showCompletedWeighing(completed);
        auto *print = find<QPushButton>("printTicketButton");
        QTRY_VERIFY(print && print->hasFocus());
        if (byEscape) {
            QTest::keyClick(print, Qt::Key_Escape);
        } else {
            auto *close = find<QAbstractButton>("closeCompletedBandButton");
            QCOMPARE(close->toolTip(), QStringLiteral("Fermer (Échap)"));
            // Two Tabs from the print button reach the close button; this depends on the band's
            // tab order.
            QTest::keyClick(print, Qt::Key_Tab);
            QTest::keyClick(focus(), Qt::Key_Tab);
            QCOMPARE(focus(), static_cast<QWidget *>(close));
            QTest::keyClick(close, Qt::Key_Space);
        }
        QTRY_VERIFY(!screen->completedBand()->isVisible());
        // After closing, the keyboard lands in the pending list, ready for Enter.
        QTRY_COMPARE(focusName(), QStringLiteral("pendingTable"));
        QVERIFY(focusInWorkingArea());
        // And the list answers at once: Enter opens the selected row.
        QTest::keyClick(table, Qt::Key_Return);
        QTRY_COMPARE(screen->mode(), WeighingViewMode::secondWeighing);
        ConfirmationDialog::setNextAnswer(true);
        // Returns the screen to its list for the following slots.
        screen->showList();
    }

    // The save dialog of a real desktop is a window of its own: when it
    // closes, the main window is not active yet while the copy starts.
    void savingABackupLeavesTheFocusOnItsButton()
    {
        openByEnter(AppMenuIndex::Settings);
        auto *tabs = find<QTabWidget>("parametragesTabs");
        // The tab is found by its title, not its position.
        for (int index = 0; index < tabs->count(); ++index) {
            if (tabs->tabText(index) == QStringLiteral("Sauvegardes")) {
                tabs->setCurrentIndex(index);
            }
        }
        auto *tab = find<BackupSettingsTab>("backupSettingsTab");
        auto *button = find<QPushButton>("backupNowButton");
        QTRY_VERIFY(tab && button->isVisible());
        button->setFocus();
        // A separate top-level window takes the activation, as a desktop save dialog does; the
        // main window is reactivated only after backupNow has started.
        QWidget dialog;
        dialog.setWindowTitle(QStringLiteral("Sauvegarder maintenant"));
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        const QString target = QDir(m_home.path()).filePath(QStringLiteral("cle-usb.db"));
        // Supplies the file name that backupNow receives when it asks for one.
        FileDialogs::setNextFileName(target);
        tab->backupNow();
        dialog.close();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // The copy and its notice may take a while, hence the 20 s timeouts.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(noticeText().startsWith(QStringLiteral("Sauvegarde enregistrée")), 20000);
        // The focus must come back to the button once the copy ends, even though the main window
        // was inactive when it started.
        QTRY_COMPARE(focus(), static_cast<QWidget *>(button));
        QVERIFY(focusInWorkingArea());
    }

    // The dark-green "Valider" shows the focus by an amber ring.
    void theFocusRingShowsOnDarkGreenButtons()
    {
        QWidget holder;
        auto *validate = new AppValidationButton(QStringLiteral("Valider"), {}, true, &holder);
        auto *other = new QPushButton(QStringLiteral("Autre"), &holder);
        // The second button sits below the first, so grabbing "Valider" never includes it.
        other->move(0, 60);
        holder.resize(200, 120);
        holder.show();
        holder.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&holder));
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        // Measured while the other button has the focus; it must be 0, so the amber seen later
        // comes from the focus alone.
        const int unfocused = amberPixels(validate->grab().toImage());
        validate->setFocus();
        QTRY_VERIFY(validate->hasFocus());
        const QImage focused = validate->grab().toImage();
        QCOMPARE(unfocused, 0);
        // A ring all round: at least the length of its two long sides.
        QVERIFY2(amberPixels(focused) >= 2 * validate->width(), qPrintable(QString::number(amberPixels(focused))));
    }
};

// Creates the QApplication and runs the private slots in declaration order; the data slots feed
// their rows to the slot of the same name.
QTEST_MAIN(KeyboardPathsTest)
#include "tst_keyboard_paths.moc"
