// Every screen a station's staff can reach, on a small station display
// (1024x600) and a full-HD one (1920x1080): each visible control has an area
// of its own inside its window, and no two inputs or buttons lie on each
// other. Screens are reached as a user reaches them, by clicking what is
// shown (the menu entries, the buttons that open the dialogs), over the
// application's real wiring and a real database file.

#include "app/app_windows.h"
#include "app/init_dependencies.h"
#include "core/common/app_menu_state/app_menu_item.h"
#include "core/common/screens/main_screen.h"
#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "support/screen_geometry.h"
#include "support/seed_weighings.h"
#include "support/test_environment.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace tarvola;

namespace {

// The first size is also the one the window returns to after each check, so every step starts from
// the small display.
const QList<QSize> kDisplaySizes{QSize(1024, 600), QSize(1920, 1080)};
// Credentials used both to create the first admin and to sign in again through the login form.
const QString kAdmin = QStringLiteral("admin");
const QString kPassword = QStringLiteral("motdepasse1");

// Formats a size for messages, such as "1024x600".
QString sizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// The first visible widget of type T named `name` (or whose name starts
// with it, for names that carry a row's code).
template <class T = QAbstractButton> T *shown(QWidget *root, const QString &name)
{
    // Unlike an exact-name lookup, this matches by prefix, so "secondWeighingButton_" finds the
    // button of whichever row comes first among the visible ones.
    for (T *candidate : root->findChildren<T *>()) {
        if (candidate->isVisible() && candidate->objectName().startsWith(name)) {
            return candidate;
        }
    }
    return nullptr;
}

// Any dialog or pop-up on view other than `mainWindow`.
QWidget *openedWindow(QWidget *mainWindow)
{
    // Scans every top-level widget, and the first visible dialog or pop-up other than the main
    // window is returned.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top != mainWindow && top->isVisible() && (qobject_cast<QDialog *>(top) || top->windowType() == Qt::Popup)) {
            return top;
        }
    }
    return nullptr;
}

} // namespace

class ScreenGeometryTest : public QObject {
    Q_OBJECT

    testing::TemporaryHome m_home;
    // Built once in initTestCase and shared by the whole run, then destroyed before the locator is
    // reset, while its services still exist.
    std::unique_ptr<QWidget> m_window;
    MainScreen *m_main = nullptr;
    // Faults are collected rather than failed at once, so one run reports every screen that is
    // wrong; the last step of the main test checks the list.
    QStringList m_faults;
    QStringList m_checked; // what was looked at, for the log

    // A short wait after a resize or a click, so that layouts settle before geometry is measured.
    void settle() { QTest::qWait(120); }

    // The main window's current view at each display size.
    void checkAtEverySize(const QString &where)
    {
        for (const QSize &size : kDisplaySizes) {
            m_window->resize(size);
            settle();
            // Each fault is tagged with the place and size, for example "Connexion 1920x1080", so
            // the final list says where to look.
            m_faults << testing::geometryFaults(m_window.get(), where + QStringLiteral(" ") + sizeText(size));
            m_checked << where + QStringLiteral(" ") + sizeText(size);
        }
        m_window->resize(kDisplaySizes.first());
        settle();
    }

