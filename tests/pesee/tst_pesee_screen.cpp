/*
 * Drives the weighing screen end to end in one ordered run. The slots share one window, database
 * and signed-in session, so each test starts from what the previous one left behind. initTestCase
 * seeds a farmer, a product and a container, plugs the simulated scale, creates an administrator
 * and the operator awa, then opens the weighing screen; if the serial sandbox is unavailable, the
 * whole run is skipped. The tests then refuse a validation without a captured weight, complete a
 * two-weighing delivery and its ticket, hide the administrator's pending weighing from the
 * operator, and void that weighing with a reason.
 */
#include "app/app_windows.h"
#include "app/init_dependencies.h"
#include "core/common/screens/main_screen.h"
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/dialogs.h"
#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "features/authentication/domain/usecases/create_local_user_use_case.h"
#include "features/pesee/presentation/screens/new_weighing_form.h"
#include "features/pesee/presentation/screens/pesee_screen.h"
#include "features/pesee/presentation/screens/second_weighing_form.h"
#include "features/pesee/presentation/widgets/cancel_weighing_dialog.h"
#include "features/ticket/presentation/widgets/weighing_ticket_buttons.h"
#include "features/weight/presentation/widgets/live_weight_display.h"
#include "support/serial/scale_simulator.h"
#include "support/serial/virtual_serial.h"
#include "support/sign_in.h"
#include "support/test_environment.h"
#include "support/weighing_station.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <SQLiteCpp/Database.h>

using namespace tarvola;

// A station's day at the scale, end to end: the application's own main
// window over its real wiring, a real database file, sign-in through the
// login screen, and readings from the scale simulator on a virtual serial
// port, sent as a real indicator sends them: without pause, byte by byte at
// the pace of a 9600-baud line, so the reader sees each frame in pieces.
class PeseeScreenTest : public QObject {
    Q_OBJECT

    testing::TemporaryHome m_home;
    // The virtual serial pair that the simulator writes into and the application reads from.
    // cleanupTestCase resets it after the window and the simulator.
    std::unique_ptr<testing::VirtualSerialPair> m_scale;
    std::unique_ptr<testing::ScaleSimulator> m_simulator;
    std::unique_ptr<QWidget> m_window;
    // Points into m_window's widget tree and is not deleted here. signInThroughLoginScreen looks
    // it up again after each sign-in.
    PeseeScreen *m_screen = nullptr;
    // Ids returned by the seed inserts, later compared with the farmer and product stored on the
    // completed weighing.
    qint64 m_farmerId = 0;
    qint64 m_productId = 0;

    // Returns null when no child has that name and type, so callers wait with QTRY or verify
    // before using widgets that may not be built yet.
    template <class T> T *find(const QString &name) { return m_window->findChild<T *>(name); }

    // The truck on the platform now weighs `weight` kg: the simulator sends
    // it, steady, until the next one.
    void sendReading(const QString &weight)
    {
        // send returns false on failure, and the simulator's collected errors become the failure
        // message.
        QVERIFY2(m_simulator->send(weight.toDouble()), qPrintable(m_simulator->errors()));
    }

    QString liveWeightText()
    {
        auto *panel = m_window->findChild<LiveWeightDisplay *>();
        // Gives an empty text while no live weight panel exists, so a QTRY comparison keeps
        // waiting instead of dereferencing null.
        return panel ? panel->weightText() : QString();
    }

    // Likewise gives an empty text when the window shows no notice.
    QString noticeText() { return AppNotice::of(m_window.get()) ? AppNotice::of(m_window.get())->text() : QString(); }

