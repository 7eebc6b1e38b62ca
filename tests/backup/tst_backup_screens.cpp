// The backup screens over the real wiring: the "Sauvegardes" tab (backup
// now, restore with its checks and confirmation), the administrator's alert
// when the automatic backup fails, and the "À propos" screen.
#include "app/app_windows.h"
#include "app/init_dependencies.h"
#include "app/screen_factories.h"
#include "core/common/app_menu_state/app_menu_item.h"
#include "core/common/screens/main_screen.h"
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/dialogs.h"
#include "core/constants/app_version.h"
#include "core/database/app_database.h"
#include "core/database/schema.h"
#include "core/dependencies/service_locator.h"
#include "features/about/presentation/screens/about_screen.h"
#include "features/authentication/domain/usecases/create_local_user_use_case.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/backup/data/datasources/backup_local_data_source.h"
#include "features/backup/presentation/state/backup_monitor.h"
#include "features/backup/presentation/widgets/backup_settings_tab.h"
#include "support/screen_geometry.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>

#include <SQLiteCpp/Database.h>

using namespace tarvola;

// Test fixture that drives the real backup screens through the objects registered in sl, with
// m_home as the temporary home for the whole run. QtTest runs the private slots in their order of
// declaration, and later slots rely on earlier ones. The restore test counts the weighings the
// others leave behind, and the about test reads the last backup written by the failed-backup test.
class BackupScreensTest : public QObject {
    Q_OBJECT

    testing::TemporaryHome m_home;

    // Looks up the shared database in sl on every call, so it is usable only between
    // initDependancies() in initTestCase and sl.reset() in cleanupTestCase.
    AppDatabase &db() { return *sl.get<AppDatabase>(); }
    std::shared_ptr<AuthCubit> auth() { return sl.get<AuthCubit>(); }

    // Inserts count rows whose codes are the prefix and the index, each with a weight1 of 900. For
    // example, prefix "A" and count 2 give "A-0" and "A-1".
    void addWeighings(int count, const QString &prefix)
    {
        for (int index = 0; index < count; ++index) {
            db::WeighingsCompanion row;
            row.weighingCode = QStringLiteral("%1-%2").arg(prefix).arg(index);
            row.weight1 = 900.0;
            db().insertWeighing(row);
        }
    }

    // Starts a login and polls for up to 20 s, processing events, until the cubit reaches
    // AuthAuthenticated. On timeout, the failure text shows the state it was left in.
    void signIn(const QString &username, const QString &password)
    {
        auth()->login(username, password);
        // The state's kind is told when it fails: 1 loading, 3 signed out,
        // 5 a failure (its message follows).
        const auto stateNow = [this] {
            // Reads the state once, so the index and the failure message come from the same
            // snapshot.
            const AuthState state = auth()->state();
            const auto *failure = std::get_if<AuthFailureState>(&state);
            return QStringLiteral("state %1 %2").arg(state.index()).arg(failure ? failure->failure.message : QString());
        };
        QTRY_VERIFY2_WITH_TIMEOUT(std::holds_alternative<AuthAuthenticated>(auth()->state()), qPrintable(stateNow()),
                                  20000);
    }

    // Gives an empty string when AppNotice::of finds no notice. A startsWith or contains check
    // inside a QTRY loop then just keeps polling instead of dereferencing null.
    static QString noticeOf(QWidget *widget)
    {
        auto *notice = AppNotice::of(widget);
        return notice ? notice->text() : QString();
    }

    // Gives the objectName of the main screen's current view, or an empty string when there is no
    // MainScreen or no view yet. Tests compare it with "loginScreen", "setupScreen" or
    // "workingLayout".
    static QString currentView(QWidget *window)
    {
        auto *screen = window->findChild<MainScreen *>();
        return screen && screen->currentView() ? screen->currentView()->objectName() : QString();
    }