    // Clicks `name` where it is shown and checks the dialog it opens (which
    // may run its own event loop) at its own size, then closes it. Each
    // display size is tried, so the dialog is opened with the main window at
    // that size and must fit the display.
    void checkDialogOpenedBy(const QString &name, const QString &where)
    {
        for (const QSize &size : kDisplaySizes) {
            m_window->resize(size);
            settle();
            const QString here = where + QStringLiteral(" ") + sizeText(size);
            // The button is looked up again at each size, because a resize can hide, move or
            // replace it.
            QAbstractButton *button = shown(m_window.get(), name);
            if (!button) {
                m_faults << here + QStringLiteral(" : bouton ") + name + QStringLiteral(" absent");
                continue;
            }
            // The probe timer starts before the click. A dialog run with its own event loop keeps
            // the click from returning until it closes, and the timer, firing every 50 ms inside
            // that loop, finds the dialog, checks it and closes it.
            bool checked = false;
            QTimer probe;
            probe.setInterval(50);
            connect(&probe, &QTimer::timeout, this, [&] {
                QWidget *dialog = openedWindow(m_window.get());
                if (!dialog) {
                    return;
                }
                // Stopped before anything else, so the checks and the close do not run again from
                // a later tick.
                probe.stop();
                checked = true;
                m_faults << testing::geometryFaults(dialog, here);
                m_checked << here + QStringLiteral(" : ") + testing::describeWidget(dialog);
                // A dialog larger than the display cannot be seen whole on that station, so it
                // counts as a fault even when its own controls are well placed.
                if (dialog->width() > size.width() || dialog->height() > size.height()) {
                    m_faults << QStringLiteral("%1 : %2 dépasse l'écran (%3x%4)")
                                    .arg(here, testing::describeWidget(dialog))
                                    .arg(dialog->width())
                                    .arg(dialog->height());
                }
                // Closing ends a nested event loop, which lets clickWhereShown return.
                dialog->close();
            });
            probe.start();
            // When the button cannot be clicked where it is shown, there is no dialog to wait for,
            // so this size is skipped.
            if (const QString problem = testing::clickWhereShown(button); !problem.isEmpty()) {
                m_faults << here + QStringLiteral(" : ") + problem;
                continue;
            }
            // Waits up to 5 s for the probe to have checked a window; otherwise the button opened
            // nothing that openedWindow recognises.
            if (!QTest::qWaitFor([&] { return checked; }, 5000)) {
                m_faults << here + QStringLiteral(" : aucune fenêtre ouverte par ") + name;
            }
            settle();
        }
        m_window->resize(kDisplaySizes.first());
        settle();
    }

    bool clickMenuEntry(int index)
    {
        // Menu entries are found by the name "menuEntry" followed by their index. The function
        // returns false when the entry is absent or cannot be clicked, and the caller then fails
        // with the entry's title.
        auto *entry = m_window->findChild<QAbstractButton *>(QStringLiteral("menuEntry%1").arg(index));
        if (!entry) {
            return false;
        }
        if (const QString problem = testing::clickWhereShown(entry); !problem.isEmpty()) {
            m_faults << problem;
            return false;
        }
        QTest::qWait(400); // lists and forms fill in
        return true;
    }

    void checkEveryTab(const QString &tabsName, const QString &where,
                       const std::function<void(const QString &tabText)> &onTab = {})
    {
        auto *tabs = m_window->findChild<QTabWidget *>(tabsName);
        // When the tab widget is missing, QVERIFY2 returns from this helper with its name as the
        // message.
        QVERIFY2(tabs, qPrintable(tabsName));
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            QTest::qWait(300);
            // Each tab is labelled "place › tab", and the callback gets the tab's text so it can
            // name what it opens.
            const QString here = where + QStringLiteral(" › ") + tabs->tabText(tab);
            checkAtEverySize(here);
            if (onTab) {
                onTab(tabs->tabText(tab));
            }
        }
    }

    // Must run after the first admin exists, because the weighings are seeded under that user's
    // id, looked up by name.
    void seedStation()
    {
        auto database = sl.get<AppDatabase>();
        db::FarmersCompanion farmer;
        farmer.name = QStringLiteral("Kouassi Yao Bernard");
        farmer.phone = QStringLiteral("0701020304");
        const qint64 farmerId = database->insertFarmer(farmer);
        db::ProductsCompanion product;
        product.name = QStringLiteral("Cacao");
        product.unitPrice = 1500.0;
        const qint64 productId = database->insertProduct(product);
        db::WeighingContainersCompanion container;
        container.name = QStringLiteral("Sac de jute");
        container.tareWeight = 1.2;
        // A container is seeded so its list is not empty.
        database->insertWeighingContainer(container);
        // A port is named, so that its test can be opened.
        db::SerialPortSettingsCompanion port;
        port.portName = QStringLiteral("/dev/ttyS0");
        database->updateSerialPortSettings(port);
        const qint64 adminId = database->getUserByUsername(kAdmin)->id;
        const QDateTime today = QDateTime::currentDateTime();
        // The in-progress weighing gives the pending list its second-weighing and cancel buttons;
        // the second weighing has both times and a net weight, and the home screen's recent table
        // is expected to have a row.
        testing::seedWeighing(*database, {.code = QStringLiteral("20240315-0001"),
                                          .userId = adminId,
                                          .status = WeighingStatus::inProgress,
                                          .firstAt = today,
                                          .weight1 = 1500.0,
                                          .farmerId = farmerId,
                                          .productId = productId});
        testing::seedWeighing(*database, {.code = QStringLiteral("20240315-0002"),
                                          .userId = adminId,
                                          .firstAt = today.addSecs(-3600),
                                          .secondAt = today,
                                          .netWeight = 1000.0,
                                          .farmerId = farmerId,
                                          .productId = productId});
    }