    // Signs in through the login screen as a station's staff would.
    // The visible push button named `name` in the main window's accessible
    // tree, as a screen reader finds it.
    QAccessibleInterface *accessibleButton(const QString &name)
    {
        // Breadth-first walk from the window's accessible interface. The first match in that order
        // wins, and null children are skipped.
        QList<QAccessibleInterface *> pending{QAccessible::queryAccessibleInterface(m_window.get())};
        while (!pending.isEmpty()) {
            QAccessibleInterface *node = pending.takeFirst();
            if (!node) {
                continue;
            }
            if (node->role() == QAccessible::Button && node->text(QAccessible::Name) == name &&
                !node->state().invisible) {
                return node;
            }
            for (int i = 0; i < node->childCount(); ++i) {
                pending << node->child(i);
            }
        }
        // Null when no visible button carries exactly that name.
        return nullptr;
    }

    void signInThroughLoginScreen(const QString &username, const QString &password)
    {
        testing::signInThroughLoginScreen(m_window.get(), username, password);
        // After sign-in, clicking menuEntry1 must bring up a PeseeScreen. The assignment inside
        // QTRY_VERIFY repeats until findChild returns it, then keeps the new pointer in m_screen.
        QTest::mouseClick(find<QAbstractButton>("menuEntry1"), Qt::LeftButton);
        QTRY_VERIFY(m_screen = m_window->findChild<PeseeScreen *>());
    }

    qint64 scalar(const std::string &sql)
    {
        // Runs the query on the database's own thread and returns the first column of the first
        // row as an integer, for example a COUNT(*).
        return sl.get<AppDatabase>()->runInDatabaseThread(
            [&](SQLite::Database &raw) { return raw.execAndGet(sql).getInt64(); });
    }

private slots:
    void initTestCase()
    {
        const QString reason = testing::serialSandboxUnavailableReason();
        // An empty reason means the serial sandbox is usable. Any other text skips every test with
        // that reason.
        if (!reason.isEmpty()) {
            QSKIP(qPrintable(reason));
        }
        initDependancies();
        auto database = sl.get<AppDatabase>();
        db::FarmersCompanion farmer;
        farmer.name = QStringLiteral("Kouamé Yao");
        farmer.phone = QStringLiteral("0701020304");
        m_farmerId = database->insertFarmer(farmer);
        db::ProductsCompanion product;
        product.name = QStringLiteral("Cacao");
        product.unitPrice = 1500.0;
        m_productId = database->insertProduct(product);
        db::WeighingContainersCompanion container;
        container.name = QStringLiteral("Sac de jute");
        // This tare of 0.8 kg reappears in the container choice's text, "Sac de jute (Tare: 0.8
        // kg)".
        container.tareWeight = 0.8;
        database->insertWeighingContainer(container);

        // The scale is configured before anybody signs in: the main window
        // starts listening after the sign-in.
        CHECKED(testing::station::plugScale(m_scale, &m_simulator));

        // An administrator from the first run, and an operator.
        CHECKED(testing::station::createAdministrator());
        UserEntity operatorUser;
        operatorUser.username = QStringLiteral("awa");
        operatorUser.passwordHash = QStringLiteral("motdepasse2");
        // The operator signs in later with this same text, "motdepasse2". has_value() tells
        // whether the use case succeeded.
        QVERIFY(sl.get<CreateLocalUserUseCase>()->call(operatorUser).has_value());

        // Opens the weighing screen at 1500 by 950, storing the window in m_window and the screen
        // in m_screen for the later tests.
        testing::station::openWeighingScreen(m_window, m_screen, QSize(1500, 950));
    }

    void cleanupTestCase()
    {
        // The window goes first, before the simulator and the port it listens on, and the service
        // locator is reset last.
        m_window.reset();
        m_simulator.reset();
        m_scale.reset();
        sl.reset();
    }

