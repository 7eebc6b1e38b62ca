// Where a completed weighing's ticket can be printed again, over the
// application's own wiring: the last completed weighings of "Accueil" and
// the weighings list of "Statistiques".
#include "app/screen_factories.h"
#include "core/common/widgets/app_notice.h"
#include "features/home/presentation/screens/home_screen.h"
#include "features/home/presentation/widgets/recent_weighings_table.h"
#include "features/statistics/presentation/screens/statistics_screen.h"
#include "features/statistics/presentation/widgets/weighings_list_model.h"
#include "features/ticket/presentation/widgets/weighing_ticket_buttons.h"
#include "support/reporting_window.h"
#include "support/seed_weighings.h"

#include <QDialog>
#include <QDir>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>

using namespace tarvola;
using tarvola::testing::march2024;

// Reprints tickets from the home screen's recent table and from the statistics list, with one
// window and database set up once and a temporary directory for printed PDFs.
class TicketEntryPointsTest : public QObject {
    Q_OBJECT

    testing::ReportingWindow m_app;
    QTemporaryDir m_dir;

    // Runs pdftotext with "-" as output so the text arrives on standard output; if the tool is
    // absent or exceeds 30 seconds, the result is empty and the content checks fail.
    QString pdfText(const QString &path)
    {
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

private slots:
    void initTestCase()
    {
        // Seeds two completed weighings, 800 kg on 14 March and 1200 kg on 15 March, and one in
        // progress with only a first weight, which has no ticket.
        m_app.setUp({});
        const qint64 admin = m_app.userId(QStringLiteral("admin"));
        testing::seedWeighing(m_app.database(), {.code = QStringLiteral("20240314-0001"),
                                                 .userId = admin,
                                                 .secondAt = march2024(14, 9),
                                                 .netWeight = 800.0});
        testing::seedWeighing(m_app.database(), {.code = QStringLiteral("20240315-0002"),
                                                 .userId = admin,
                                                 .secondAt = march2024(15, 9),
                                                 .netWeight = 1200.0});
        testing::seedWeighing(m_app.database(), {.code = QStringLiteral("20240315-0003"),
                                                 .userId = admin,
                                                 .status = WeighingStatus::inProgress,
                                                 .firstAt = march2024(15, 9, 30),
                                                 .weight1 = 900.0});
        m_app.open();
        m_app.signIn(QStringLiteral("admin"), QStringLiteral("motdepasse1"));
    }
    // Tears down the shared window and database after all tests.
    void cleanupTestCase() { m_app.tearDown(); }

    void recentCompletedWeighingPrintsItsTicket()
    {
        RecentWeighingsTable *table = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(table = m_app.window()->findChild<RecentWeighingsTable *>(), 20000);
        auto *print = m_app.find<QPushButton>(QStringLiteral("printRecentTicketButton"));
        QVERIFY(print);
        // Disabled until a row is current.
        QVERIFY(!print->isEnabled()); // nothing chosen yet

        // The button, for the row chosen.
        const int row = table->recentModel()->weighingAt(0).weighingCode == QLatin1String("20240314-0001") ? 0 : 1;
        // The table's order is not assumed: row is where 20240314-0001 sits, and 1 - row is the
        // other one, e.g. row 1 when 20240315-0002 comes first.
        table->setCurrentIndex(table->model()->index(row, 0));
        QVERIFY(print->isEnabled());
        QTest::mouseClick(print, Qt::LeftButton);
        QDialog *dialog = nullptr;
        QTRY_VERIFY(dialog = m_app.window()->findChild<QDialog *>(QStringLiteral("weighingTicketDialog")));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Bon de pesée 20240314-0001"));
        const QString printed = m_dir.filePath(QStringLiteral("bon.pdf"));
        // Sends the next print to this PDF file instead of a printer, so its content can be read
        // back.
        WeighingTicketButtons::setNextPrintToFile(printed);
        auto *printTicket = dialog->findChild<QPushButton *>(QStringLiteral("printTicketButton"));
        // The print button takes focus when the dialog opens, so Enter prints.
        QTRY_VERIFY(printTicket->hasFocus()); // Enter prints
        QTest::keyClick(printTicket, Qt::Key_Return);
        // Waits up to 10 seconds for the file to be non-empty.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(printed).size() > 0, 10000);
        const QString text = pdfText(printed);
        QVERIFY2(text.contains(QStringLiteral("N° 20240314-0001")), qPrintable(text));
        // The net weight is printed with three decimals and its unit.
        QVERIFY(text.contains(QStringLiteral("800.000 kg")));
        // A printer that refuses the page is said so, not reported as printed.
        WeighingTicketButtons::setNextPrintToFile(m_dir.filePath(QStringLiteral("absent/bon.pdf")));
        QTest::keyClick(printTicket, Qt::Key_Return);
        QTRY_VERIFY(AppNotice::of(dialog) && AppNotice::of(dialog)->text().contains(
                                                 QStringLiteral("impression du bon 20240314-0001 impossible")));
        dialog->close();
        // The dialog is gone after closing, so the next lookup by name finds only the new one.
        QTRY_VERIFY(!m_app.window()->findChild<QDialog *>(QStringLiteral("weighingTicketDialog")));

        // The keyboard: Enter on a row opens the same dialog for it.
        table->setFocus();
        // With focus on the table, Enter on a row opens the dialog without using the button.
        table->setCurrentIndex(table->model()->index(1 - row, 0));
        QTest::keyClick(table, Qt::Key_Return);
        QTRY_VERIFY(dialog = m_app.window()->findChild<QDialog *>(QStringLiteral("weighingTicketDialog")));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Bon de pesée 20240315-0002"));
        dialog->close();
    }

    void weighingsListPrintsACompletedOneAndExplainsTheOthers()
    {
        // The statistics screen is built by its factory outside the main window, so its dialogs
        // are looked up under it.
        std::unique_ptr<StatisticsScreen> screen(createStatisticsScreen());
        screen->resize(1200, 800);
        screen->show();
        // Index 1 is the weighings list page.
        screen->tabs()->setCurrentIndex(1);
        auto *view = screen->listPage()->findChild<QListView *>(QStringLiteral("weighingsView"));
        QVERIFY(view);
        // All three seeded weighings, the one in progress included, are listed.
        QTRY_COMPARE_WITH_TIMEOUT(view->model()->rowCount(), 3, 10000);
        // Returns -1 when no row holds the code; rows where weighingAt gives nothing are skipped.
        const auto rowOf = [view](const QString &code) {
            auto *model = static_cast<WeighingsListModel *>(view->model());
            for (int row = 0; row < model->rowCount(); ++row) {
                if (model->weighingAt(row) && model->weighingAt(row)->weighingCode == code) {
                    return row;
                }
            }
            return -1;
        };
        const auto dialog = [&screen] { return screen->findChild<QDialog *>(QStringLiteral("weighingTicketDialog")); };

        // Ctrl+P on a pending weighing says why there is no ticket.
        view->setFocus();
        // Ctrl+P on the weighing in progress puts an error notice on the view and opens no dialog.
        view->setCurrentIndex(view->model()->index(rowOf(QStringLiteral("20240315-0003")), 0));
        QTest::keyClick(view, Qt::Key_P, Qt::ControlModifier);
        QTRY_COMPARE(AppNotice::of(view)->text(),
                     QStringLiteral("Erreur: Le bon de pesée n'existe que pour une pesée terminée"));
        QVERIFY(!dialog());

        // On a completed one, its ticket.
        view->setCurrentIndex(view->model()->index(rowOf(QStringLiteral("20240315-0002")), 0));
        // The same shortcut on a completed weighing opens its ticket dialog.
        QTest::keyClick(view, Qt::Key_P, Qt::ControlModifier);
        QTRY_VERIFY(dialog());
        QCOMPARE(dialog()->windowTitle(), QStringLiteral("Bon de pesée 20240315-0002"));
        // Saving as PDF writes bon_<code>.pdf into the Documents location.
        const QString saved = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                  .filePath(QStringLiteral("bon_20240315-0002.pdf"));
        QTest::mouseClick(dialog()->findChild<QPushButton *>(QStringLiteral("saveTicketPdfButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(saved), 10000);
        // The saved file holds the 1200 kg net weight of 20240315-0002.
        QVERIFY(pdfText(saved).contains(QStringLiteral("1200.000 kg")));
        dialog()->close();
    }
};

QTEST_MAIN(TicketEntryPointsTest)
#include "tst_ticket_entry_points.moc"