private slots:
    void initTestCase()
    {
        // The window is created and shown once, at the small size, and waits until it is exposed
        // before any geometry is measured.
        initDependancies();
        m_window = createMainApp();
        m_window->resize(kDisplaySizes.first());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_main = m_window->findChild<MainScreen *>();
        QVERIFY(m_main);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        sl.reset();
    }

    void everyScreenShowsEachControlInItsOwnPlace()
    {
        // On a fresh database the first view is the setup screen, so it is checked before any
        // account exists.
        QTRY_COMPARE_WITH_TIMEOUT(m_main->currentView()->objectName(), QStringLiteral("setupScreen"), 20000);
        checkAtEverySize(QStringLiteral("Configuration initiale"));

        auto auth = sl.get<AuthCubit>();
        // Creates the first admin through the cubit, then seeds the station only once that account
        // exists.
        auth->createFirstAdmin(kAdmin, kPassword);
        QTRY_COMPARE_WITH_TIMEOUT(m_main->currentView()->objectName(), QStringLiteral("workingLayout"), 20000);
        seedStation();
        // The logout confirmation is opened and closed by the probe; the actual sign-out then goes
        // through the cubit.
        checkDialogOpenedBy(QStringLiteral("logoutButton"), QStringLiteral("Déconnexion"));
        auth->logout();
        QTRY_COMPARE_WITH_TIMEOUT(m_main->currentView()->objectName(), QStringLiteral("loginScreen"), 20000);
        checkAtEverySize(QStringLiteral("Connexion"));
        // Signed in again as a user does it, so that a blank sign-in screen
        // stops the test here rather than further on.
        for (const auto &[edit, text] : {std::pair{QStringLiteral("usernameEdit"), kAdmin},
                                         std::pair{QStringLiteral("passwordEdit"), kPassword}}) {
            auto *input = m_window->findChild<QLineEdit *>(edit);
            QVERIFY(input);
            // Polls until the input has a visible centre, since a blank login screen would never
            // give one.
            QTRY_VERIFY(!testing::shownCentre(input).isNull());
            const QString problem = testing::clickWhereShown(input);
            // Earlier faults are included in the message, so stopping here does not hide them.
            QVERIFY2(problem.isEmpty(), qPrintable(m_faults.join(QLatin1Char('\n')) + QLatin1Char('\n') + problem));
            QTest::keyClicks(input, text);
        }
        QVERIFY2(
            testing::clickWhereShown(m_window->findChild<QAbstractButton *>(QStringLiteral("loginButton"))).isEmpty(),
            "the sign-in button is not shown");
        QTRY_COMPARE_WITH_TIMEOUT(m_main->currentView()->objectName(), QStringLiteral("workingLayout"), 20000);

        // Visits every menu entry an admin sees. Each is first checked as it opens, and then the
        // case below reaches its sub-screens and dialogs.
        for (const AppMenuItem &item : getMenuItemsForRole(UserRole::Admin)) {
            QVERIFY2(clickMenuEntry(item.index), qPrintable(item.title));
            checkAtEverySize(item.title);
            switch (item.index) {
            case AppMenuIndex::Home:
                if (auto *recent = m_window->findChild<QWidget *>(QStringLiteral("recentBox"))) {
                    if (auto *table = recent->findChild<QAbstractItemView *>()) {
                        QTRY_VERIFY(table->model()->rowCount() > 0);
                        // Selecting the first recent row gives the print button a ticket, so it
                        // has something to open.
                        table->setCurrentIndex(table->model()->index(0, 0));
                    }
                }
                checkDialogOpenedBy(QStringLiteral("printRecentTicketButton"), item.title);
                break;
            case AppMenuIndex::Weighing:
                QTRY_VERIFY(shown(m_window.get(), QStringLiteral("secondWeighingButton_")));
                checkAtEverySize(QStringLiteral("Pesées en attente"));
                // Prefix match: cancels the first pending row's weighing, and the probe closes the
                // confirmation, so the row stays for the steps below.
                checkDialogOpenedBy(QStringLiteral("cancelWeighingButton_"), QStringLiteral("Annuler la pesée"));
                QVERIFY(testing::clickWhereShown(shown(m_window.get(), QStringLiteral("newWeighingButton"))).isEmpty());
                QTest::qWait(400);
                checkAtEverySize(QStringLiteral("Nouvelle pesée"));
                QVERIFY(testing::clickWhereShown(shown(m_window.get(), QStringLiteral("peseeBackButton"))).isEmpty());
                // Back on the pending list, the second-weighing form is opened for the same row
                // and checked, then left with the back button.
                QTRY_VERIFY(shown(m_window.get(), QStringLiteral("secondWeighingButton_")));
                QVERIFY(
                    testing::clickWhereShown(shown(m_window.get(), QStringLiteral("secondWeighingButton_"))).isEmpty());
                QTest::qWait(400);
                checkAtEverySize(QStringLiteral("2e pesée"));
                QVERIFY(testing::clickWhereShown(shown(m_window.get(), QStringLiteral("peseeBackButton"))).isEmpty());
                QTest::qWait(300);
                break;
            case AppMenuIndex::Clients:
                QTRY_VERIFY(shown(m_window.get(), QStringLiteral("editButton")));
                checkAtEverySize(QStringLiteral("Producteurs"));
                // Each of the three buttons is expected to open a dialog; a button that is absent
                // or opens nothing is recorded as a fault.
                for (const char *name : {"newButton", "editButton", "deleteButton"}) {
                    checkDialogOpenedBy(QString::fromLatin1(name), item.title + QStringLiteral(" › ") + name);
                }
                break;
            case AppMenuIndex::Statistics:
                checkEveryTab(QStringLiteral("statisticsTabs"), item.title, [this](const QString &tab) {
                    // Only tabs that show a start-date button open its picker.
                    if (shown(m_window.get(), QStringLiteral("startDateFieldButton"))) {
                        checkDialogOpenedBy(QStringLiteral("startDateFieldButton"), tab + QStringLiteral(" › Du"));
                    }
                });
                break;
            case AppMenuIndex::Settings:
                checkEveryTab(QStringLiteral("parametragesTabs"), item.title, [this](const QString &tab) {
                    const QString where = QStringLiteral("Paramétrages › ") + tab;
                    // The buttons to try are chosen from what this tab shows: catalogue buttons,
                    // form-field buttons or the port test.
                    QStringList opening;
                    if (shown<QWidget>(m_window.get(), QStringLiteral("catalogueTable"))) {
                        opening << QStringLiteral("newButton") << QStringLiteral("editButton")
                                << QStringLiteral("deleteButton");
                    }
                    if (shown(m_window.get(), QStringLiteral("newFieldButton"))) {
                        opening << QStringLiteral("newFieldButton") << QStringLiteral("editLabelButton");
                    }
                    if (shown(m_window.get(), QStringLiteral("testPortButton"))) {
                        opening << QStringLiteral("testPortButton");
                    }
                    for (const QString &name : opening) {
                        // Checked again, since a dialog opened earlier on this tab may have
                        // changed what is shown.
                        if (shown(m_window.get(), name)) {
                            checkDialogOpenedBy(name, where + QStringLiteral(" › ") + name);
                        }
                    }
                    // The new-account form opens inside the page, not as a dialog, so it is
                    // checked at every size and then cancelled.
                    if (auto *newOperator = shown(m_window.get(), QStringLiteral("newOperatorButton"))) {
                        QVERIFY(testing::clickWhereShown(newOperator).isEmpty());
                        QTest::qWait(200);
                        checkAtEverySize(where + QStringLiteral(" › nouveau compte"));
                        if (auto *close = shown(m_window.get(), QStringLiteral("cancelFormButton"))) {
                            QVERIFY(testing::clickWhereShown(close).isEmpty());
                        }
                    }
                });
                break;
            default:
                break;
            }
        }
        // The checked places are logged, so a passing run still shows what it covered.
        qInfo().noquote() << "Écrans vérifiés :\n" + m_checked.join(QLatin1Char('\n'));
        // Drops empty entries that a step with nothing to report may have appended, so only real
        // faults fail the test.
        m_faults.removeAll(QString());
        QVERIFY2(m_faults.isEmpty(), qPrintable(m_faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(ScreenGeometryTest)
#include "tst_screen_geometry.moc"