    void firstWeighingNeedsACapturedWeight()
    {
        QCOMPARE(find<QLabel>("peseeTitle")->text(), QStringLiteral("Pesées"));
        QTRY_VERIFY(find<QLabel>("pendingEmptyText") && find<QLabel>("pendingEmptyText")->isVisible());
        QCOMPARE(find<QLabel>("pendingEmptyText")->text(), QStringLiteral("Aucune pesée en attente"));

        QTest::mouseClick(find<QPushButton>("newWeighingButton"), Qt::LeftButton);
        QTRY_COMPARE(m_screen->mode(), WeighingViewMode::newWeighing);
        QCOMPARE(find<QLabel>("peseeTitle")->text(), QStringLiteral("Nouvelle pesée - 1ère pesée"));
        QVERIFY(!find<QPushButton>("newWeighingButton")->isVisible());
        QTRY_VERIFY(find<QPushButton>("validateButton")->isVisible());
        QTest::mouseClick(find<QPushButton>("validateButton"), Qt::LeftButton);
        QCOMPARE(noticeText(), QStringLiteral("Capturez le poids avant de valider la pesée"));
        // A refused validation must write nothing: the weighings table stays empty.
        QCOMPARE(scalar("SELECT COUNT(*) FROM weighings"), 0);
        QTest::mouseClick(find<QPushButton>("abandonButton"), Qt::LeftButton);
        QTRY_COMPARE(m_screen->mode(), WeighingViewMode::list);
    }

    void deliveryIsWeighedTwiceAndCompleted()
    {
        QTest::mouseClick(find<QPushButton>("newWeighingButton"), Qt::LeftButton);
        QTRY_VERIFY(find<NewWeighingForm>("newWeighingForm"));

        // Farmer search: one letter searches nothing, two do.
        auto *search = find<QLineEdit>("farmerSearchEdit");
        QTRY_VERIFY(search->isVisible());
        QTest::keyClicks(search, "K");
        // Waits 100 ms so that a search started by the single letter would have had time to show
        // the list.
        QTest::qWait(100);
        QVERIFY(!find<QListWidget>("farmerResults")->isVisible());
        QTest::keyClicks(search, "o");
        auto *results = find<QListWidget>("farmerResults");
        // Of the seeded names, only "Kouamé Yao" matches "Ko", so exactly one row is expected.
        QTRY_COMPARE(results->count(), 1);
        // Clicks the centre of the first row's rectangle inside the list's viewport, where item
        // clicks are received.
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->visualItemRect(results->item(0)).center());
        QTRY_COMPARE(find<QLabel>("selectedFarmerName")->text(), QStringLiteral("Kouamé Yao"));
        QVERIFY(!search->isVisible());

        auto *product = find<QComboBox>("productChoice");
        QTRY_COMPARE(product->count(), 1);
        // The price is grouped with a narrow no-break space (U+202F), so 1500 reads as "1 500".
        QCOMPARE(product->itemText(0), QString::fromUtf8("Cacao - 1\u202F500 FCFA/kg"));
        product->setCurrentIndex(0);
        auto *container = find<QComboBox>("containerChoice");
        QTRY_COMPARE(container->count(), 1);
        QCOMPARE(container->itemText(0), QStringLiteral("Sac de jute (Tare: 0.8 kg)"));
        container->setCurrentIndex(0);
        auto *refraction = find<QComboBox>("refractionChoice");
        // Index 4 of the refraction choice is 5.0 %, which is later applied to the net weight.
        QCOMPARE(refraction->itemText(4), QStringLiteral("5.0 %"));
        refraction->setCurrentIndex(4);

        // A stable reading arrives from the scale and is captured.
        sendReading(QStringLiteral("1500"));
        // The reading arrives byte by byte at line speed, so up to ten seconds are allowed. The
        // live display shows three decimals.
        QTRY_COMPARE_WITH_TIMEOUT(liveWeightText(), QStringLiteral("1500.000"), 10000);
        QCOMPARE(m_window->findChild<LiveWeightDisplay *>()->conditionText(), QStringLiteral("Stable"));
        QTest::mouseClick(find<QPushButton>("captureWeightButton"), Qt::LeftButton);
        // The reset button appears only once a weight is captured, so its visibility confirms the
        // capture before validating.
        QTRY_VERIFY(find<QPushButton>("resetWeightButton")->isVisible());
        QTest::mouseClick(find<QPushButton>("validateButton"), Qt::LeftButton);

