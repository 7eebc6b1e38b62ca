/*
 * Drives the weighing screen the way an operator would, through key presses and a few clicks, and
 * checks where the focus lands, what gets saved and when leaving asks first. initTestCase stores
 * one farmer and one product, plugs the scale on a virtual serial pair, creates an administrator
 * and opens the main window once. Every case shares that window and starts from init, which forces
 * the screen back to its list with a confirmation answered in advance. sendReading runs the scale
 * simulator against the pair, so the live weight panel has a value before F2 can capture it.
 */
#include "app/app_windows.h"
#include "app/init_dependencies.h"
#include "core/common/screens/main_screen.h"
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/dialogs.h"
#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "features/pesee/presentation/screens/new_weighing_form.h"
#include "features/pesee/presentation/screens/pesee_screen.h"
#include "features/weight/presentation/widgets/live_weight_display.h"
#include "support/serial/virtual_serial.h"
#include "support/sign_in.h"
#include "support/test_environment.h"
#include "support/weighing_station.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace tarvola;

// The weighing screen used with the keyboard, as a station's operator does a
// hundred times a day: the application's own main window over its real
// wiring, a real database file and readings from the scale simulator on a
// virtual serial port.
class WeighingKeyboardTest : public QObject {
    Q_OBJECT

    testing::TemporaryHome m_home;
    // Virtual serial pair set up by plugScale; sendReading points the simulator at its peerName()
    // end.
    std::unique_ptr<testing::VirtualSerialPair> m_scale;
    std::unique_ptr<QWidget> m_window;
    // QPointer so it becomes null when the screen is destroyed, which
    // leavingUnsavedInputByTheMenuAsksFirst waits for before looking the new screen up again.
    QPointer<PeseeScreen> m_screen;

    // Searches by object name anywhere under the main window and returns null when nothing
    // matches; several cases dereference the result at once.
    template <class T> T *find(const QString &name) { return m_window->findChild<T *>(name); }

    QString focusName() const
    {
        QWidget *focus = QApplication::focusWidget();
        // "(none)" makes a missing focus show up in a failed comparison and tells it apart from a
        // focused widget that has no name.
        return focus ? focus->objectName() : QStringLiteral("(none)");
    }

    bool focusInWorkingArea() const
    {
        QWidget *focus = QApplication::focusWidget();
        auto *workingArea = m_window->findChild<QWidget *>(QStringLiteral("rightSide"));
        // True only when a widget has focus and that widget lies inside rightSide; focus on the
        // menu, or no focus at all, gives false.
        return focus && workingArea && workingArea->isAncestorOf(focus);
    }

    void sendReading(const QString &weight)
    {
        // Runs synchronously: three readings of the given weight at rate 20, waiting up to 20 s
        // for the process to exit. A failed check here only returns from this helper, so the
        // calling case records the failure but carries on.
        QProcess simulator;
        simulator.start(QStringLiteral(TARVOLA_SCALE_SIM),
                        {QStringLiteral("--port"), m_scale->peerName(), QStringLiteral("--weight"), weight,
                         QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--rate"),
                         QStringLiteral("20")});
        QVERIFY(simulator.waitForFinished(20000));
        QCOMPARE(simulator.exitCode(), 0);
    }

    QString liveWeightText()
    {
        auto *panel = m_window->findChild<LiveWeightDisplay *>();
        // Empty when no LiveWeightDisplay exists, so the QTRY polls on this text keep waiting
        // instead of crashing.
        return panel ? panel->weightText() : QString();
    }

    void openNewWeighing()
    {
        // Ctrl+N goes to the window itself; the three waits then cover the mode, the search field
        // becoming visible and that field taking focus, in that order.
        QTest::keyClick(m_window.get(), Qt::Key_N, Qt::ControlModifier);
        QTRY_COMPARE(m_screen->mode(), WeighingViewMode::newWeighing);
        QTRY_VERIFY(find<QLineEdit>("farmerSearchEdit") && find<QLineEdit>("farmerSearchEdit")->isVisible());
        QTRY_COMPARE(focusName(), QStringLiteral("farmerSearchEdit"));
    }

    // Back to a fresh list, whatever the previous case left on view.
    void backToList()
    {
        // Accepts in advance any confirmation raised while leaving a form that holds input, so it
        // cannot block the test.
        ConfirmationDialog::setNextAnswer(true);
        m_screen->showList();
        QTRY_COMPARE(m_screen->mode(), WeighingViewMode::list);
    }

private slots:
    void initTestCase()
    {
        REQUIRE_SERIAL();
        initDependancies();
        // One farmer and one product; the search case types a prefix of this farmer's name and
        // expects exactly one hit, whose accessible text adds the phone after a comma.
        auto database = sl.get<AppDatabase>();
        db::FarmersCompanion farmer;
        farmer.name = QStringLiteral("Kouamé Yao");
        farmer.phone = QStringLiteral("0701020304");
        database->insertFarmer(farmer);
        db::ProductsCompanion product;
        product.name = QStringLiteral("Cacao");
        database->insertProduct(product);

        CHECKED(testing::station::plugScale(m_scale));
        CHECKED(testing::station::createAdministrator());
        // The window and the screen are built once here and reused by every case.
        testing::station::openWeighingScreen(m_window, m_screen, QSize(1280, 800));
    }