    // The notice a person sees: shown, inside the window, and covered by no
    // widget stacked above it or above one of its parents.
    static bool noticeIsSeen(QWidget *window, const QString &startsWith)
    {
        // Only the first visible notice whose text has the prefix is judged: the loop returns from
        // inside for that notice, whether or not it is seen.
        for (auto *notice : window->findChildren<AppNotice *>()) {
            if (!notice->isVisible() || !notice->text().startsWith(startsWith)) {
                continue;
            }
            // Maps the notice's top-left corner into window coordinates. A notice of 300×40 mapped
            // to (10, 550) covers x 10 to 309 and y 550 to 589.
            const QRect area(notice->mapTo(window, QPoint(0, 0)), notice->size());
            // A notice partly outside the window counts as unseen. In a 1024×600 window, the
            // example above fits, because its last row is 589.
            if (!window->rect().contains(area)) {
                return false;
            }
            // Climbs from the notice up to the window. At each level, siblings after the widget in
            // its parent's children list are painted above it, because raise() moves a widget to
            // the end of that list.
            for (QWidget *widget = notice; widget != window; widget = widget->parentWidget()) {
                const QObjectList siblings = widget->parentWidget()->children();
                for (qsizetype index = siblings.indexOf(widget) + 1; index < siblings.size(); ++index) {
                    auto *above = qobject_cast<QWidget *>(siblings.at(index));
                    // Skips children that are not widgets, hidden widgets and separate top-level
                    // windows such as dialogs. Only an overlapping widget drawn inside the same
                    // window hides the notice.
                    if (above && above->isVisible() && !above->isWindow() &&
                        QRect(above->mapTo(window, QPoint(0, 0)), above->size()).intersects(area)) {
                        return false;
                    }
                }
            }
            return true;
        }
        // No visible notice with the prefix was found.
        return false;
    }

private slots:
    // Creating the first administrator "chef" also signs that user in, so the test waits for
    // AuthAuthenticated before adding the operator "awa". signIn later uses these same passwords.
    void initTestCase()
    {
        initDependancies();
        auth()->createFirstAdmin(QStringLiteral("chef"), QStringLiteral("motdepasse1"));
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<AuthAuthenticated>(auth()->state()), 20000);
        UserEntity operatorUser;
        operatorUser.username = QStringLiteral("awa");
        operatorUser.passwordHash = QStringLiteral("motdepasse2");
        QVERIFY(sl.get<CreateLocalUserUseCase>()->call(operatorUser).has_value());
    }
    // Releases every shared object held by the locator once all slots have run.
    void cleanupTestCase() { sl.reset(); }

    // Trace of the counts: the backup holds the 2 "A" rows, the live database then has 2 + 3 = 5,
    // and the confirmed restore brings it back to 2.
    void backupNowThenRestoreIt()
    {
        addWeighings(2, QStringLiteral("A"));
        std::unique_ptr<BackupSettingsTab> tab(createBackupSettingsTab());
        tab->show();
        auto *last = tab->findChild<QLabel *>(QStringLiteral("lastBackupText"));
        // At this point no daily copy exists yet, so the tab shows its empty-history text.
        QTRY_COMPARE(last->text(), QStringLiteral("Aucune sauvegarde quotidienne pour l'instant."));

        // "Sauvegarder maintenant" to a chosen place (a USB key).
        const QString usb = QDir(m_home.path()).filePath(QStringLiteral("cle/tarvola-copie"));
        QVERIFY(QDir().mkpath(QFileInfo(usb).absolutePath()));
        // Primes the answer of the next file dialog, so the click opens no blocking dialog.
        FileDialogs::setNextFileName(usb);
        QTest::mouseClick(tab->findChild<QPushButton *>(QStringLiteral("backupNowButton")), Qt::LeftButton);
        QTRY_VERIFY(noticeOf(tab.get()).startsWith(QStringLiteral("Sauvegarde enregistrée : ")));
        QVERIFY(QFile::exists(usb + QStringLiteral(".db"))); // the extension is added
        addWeighings(3, QStringLiteral("B"));

        // A file that is no backup is refused; nothing else happens.
        const QString list = QDir(m_home.path()).filePath(QStringLiteral("cle/liste.db"));
        {
            QFile file(list);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // These bytes are not an SQLite file, so the tab must reject the file before asking
            // any confirmation.
            file.write("pas une base");
        }
        FileDialogs::setNextFileName(list);
        QTest::mouseClick(tab->findChild<QPushButton *>(QStringLiteral("restoreBackupButton")), Qt::LeftButton);
        QTRY_VERIFY(noticeOf(tab.get()).contains(QStringLiteral("n'est pas une base de données SQLite")));
        // Waits for the button to be enabled again before the next click, so that click does not
        // land while it is still disabled.
        QTRY_VERIFY(tab->findChild<QPushButton *>(QStringLiteral("restoreBackupButton"))->isEnabled());
        // The refused file left the 5 live rows untouched.
        QCOMPARE(db().getAllWeighings().size(), 5);

        // Answering "Annuler" to the confirmation changes nothing either.
        FileDialogs::setNextFileName(usb + QStringLiteral(".db"));
        ConfirmationDialog::setNextAnswer(false);
        QTest::mouseClick(tab->findChild<QPushButton *>(QStringLiteral("restoreBackupButton")), Qt::LeftButton);
        // The question counts the rows in the chosen copy (2), not the 5 in the live database, and
        // it names the file.
        QTRY_VERIFY(ConfirmationDialog::lastQuestion().contains(QStringLiteral("Elle contient 2 pesées")));
        QVERIFY(ConfirmationDialog::lastQuestion().contains(QStringLiteral("« tarvola-copie.db » du ")));
        QTRY_VERIFY(tab->findChild<QPushButton *>(QStringLiteral("restoreBackupButton"))->isEnabled());
        QCOMPARE(db().getAllWeighings().size(), 5);

        // Confirmed: the data is replaced and the session ends.
        FileDialogs::setNextFileName(usb + QStringLiteral(".db"));
        ConfirmationDialog::setNextAnswer(true);
        QTest::mouseClick(tab->findChild<QPushButton *>(QStringLiteral("restoreBackupButton")), Qt::LeftButton);
        // Restoring replaces the whole database, so the wait is longer than the default.
        QTRY_VERIFY_WITH_TIMEOUT(noticeOf(tab.get()).startsWith(QStringLiteral("Sauvegarde restaurée.")), 20000);
        QTRY_VERIFY(std::holds_alternative<AuthUnauthenticated>(auth()->state()));
        QCOMPARE(db().getAllWeighings().size(), 2);
        const QString kept = sl.get<IBackupLocalDataSource>()->backupDirectory();
        // Exactly one safety copy of the replaced data, named tarvola-avant-restauration-*.db,
        // must now sit in the backup directory.
        QCOMPARE(QDir(kept).entryList({QStringLiteral("tarvola-avant-restauration-*.db")}).size(), 1);
    }

    // Blocks the daily-copy folder with a file, then checks who is told about the failure, and how
    // often.
    void failedAutomaticBackupIsToldToTheAdministratorOnce()
    {
        // The folder of the daily copies cannot be made: a file is in the way.
        const QString folder = sl.get<IBackupLocalDataSource>()->backupDirectory();
        // Removes the folder and creates an empty file at the same path, so the folder cannot be
        // created.
        QDir(folder).removeRecursively();
        {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        // Whatever happens here, the tests that follow find a usable folder.
        const auto unblock = qScopeGuard([folder] {
            if (QFileInfo(folder).isFile()) {
                QFile::remove(folder);
            }
        });
        auto window = createMainApp();
        window->show();
        QTRY_COMPARE_WITH_TIMEOUT(currentView(window.get()), QStringLiteral("loginScreen"), 20000);
        auto monitor = sl.get<BackupMonitor>();
        // Looked up on each call, because the alert is created when shown and destroyed when
        // closed.
        const auto alert = [&window] { return window->findChild<QMessageBox *>(QStringLiteral("backupAlertDialog")); };

        signIn(QStringLiteral("awa"), QStringLiteral("motdepasse2"));
        // Waits until the monitor has finished a run and holds a report for the operator's
        // sign-in.
        QTRY_VERIFY(monitor->state().lastReport && !monitor->state().running);
        // Gives an alert time to appear; without this pause, the check on the next line could pass
        // only because it ran too early.
        QTest::qWait(100);
        QVERIFY(!alert()); // an operator is not told
        auth()->logout();
        QTRY_VERIFY(!monitor->state().running);

        signIn(QStringLiteral("chef"), QStringLiteral("motdepasse1"));
        QTRY_VERIFY_WITH_TIMEOUT(alert() && alert()->isVisible(), 10000);
        QVERIFY2(alert()->text().startsWith(QStringLiteral("La sauvegarde automatique n'a pas pu être faite")),
                 qPrintable(alert()->text()));
        QVERIFY(alert()->text().contains(QStringLiteral("Aucune sauvegarde valide n'existe encore.")));
        // No restore offer is shown, because no valid backup exists to restore from.
        QVERIFY(!alert()->findChild<QPushButton *>(QStringLiteral("restoreFromAlertButton")));
        QTest::mouseClick(alert()->findChild<QPushButton *>(QStringLiteral("closeAlertButton")), Qt::LeftButton);
        // Closing the alert destroys it, so findChild no longer finds it.
        QTRY_VERIFY(!alert());

        // Signing in again retries; the same failure is not told twice.
        auth()->logout();
        QTRY_VERIFY(!monitor->state().running);
        signIn(QStringLiteral("chef"), QStringLiteral("motdepasse1"));
        QTRY_VERIFY(!monitor->state().running);
        // Leaves time for a repeated alert to appear before asserting that none did.
        QTest::qWait(200);
        QVERIFY(!alert());

        // Once the folder can be made, the next sign-in writes today's copy.
        QFile::remove(folder);
        auth()->logout();
        QTRY_VERIFY_WITH_TIMEOUT(
            monitor->state().lastReport && monitor->state().lastReport->status == DailyBackupStatus::Written, 20000);
        // Destroys the window before the next slot builds its own.
        window.reset();
    }

    // Restored from the settings, the session ends: the notice that says so
    // is seen on the sign-in screen that follows.
    void restoreNoticeIsSeenOnTheSignInScreen()
    {
        const QString copy = QDir(m_home.path()).filePath(QStringLiteral("cle/pour-restaurer.db"));
        // Writes a copy of the current data outside the backups folder, to be restored through the
        // settings tab.
        sl.get<IBackupLocalDataSource>()->backupTo(copy);
        auto window = createMainApp();
        // The size of a small station screen; the notice must still fit inside it.
        window->resize(1024, 600);
        window->show();
        QTRY_COMPARE_WITH_TIMEOUT(currentView(window.get()), QStringLiteral("loginScreen"), 20000);
        signIn(QStringLiteral("chef"), QStringLiteral("motdepasse1"));
        QTRY_COMPARE(currentView(window.get()), QStringLiteral("workingLayout"));
        // The menu entry's object name is "menuEntry" followed by the numeric value of
        // AppMenuIndex::Settings.
        QTest::mouseClick(
            window->findChild<QAbstractButton *>(QStringLiteral("menuEntry%1").arg(AppMenuIndex::Settings)),
            Qt::LeftButton);
        QTabWidget *tabs = nullptr;
        // The assignment inside the QTRY keeps the found widget once it appears; the double
        // parentheses mark it as intended.
        QTRY_VERIFY((tabs = window->findChild<QTabWidget *>(QStringLiteral("parametragesTabs"))));
        // Selects the tab by its visible text. If no tab matches, the current tab stays, and the
        // wait for the restore button fails.
        for (int index = 0; index < tabs->count(); ++index) {
            if (tabs->tabText(index) == QStringLiteral("Sauvegardes")) {
                tabs->setCurrentIndex(index);
            }
        }
        QPushButton *restore = nullptr;
        QTRY_VERIFY((restore = window->findChild<QPushButton *>(QStringLiteral("restoreBackupButton"))) &&
                    restore->isVisible());
        FileDialogs::setNextFileName(copy);
        ConfirmationDialog::setNextAnswer(true);
        QTest::mouseClick(restore, Qt::LeftButton);
        // A confirmed restore ends the session, so the window returns to the sign-in screen.
        QTRY_COMPARE_WITH_TIMEOUT(currentView(window.get()), QStringLiteral("loginScreen"), 20000);
        QTRY_VERIFY(noticeIsSeen(window.get(), QStringLiteral("Sauvegarde restaurée.")));
        QTest::qWait(1000); // still there once the sign-in screen has settled
        QVERIFY(noticeIsSeen(window.get(), QStringLiteral("Sauvegarde restaurée.")));
        window.reset();
    }

    // No user (a disk replaced, the database deleted) but copies in the
    // backups' folder: the setup screen offers to restore one beside
    // creating an administrator; the restored station then asks to sign in.
    void setupScreenOffersARestoreWhenCopiesExist()
    {
        const QString folder = sl.get<IBackupLocalDataSource>()->backupDirectory();
        const QString copy = QDir(m_home.path()).filePath(QStringLiteral("cle/avant-la-panne.db"));
        sl.get<IBackupLocalDataSource>()->backupTo(copy);
        QVERIFY(QDir().mkpath(folder));
        // Puts the copy into the backups folder under a dated daily-copy name, so the setup screen
        // can find it.
        QVERIFY(QFile::copy(copy, QDir(folder).filePath(QStringLiteral("tarvola-2024-03-14.db"))));
        // Remembered so the count after the restore can be compared with the data before the users
        // were deleted.
        const int weighings = db().getAllWeighings().size();
        // Deleting every user on the database thread makes the next window open on the setup
        // screen.
        db().runInDatabaseThread([](SQLite::Database &raw) { raw.exec("DELETE FROM users"); });

        // Without copies, a plain setup screen.
        const QString away = folder + QStringLiteral("-ailleurs");
        // Moves the folder away so that, for the first window, no copies exist.
        QVERIFY(QDir().rename(folder, away));
        auto window = createMainApp();
        window->show();
        QTRY_COMPARE_WITH_TIMEOUT(currentView(window.get()), QStringLiteral("setupScreen"), 20000);
        // Gives the offer time to appear, so its absence on the next line means something.
        QTest::qWait(300);
        QVERIFY(!window->findChild<QPushButton *>(QStringLiteral("restoreFromSetupButton")));
        window.reset();

        // Puts the copies back for the second window.
        QVERIFY(QDir().rename(away, folder));
        window = createMainApp();
        window->resize(1024, 600);
        window->show();
        QTRY_COMPARE_WITH_TIMEOUT(currentView(window.get()), QStringLiteral("setupScreen"), 20000);
        QPushButton *restore = nullptr;
        QTRY_VERIFY((restore = window->findChild<QPushButton *>(QStringLiteral("restoreFromSetupButton"))) &&
                    restore->isVisible());
        QCOMPARE(restore->text(), QStringLiteral("Restaurer une sauvegarde…"));
        QVERIFY(window->findChild<QPushButton *>(QStringLiteral("createAccountButton"))->isVisible());
        // Every control of the card keeps an area of its own on a small
        // station screen, the offer included, and the offer is clicked
        // where a person sees it.
        QCoreApplication::processEvents();
        // Returns one text per layout fault found in the window; an empty list means every control
        // has its own area.
        const QStringList faults = testing::geometryFaults(window.get(), QStringLiteral("setup with restore offer"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        FileDialogs::setNextFileName(QDir(folder).filePath(QStringLiteral("tarvola-2024-03-14.db")));
        ConfirmationDialog::setNextAnswer(true);
        // Returns an empty string when the click landed on the button where it is drawn, or a
        // reason otherwise.
        const QString clicked = testing::clickWhereShown(restore);
        QVERIFY2(clicked.isEmpty(), qPrintable(clicked));
        QTRY_COMPARE_WITH_TIMEOUT(currentView(window.get()), QStringLiteral("loginScreen"), 20000);
        QTRY_VERIFY(noticeIsSeen(window.get(), QStringLiteral("Sauvegarde restaurée.")));
        // The restored copy brings back the same number of weighings as before the users were
        // deleted.
        QCOMPARE(db().getAllWeighings().size(), weighings);
        // The copy also holds the users, so "chef" can sign in again with the old password.
        signIn(QStringLiteral("chef"), QStringLiteral("motdepasse1"));
        window.reset();
    }

    void aboutScreenTellsVersionFileSchemaAndLastBackup()
    {
        std::unique_ptr<AboutScreen> about(createAboutScreen());
        about->show();
        const auto text = [&about](const char *name) {
            return about->findChild<QLabel *>(QString::fromLatin1(name))->text();
        };
        QTRY_COMPARE(text("aboutVersion"), QString::fromLatin1(kApplicationVersion));
        // A non-empty version keeps the comparison above from passing on an empty label.
        QVERIFY(!QString::fromLatin1(kApplicationVersion).isEmpty());
        // The label shows the database path with the platform's native separators.
        QCOMPARE(text("aboutDatabasePath"), QDir::toNativeSeparators(db().connection()->filePath()));
        QCOMPARE(text("aboutSchemaVersion"), QString::number(db::kSchemaVersion));
        const auto lastBackup = sl.get<IBackupLocalDataSource>()->lastBackupTime();
        QVERIFY(lastBackup.has_value()); // written at the end of the test above
        // The label shows day/month/year, the word "à", then hours:minutes of the last backup.
        QCOMPARE(text("aboutLastBackup"), lastBackup->toString(QStringLiteral("dd/MM/yyyy à HH:mm")));
    }
};

// Builds the application object and runs the private slots in their order of declaration.
QTEST_MAIN(BackupScreensTest)
#include "tst_backup_screens.moc"