        QTRY_COMPARE_WITH_TIMEOUT(m_screen->mode(), WeighingViewMode::list, 10000);
        QVERIFY(noticeText().startsWith(QStringLiteral("Pesée ")));
        QVERIFY(noticeText().endsWith(QStringLiteral(" enregistrée avec succès")));
        auto *table = find<QTableWidget>("pendingTable");
        QTRY_VERIFY(table && table->isVisible());
        QCOMPARE(table->rowCount(), 1);
        const QString code = table->item(0, 0)->text();
        // The code is eight digits, a dash and 0001, since this is the first weighing in the
        // database.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{8}-0001$")).match(code).hasMatch());
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Kouamé Yao"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("Cacao"));
        // The pending table shows the first weight with one decimal, while the second-weighing
        // form shows three.
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("1500.0 kg"));
        QCOMPARE(find<QLabel>("pendingHeader")->text(), QStringLiteral("Pesées en attente (1)"));

        // Second weighing.
        QTest::mouseClick(find<QPushButton>("secondWeighingButton_" + code), Qt::LeftButton);
        QTRY_COMPARE(m_screen->mode(), WeighingViewMode::secondWeighing);
        QCOMPARE(find<QLabel>("peseeTitle")->text(), QStringLiteral("2ème pesée - ") + code);
        QTRY_VERIFY(find<QLabel>("firstWeightValue"));
        QCOMPARE(find<QLabel>("firstWeightValue")->text(), QStringLiteral("1500.000 kg"));
        QCOMPARE(find<QLabel>("farmerValue")->text(), QStringLiteral("Kouamé Yao"));
        sendReading(QStringLiteral("500"));
        QTRY_COMPARE_WITH_TIMEOUT(liveWeightText(), QStringLiteral("500.000"), 10000);
        QTest::mouseClick(find<QPushButton>("captureWeightButton"), Qt::LeftButton);
        // Net weight is first minus second: 1500 − 500 = 1000 kg.
        QTRY_COMPARE(find<QLabel>("netWeightValue")->text(), QStringLiteral("1000.000 kg"));
        // A 5 % refraction leaves 1000 × 0.95 = 950 kg.
        QCOMPARE(find<QLabel>("refractedWeightValue")->text(), QStringLiteral("Après réfraction (5.0%): 950.000 kg"));
        // 1500 FCFA/kg × 950 kg after refraction.
        QCOMPARE(find<QLabel>("amountValue")->text(), QString::fromUtf8("Montant : 1\u202F425\u202F000 FCFA"));
        // Stored as "Entree", shown as French is written.
        QCOMPARE(find<QLabel>("movementValue")->text(), QStringLiteral("Entrée"));
        QTest::mouseClick(find<QPushButton>("finishButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->mode(), WeighingViewMode::list, 10000);
        // The completion notice gives the net weight with one decimal.
        QCOMPARE(noticeText(), QStringLiteral("Pesée terminée - Poids net: 1000.0 kg"));
        QTRY_VERIFY(find<QLabel>("pendingEmptyText") && find<QLabel>("pendingEmptyText")->isVisible());

        // The completion offers the farmer's ticket; Enter prints it.
        QTRY_VERIFY(m_screen->completedBand()->isVisible());
        QCOMPARE(find<QLabel>("completedWeighingText")->text(), QStringLiteral("Pesée %1 terminée").arg(code));
        auto *print = find<QPushButton>("printTicketButton");
        // Completion moves keyboard focus to the print button, so Enter alone prints.
        QTRY_VERIFY(print->hasFocus());
        const QString printed = QDir(m_home.path()).filePath(QStringLiteral("imprimante.pdf"));
        // Sends the next print to a PDF in the temporary home instead of a printer.
        WeighingTicketButtons::setNextPrintToFile(printed);
        QTest::keyClick(print, Qt::Key_Return);
        // Waits until the PDF has content, allowing up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(printed).size() > 0, 10000);
        QProcess pdftotext;
        // pdftotext keeps the layout and writes the text to standard output ("-").
        pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), printed, QStringLiteral("-")});
        QVERIFY(pdftotext.waitForFinished(30000));
        const QString ticket = QString::fromUtf8(pdftotext.readAllStandardOutput());
        QVERIFY2(ticket.contains(QStringLiteral("N° ") + code), qPrintable(ticket));
        // The thousands separator may come out of the PDF as a plain space or as U+202F, so both
        // are accepted.
        QVERIFY(QRegularExpression(QString::fromUtf8("Montant\\s+1[ \u202F]425[ \u202F]000 FCFA"))
                    .match(ticket)
                    .hasMatch());
        QVERIFY(ticket.contains(QStringLiteral("Kouamé Yao")));
        // The keyboard stays in the band while the ticket is read, then Tab
        // leads to the PDF, and Enter saves it.
        QTRY_VERIFY(print->hasFocus());
        QTest::keyClick(print, Qt::Key_Tab);
        auto *save = find<QPushButton>("saveTicketPdfButton");
        QVERIFY(save->hasFocus());
        QTest::keyClick(save, Qt::Key_Return);
        // The PDF is saved under the documents folder as "bon_" followed by the code and ".pdf".
        QTRY_VERIFY(QFile::exists(
            QDir(m_home.documentsPath()).filePath(QStringLiteral("bon_") + code + QStringLiteral(".pdf"))));
        QTRY_VERIFY(noticeText().startsWith(QStringLiteral("Bon enregistré : ")));
        QTRY_VERIFY(save->hasFocus());
        QTest::mouseClick(find<QAbstractButton>("closeCompletedBandButton"), Qt::LeftButton);
        // Closing the band hides it at once, without waiting.
        QVERIFY(!m_screen->completedBand()->isVisible());

        // The stored row holds every value of both weighings.
        auto database = sl.get<AppDatabase>();
        const auto rows = database->getAllWeighings();
        // Exactly one weighing exists, and it now holds both weighings.
        QCOMPARE(rows.size(), 1);
        const db::Weighing &row = rows.front();
        QCOMPARE(row.weighingCode, code);
        QCOMPARE(row.status, QStringLiteral("completed"));
        QCOMPARE(row.weight1, 1500.0);
        QCOMPARE(row.weight2, 500.0);
        QCOMPARE(row.netWeight, 1000.0);
        // The refraction is stored as the percentage 5.0, with 950 as the weight after it.
        QCOMPARE(row.refraction, 5.0);
        QCOMPARE(row.refractedWeight, 950.0);
        QCOMPARE(row.movement, QStringLiteral("Entree"));
        QCOMPARE(row.container, QStringLiteral("Sac de jute"));
        QCOMPARE(row.farmerId, m_farmerId);
        QCOMPARE(row.productId, m_productId);
        QCOMPARE(row.productPrice, 1500.0);
        // The row carries the signed-in administrator's id, read from AuthCubit.
        QCOMPARE(row.userId, sl.get<AuthCubit>()->signedInUser()->id);
        QVERIFY(row.weighingDate1.has_value());
        QVERIFY(row.weighingDate2.has_value());
        QVERIFY(row.updatedAt.has_value());
        // A newly completed local row is still marked pending for sync.
        QCOMPARE(row.syncStatus, QStringLiteral("pending"));
    }

    void operatorSeesOnlyTheirOwnPendingWeighings()
    {
        // The administrator leaves one delivery pending.
        m_screen->showNewWeighing();
        QTRY_VERIFY(find<QPushButton>("captureWeightButton"));
        sendReading(QStringLiteral("820"));
        QTRY_COMPARE_WITH_TIMEOUT(liveWeightText(), QStringLiteral("820.000"), 10000);
        QTest::mouseClick(find<QPushButton>("captureWeightButton"), Qt::LeftButton);
        QTest::mouseClick(find<QPushButton>("validateButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->mode(), WeighingViewMode::list, 10000);
        QTRY_COMPARE(find<QTableWidget>("pendingTable")->rowCount(), 1);

        // Logs the administrator out and signs awa in through the login screen, which also reopens
        // the weighing screen.
        sl.get<AuthCubit>()->logout();
        signInThroughLoginScreen(QStringLiteral("awa"), QStringLiteral("motdepasse2"));
        QTRY_VERIFY(find<QLabel>("pendingEmptyText") && find<QLabel>("pendingEmptyText")->isVisible());
        // The administrator's weighing is still in progress in the database; it is only absent
        // from awa's list.
        QCOMPARE(scalar("SELECT COUNT(*) FROM weighings WHERE status = 'in_progress'"), 1);
    }

    void pendingDeliveryIsVoidedWithAReason()
    {
        sl.get<AuthCubit>()->logout();
        // Signs the administrator back in so that the in-progress row from the previous test is
        // listed again.
        signInThroughLoginScreen(QStringLiteral("admin"), QStringLiteral("motdepasse1"));
        auto *table = find<QTableWidget>("pendingTable");
        QTRY_VERIFY(table && table->isVisible() && table->rowCount() == 1);
        const QString code = table->item(0, 0)->text();
        auto *cancel = find<QPushButton>("cancelWeighingButton_" + code);
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Annuler la pesée"));

        // The row's actions are reachable by assistive technology: buttons in
        // the window's accessible tree, named with the code, that it can press.
        QAccessibleInterface *second = accessibleButton(QStringLiteral("2ème pesée ") + code);
        QAccessibleInterface *voiding = accessibleButton(QStringLiteral("Annuler la pesée ") + code);
        QVERIFY(second && voiding);
        // The voiding button must offer the press action, which the next steps trigger.
        QVERIFY(voiding->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

        // Going back at the confirmation keeps it pending.
        CancelWeighingDialog::setNextReason(QStringLiteral("camion reparti sans seconde pesée"));
        // Presets the reason and the confirmation's answer that the next dialogs will use; false
        // means going back.
        ConfirmationDialog::setNextAnswer(false);
        voiding->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); // an animated click
        // The confirmation question must quote the reason entered.
        QTRY_VERIFY(ConfirmationDialog::lastQuestion().contains(QStringLiteral("camion reparti sans seconde pesée")));
        // Gives a wrongly applied cancellation time to reach the database before the status is
        // counted.
        QTest::qWait(100);
        QCOMPARE(scalar("SELECT COUNT(*) FROM weighings WHERE status = 'in_progress'"), 1);

        // From the keyboard: Delete on the selected row.
        CancelWeighingDialog::setNextReason(QStringLiteral("camion reparti sans seconde pesée"));
        ConfirmationDialog::setNextAnswer(true);
        table = find<QTableWidget>("pendingTable");
        // After the refused voiding, the row must still be the table's current row, so Delete acts
        // on it.
        QTRY_VERIFY(table && table->isVisible() && table->currentRow() == 0);
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Delete);
        // The notice names the voided weighing's code.
        QTRY_COMPARE(noticeText(), QStringLiteral("Pesée %1 annulée").arg(code));
        QTRY_VERIFY(find<QLabel>("pendingEmptyText") && find<QLabel>("pendingEmptyText")->isVisible());
        // Both the cancelled status and the reason must be stored on the row.
        QCOMPARE(scalar("SELECT COUNT(*) FROM weighings WHERE status = 'cancelled' AND cancellation_reason = "
                        "'camion reparti sans seconde pesée'"),
                 1);
    }
};

int main(int argc, char **argv)
{
    // Enters the serial sandbox with the shim before QApplication and qExec receive the arguments.
    tarvola::testing::enterSerialSandbox(argc, argv, TARVOLA_SERIAL_SHIM);
    QApplication app(argc, argv);
    PeseeScreenTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_pesee_screen.moc"