    void cleanupTestCase()
    {
        // Tears down in the reverse order of setup: window, then scale pair, then the service
        // locator.
        m_window.reset();
        m_scale.reset();
        sl.reset();
    }

    // Runs before each case, so every case starts from the list whatever mode the previous one
    // ended in.
    void init() { backToList(); }

    void tabFollowsTheVisualOrderOfTheFirstWeighingForm()
    {
        openNewWeighing();
        QTRY_VERIFY(find<QLineEdit>("field_origin") && find<QLineEdit>("field_origin")->isVisible());
        QStringList order{focusName()};
        // Twelve Tab presses after the starting name collect thirteen names; only the first twelve
        // are compared, so the stop after abandonButton is not checked.
        for (int step = 0; step < 12; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << focusName();
        }
        // The five default fields are complementary ones, two per row.
        const QStringList expected{
            "farmerSearchEdit",  "productChoice",       "containerChoice",      "field_origin",
            "field_transporter", "field_license_plate", "field_representative", "field_container",
            "refractionChoice",  "captureWeightButton", "validateButton",       "abandonButton",
        };
        QCOMPARE(order.mid(0, expected.size()), expected);
    }

    void farmerIsFoundAndPickedWithTheKeyboard()
    {
        openNewWeighing();
        // "Ko" leaves a single match. Down then moves the focus from the search into the results
        // with row 0 current, and Return there picks that farmer and moves the focus on to the
        // product choice.
        QTest::keyClicks(find<QLineEdit>("farmerSearchEdit"), "Ko");
        auto *results = find<QListWidget>("farmerResults");
        QTRY_COMPARE(results->count(), 1);
        QCOMPARE(results->item(0)->text(), QStringLiteral("Kouamé Yao"));
        QCOMPARE(results->item(0)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("Kouamé Yao, 0701020304"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(focusName(), QStringLiteral("farmerResults"));
        QCOMPARE(results->currentRow(), 0);
        QTest::keyClick(results, Qt::Key_Return);
        QTRY_COMPARE(find<QLabel>("selectedFarmerName")->text(), QStringLiteral("Kouamé Yao"));
        QTRY_COMPARE(focusName(), QStringLiteral("productChoice"));
    }

    void savedWeighingLeavesTheFocusInTheListAndEnterOpensIt()
    {
        openNewWeighing();
        // A capture needs a reading first: the simulator sends 1200 and the panel must show it
        // within 10 s.
        sendReading(QStringLiteral("1200"));
        QTRY_VERIFY_WITH_TIMEOUT(liveWeightText().contains(QStringLiteral("1200")), 10000);
        // F2 captures wherever the focus is in the form.
        QCOMPARE(find<QPushButton>("captureWeightButton")->toolTip(), QStringLiteral("Capturer le poids (F2)"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        // The reset button appearing is what shows that the capture happened.
        QTRY_VERIFY_WITH_TIMEOUT(find<QPushButton>("resetWeightButton")->isVisible(), 5000);
        QTest::mouseClick(find<QPushButton>("validateButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->mode(), WeighingViewMode::list, 10000);

        // The saved weighing is in the list, which holds the focus: no jump to
        // the menu, where the next Space would leave the screen.
        auto *table = find<QTableWidget>("pendingTable");
        // Exactly one row, because slots run in declaration order and no earlier case in this
        // class saves a weighing.
        QTRY_VERIFY(table && table->isVisible() && table->rowCount() == 1);
        QTRY_COMPARE(focusName(), QStringLiteral("pendingTable"));
        QVERIFY(focusInWorkingArea());
        QCOMPARE(table->currentRow(), 0);
        // One Tab stop: the row's button is reached by Enter, not by Tab.
        QCOMPARE(table->cellWidget(0, 5)->focusPolicy(), Qt::NoFocus);
        QVERIFY(!table->tabKeyNavigation());

        // Read before Return, so the title of the second weighing can be checked to end with this
        // code.
        const QString code = table->item(0, 0)->text();
        QTest::keyClick(table, Qt::Key_Return); // the list is replaced by the form
        QTRY_COMPARE(m_screen->mode(), WeighingViewMode::secondWeighing);
        QVERIFY(find<QLabel>("peseeTitle")->text().endsWith(code));
        QTRY_VERIFY(focusInWorkingArea());
    }

    void enterInAFieldValidatesTheFirstWeighing()
    {
        openNewWeighing();
        auto *validate = find<QPushButton>("validateButton");
        QVERIFY(validate->isDefault());
        QCOMPARE(validate->toolTip(), QStringLiteral("Valider (Entrée)"));
        // Enter in the farmer search is the search's own: nothing is saved.
        QTest::keyClicks(find<QLineEdit>("farmerSearchEdit"), "zz");
        QTest::keyClick(find<QLineEdit>("farmerSearchEdit"), Qt::Key_Return);
        // Gives a save set off by mistake time to switch the mode away before the check.
        QTest::qWait(100);
        QCOMPARE(m_screen->mode(), WeighingViewMode::newWeighing);

        sendReading(QStringLiteral("1340"));
        QTRY_VERIFY_WITH_TIMEOUT(liveWeightText().contains(QStringLiteral("1340")), 10000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QTRY_VERIFY_WITH_TIMEOUT(find<QPushButton>("resetWeightButton")->isVisible(), 5000);
        auto *origin = find<QLineEdit>("field_origin");
        origin->setFocus();
        QTest::keyClicks(origin, "Soubre");
        // Counted just before Return, so the check is for one more row, whatever earlier cases
        // saved.
        const auto before = sl.get<AppDatabase>()->getAllWeighings().size();
        QTest::keyClick(origin, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->mode(), WeighingViewMode::list, 10000);
        const auto rows = sl.get<AppDatabase>()->getAllWeighings();
        QCOMPARE(rows.size(), before + 1);
        const auto saved =
            std::find_if(rows.begin(), rows.end(), [](const auto &row) { return row.weight1 == 1340.0; });
        QVERIFY(saved != rows.end());
        // The default fields are the station's own (custom) ones.
        QVERIFY(saved->customFields);
        // The typed text must appear quoted inside the stored customFields text; on failure the
        // message prints that text.
        QVERIFY2(saved->customFields->contains(QStringLiteral("\"Soubre\"")), qPrintable(*saved->customFields));
    }

    void selectingTheEntryOnViewAgainKeepsTheForm()
    {
        openNewWeighing();
        // Guarded, so the check below can show the form widget was not destroyed by the menu
        // click.
        QPointer<QWidget> form = m_screen->currentView();
        QTest::keyClicks(find<QLineEdit>("farmerSearchEdit"), "Tra");
        // menuEntry1 is the entry of the screen already on view; clicking it must neither rebuild
        // the view nor clear the typed text.
        QTest::mouseClick(find<QAbstractButton>("menuEntry1"), Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(form);
        QCOMPARE(m_screen->currentView(), form.data());
        QCOMPARE(find<QLineEdit>("farmerSearchEdit")->text(), QStringLiteral("Tra"));
    }

    void leavingUnsavedInputByTheMenuAsksFirst()
    {
        openNewWeighing();
        QTest::keyClicks(find<QLineEdit>("farmerSearchEdit"), "Kou");

        // With the answer no, the question is asked and the screen, its mode and its input stay as
        // they were.
        ConfirmationDialog::setNextAnswer(false);
        QTest::mouseClick(find<QAbstractButton>("menuEntry0"), Qt::LeftButton);
        QCOMPARE(ConfirmationDialog::lastQuestion(), QStringLiteral("Abandonner la saisie en cours ?"));
        QVERIFY(m_screen);
        QCOMPARE(m_screen->mode(), WeighingViewMode::newWeighing);
        QCOMPARE(find<QLineEdit>("farmerSearchEdit")->text(), QStringLiteral("Kou"));

        ConfirmationDialog::setNextAnswer(true);
        QTest::mouseClick(find<QAbstractButton>("menuEntry0"), Qt::LeftButton);
        // With the answer yes, the screen is destroyed and m_screen becomes null.
        QTRY_VERIFY(!m_screen);
        QTest::mouseClick(find<QAbstractButton>("menuEntry1"), Qt::LeftButton);
        // Assignment on purpose: polls until menuEntry1 has built a new screen and keeps it in
        // m_screen for init and the later cases.
        QTRY_VERIFY(m_screen = m_window->findChild<PeseeScreen *>());
    }
};

int main(int argc, char **argv)
{
    // Uses the raw arguments before the QApplication exists, which is why this file writes its own
    // main instead of QTEST_MAIN, which builds the application first.
    tarvola::testing::enterSerialSandbox(argc, argv, TARVOLA_SERIAL_SHIM);
    QApplication app(argc, argv);
    WeighingKeyboardTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_weighing_keyboard.moc"
