/*
 * Drives the weighings list tab as a user would, with keyboard and mouse, over a scripted
 * repository that feeds a real WeighingsListCubit. init loads four records for user 42 before
 * makeTab builds the tab, so each test starts on a success state. The tab's export service has a
 * documents-folder provider that can block on a semaphore and a file opener that only records
 * paths. A QAbstractItemModelTester watches the list's model for the tab's whole life. Tests read
 * results through object names: labels, combo boxes, buttons, the notice and the codes on the
 * list's cards.
 */
#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_notice.h"
#include "features/statistics/presentation/widgets/weighings_list_date_field.h"
#include "features/statistics/presentation/widgets/weighings_list_tab.h"
#include "support/test_environment.h"
#include "weighings_fixtures.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSemaphore>
#include <QTest>

using namespace tarvola;
using namespace statistics_testing;

namespace {

// The fixed now: exported file names and the calendar's today and upper bound derive from it.
const QDateTime kNow = at(2024, 3, 15, 10, 0);

QList<WeighingEntity> records()
{
    // W4 is cancelled with a reason, a time and a name, which its card and tooltip must show.
    WeighingEntity voided =
        weighing({"W4", WeighingStatus::cancelled, at(2024, 3, 15, 8), {}, "Awa", "Cacao", 700, {}});
    voided.cancellationReason = QStringLiteral("camion reparti");
    voided.cancelledAt = at(2024, 3, 15, 9, 10);
    voided.cancelledByName = QStringLiteral("chef");
    // In the default newest-first order these list as W4 (15th), W3 (14th), W2 (13th, 09:00), W1
    // (12th, 09:00); only W1 and W2 have a net weight, 1000 and 500.
    return {
        weighing({"W1", WeighingStatus::completed, at(2024, 3, 12, 8), at(2024, 3, 12, 9), "Awa", "Cacao", 1500, 1000}),
        weighing({"W2", WeighingStatus::completed, at(2024, 3, 13, 8), at(2024, 3, 13, 9), "Kofi", "Café", 900, 500}),
        weighing({"W3", WeighingStatus::inProgress, at(2024, 3, 14, 8), {}, "awa", "Cacao", 800, {}}),
        voided,
    };
}

template <class T = QWidget> T *child(QObject *parent, const char *name)
{
    // Looks up by object name; returns null when no child of that type has the name.
    return parent->findChild<T *>(QString::fromLatin1(name));
}

QString text(QObject *parent, const char *name)
{
    auto *label = child<QLabel>(parent, name);
    // A missing label yields a marker string, so a comparison fails with a readable value instead
    // of crashing on null.
    return label ? label->text() : QStringLiteral("<absent>");
}

QStringList listedCodes(QListView *view)
{
    QStringList list;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        // A card's display text starts with the code followed by ", ", so the first section is the
        // code.
        list << view->model()->index(row, 0).data().toString().section(QStringLiteral(", "), 0, 0);
    }
    return list;
}

} // namespace

// The list tab on its own: a scripted repository under the real holder,
// driven through its controls as a user would.
class WeighingsListTabTest : public QObject {
    Q_OBJECT

    testing::TemporaryHome m_home;
    // Recreated in init, so each test starts from the same four records and an empty read history.
    ScriptedRepository m_repository;
    std::shared_ptr<WeighingsListCubit> m_cubit;
    // Shared by the tab and the export service; tests move it forward to change the exported
    // file's name.
    std::shared_ptr<testing::FakeClock> m_clock;
    std::unique_ptr<WeighingsListTab> m_tab;
    // Watches the list's model through every change a test makes.
    std::unique_ptr<QAbstractItemModelTester> m_modelTester;
    // Paths the export service asked to open, in order.
    QStringList m_opened;
    bool m_desktopOpens = true; // whether the desktop has an application for the file
    // The current test function's documents folder under the temporary home; exports write there.
    QString m_documents;
    // While set, an export waits on it before writing (to watch it running).
    std::shared_ptr<QSemaphore> m_gate;

    void makeTab()
    {
        // The tester and then the old tab are dropped before the new tab is built, so the tester
        // never watches a model that goes away with its tab.
        m_modelTester.reset();
        m_tab.reset();
        auto gate = m_gate;
        const QString documents = m_documents;
        WeighingsExportService service(
            m_clock,
            [gate, documents] {
                // The gate is taken inside the documents-folder lookup, so an export blocks there,
                // before writing anything, until a test releases a permit.
                if (gate) {
                    gate->acquire();
                }
                return documents;
            },
            [this](const QString &path) {
                m_opened << path;
                return m_desktopOpens;
            });
        // The tab shares the cubit with the test, so filters set through its controls can be read
        // through m_cubit.
        m_tab = std::make_unique<WeighingsListTab>(m_cubit, service, m_clock);
        m_tab->resize(1100, 700);
        m_tab->show();
        // Waits until the window is shown, so the visibility and geometry checks below see a
        // laid-out tab.
        QVERIFY(QTest::qWaitForWindowExposed(m_tab.get()));
        // Built after the tab is shown, on the list view's model; any model rule broken by a later
        // change fails the current test.
        m_modelTester = std::make_unique<QAbstractItemModelTester>(
            view()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    QListView *view() { return child<QListView>(m_tab.get(), "weighingsView"); }

    void choose(const char *comboName, const QString &item)
    {
        auto *combo = child<QComboBox>(m_tab.get(), comboName);
        QVERIFY(combo);
        // The item's index is how many Down presses follow Home, which selects the first item; an
        // unknown item fails the test with its text.
        const int index = combo->findText(item);
        QVERIFY2(index >= 0, qPrintable(item));
        combo->setFocus();
        // Keyboard, as a user without a mouse: Home, then Down to the item.
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < index; ++i) {
            QTest::keyClick(combo, Qt::Key_Down);
        }
        // The keyboard change must land on the item; each test checks separately whether the
        // filter follows.
        QCOMPARE(combo->currentText(), item);
    }

private slots:
    void init()
    {
        // A fresh repository drops both the records and the user ids seen by the previous test.
        m_repository = ScriptedRepository{};
        m_repository->setRecords(records());
        m_cubit = std::make_shared<WeighingsListCubit>(m_repository.list);
        m_clock = std::make_shared<testing::FakeClock>(kNow);
        m_opened.clear();
        m_desktopOpens = true;
        m_gate.reset();
        // Each test writes into its own folder, named after the test function.
        m_documents = m_home.documentsPath() + QStringLiteral("/%1").arg(QTest::currentTestFunction());
        // The load finishes before the tab exists, so the tab is built on a success state.
        m_cubit->loadWeighings(42);
        QTRY_VERIFY(std::holds_alternative<WeighingsListSuccess>(m_cubit->state()));
        makeTab();
    }
    void cleanup()
    {
        // A test that failed midway leaves no export waiting on its gate.
        if (m_gate) {
            // Releases enough permits for any export still blocked in the documents lookup, so it
            // can end before the tab and cubit are destroyed.
            m_gate->release(100);
        }
        // Tester first, then the tab, then the cubit the tab holds.
        m_modelTester.reset();
        m_tab.reset();
        m_cubit.reset();
    }

    void resultLineAndCardsFollowTheFilter()
    {
        // QTRY_ waits for the tab's queued updates; the order is newest first.
        QTRY_COMPARE(listedCodes(view()), (QStringList{"W4", "W3", "W2", "W1"}));
        QTRY_COMPARE(text(m_tab.get(), "resultCount"), QStringLiteral("4 pesées"));
        // The total weight sums the nets, W1's 1000 plus W2's 500; the pending and cancelled
        // records add nothing.
        QTRY_COMPARE(text(m_tab.get(), "resultWeight"), QStringLiteral("Poids total: 1500.0 kg"));
        QTRY_COMPARE(text(m_tab.get(), "resultTotal"), QStringLiteral("sur 4 au total"));
        // The label's accessible name matches its text, so a screen reader reads the same figure.
        QCOMPARE(child<QLabel>(m_tab.get(), "resultWeight")->accessibleName(),
                 QStringLiteral("Poids total: 1500.0 kg"));
        // What a screen reader reads for a card.
        QCOMPARE(view()->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("W3, 14/03/2024 08:00, Client awa, Produit Cacao, 1ère pesée 800.0 kg, En attente"));
        // A voided weighing's card says when, by whom and why.
        QCOMPARE(view()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("W4, 15/03/2024 08:00, Client Awa, Produit Cacao, 1ère pesée 700.0 kg, Annulée le "
                                "15/03/2024 à 09:10 par chef, Motif : camion reparti"));
        // The tooltip holds the same cancellation details as the accessible text, on two lines.
        QCOMPARE(view()->model()->index(0, 0).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Annulée le 15/03/2024 à 09:10 par chef\nMotif : camion reparti"));
        auto *clear = child<QAbstractButton>(m_tab.get(), "clearFiltersButton");
        // The clear button shows only once some filter field is set.
        QTRY_VERIFY(!clear->isVisible());

        // Names offered once each, in character order, after "Tous".
        auto *farmers = child<QComboBox>(m_tab.get(), "farmerFilter");
        QStringList offered;
        for (int i = 0; i < farmers->count(); ++i) {
            offered << farmers->itemText(i);
        }
        // Tous comes first; the two spellings of Awa are kept apart, and W3's awa follows Kofi in
        // character order.
        QCOMPARE(offered, (QStringList{"Tous", "Awa", "Kofi", "awa"}));

        choose("farmerFilter", QStringLiteral("awa"));
        // Choosing awa still matches W4 and W1 (Awa) and W3 (awa), since the farmer comparison
        // ignores letter case.
        QTRY_COMPARE(listedCodes(view()), (QStringList{"W4", "W3", "W1"}));
        QTRY_COMPARE(text(m_tab.get(), "resultCount"), QStringLiteral("3 pesées"));
        // Of those three, only W1 has a net; the total count stays at 4.
        QTRY_COMPARE(text(m_tab.get(), "resultWeight"), QStringLiteral("Poids total: 1000.0 kg"));
        QTRY_COMPARE(text(m_tab.get(), "resultTotal"), QStringLiteral("sur 4 au total"));
        QTRY_VERIFY(clear->isVisible());

        choose("statusFilter", QStringLiteral("Annulée"));
        QTRY_COMPARE(listedCodes(view()), QStringList{"W4"});
        // The cancelled W4 has no net, so the total weight drops to 0.0.
        QTRY_COMPARE(text(m_tab.get(), "resultWeight"), QStringLiteral("Poids total: 0.0 kg"));

        QTest::mouseClick(clear, Qt::LeftButton);
        // Clearing brings back all four records and resets both combos to Tous.
        QTRY_COMPARE(listedCodes(view()).size(), 4);
        QTRY_VERIFY(!clear->isVisible());
        QCOMPARE(child<QComboBox>(m_tab.get(), "farmerFilter")->currentText(), QStringLiteral("Tous"));
        QCOMPARE(child<QComboBox>(m_tab.get(), "statusFilter")->currentText(), QStringLiteral("Tous"));
        QVERIFY(!m_cubit->filter().hasAnyField());
        // Every filter change was served from the records loaded in init, so there was a single
        // repository read.
        QCOMPARE(m_repository.userIds().size(), 1); // filtering never reads again
    }

    void emptySelectionShowsTheMessageAndNoExportButtons()
    {
        // Café alone leaves W2, so the export buttons still show.
        choose("productFilter", QStringLiteral("Café"));
        QVERIFY(child<QAbstractButton>(m_tab.get(), "exportPdfButton")->isVisible());
        choose("statusFilter", QStringLiteral("Annulée"));
        // Café together with Annulée matches nothing; the count is worded in the singular for
        // zero.
        QTRY_COMPARE(text(m_tab.get(), "resultCount"), QStringLiteral("0 pesée"));
        // With nothing to list, the view is hidden in favour of the empty text, and so are all
        // three export buttons.
        QTRY_VERIFY(child<QLabel>(m_tab.get(), "weighingsEmptyText")->isVisible());
        QVERIFY(!view()->isVisible());
        QVERIFY(!child<QAbstractButton>(m_tab.get(), "exportPdfButton")->isVisible());
        QVERIFY(!child<QAbstractButton>(m_tab.get(), "exportWordButton")->isVisible());
        QVERIFY(!child<QAbstractButton>(m_tab.get(), "exportCsvButton")->isVisible());
    }

    void typedStartDateFiltersAndItsButtonClearsIt()
    {
        auto *field = child<WeighingsListDateField>(m_tab.get(), "startDateField");
        QDateEdit *editor = field->editor();
        // An unset date field shows a dash.
        QCOMPARE(editor->text(), QStringLiteral("-"));
        editor->setFocus();
        editor->selectAll();
        // Typing into "-" starts from today's date, from its day; each
        // section moves on to the next once full.
        QTest::keyClicks(editor, QStringLiteral("14032024"));
        // Return commits the typed date, and the cubit's start date is set at once, before the
        // list updates.
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(editor->text(), QStringLiteral("14/03/2024"));
        QCOMPARE(m_cubit->filter().startDate, QDate(2024, 3, 14));
        // From the 14th on: W4 on the 15th and W3 on the 14th; W2 and W1 are earlier.
        QTRY_COMPARE(listedCodes(view()), (QStringList{"W4", "W3"}));

        auto *button = child<QAbstractButton>(field, "startDateFieldButton");
        QCOMPARE(button->accessibleName(), QStringLiteral("Effacer la date « Du »"));
        // The field's button clears the date when one is set and offers the calendar when none is,
        // and its accessible name changes to match.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(m_cubit->filter().startDate, std::nullopt);
        QCOMPARE(editor->text(), QStringLiteral("-"));
        QCOMPARE(button->accessibleName(), QStringLiteral("Choisir la date « Du »"));
        QTRY_COMPARE(listedCodes(view()).size(), 4);
    }

    void calendarOpensOnTodayAndOnlyAChoiceSetsTheDate()
    {
        auto *field = child<WeighingsListDateField>(m_tab.get(), "endDateField");
        QCalendarWidget *calendar = field->calendar();
        QCOMPARE(calendar->locale().language(), QLocale::French);
        QCOMPARE(calendar->minimumDate(), QDate(2020, 1, 1));
        // The upper bound is a year after the clock's today: 2024-03-15 plus 365 days is
        // 2025-03-15.
        QCOMPARE(calendar->maximumDate(), kNow.date().addDays(365));
        auto *button = child<QAbstractButton>(field, "endDateFieldButton");

        // Cancelled with Escape: nothing changes.
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(calendar->isVisible());
        // Opening on an unset field selects the fake clock's today, not the system date.
        QCOMPARE(calendar->selectedDate(), kNow.date());
        QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar, Qt::Key_Escape);
        QTRY_VERIFY(!calendar->isVisible());
        // Escape closes the calendar without choosing, so both the field and the filter stay
        // unset.
        QCOMPARE(field->date(), std::nullopt);
        QCOMPARE(m_cubit->filter().endDate, std::nullopt);

        // Opened from the editor with the keyboard and chosen with it: the
        // day before today, then Enter.
        field->editor()->setFocus();
        // Alt+Down in the date editor opens the same calendar.
        QTest::keyClick(field->editor(), Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(calendar->isVisible());
        QWidget *grid = calendar->focusWidget() ? calendar->focusWidget() : calendar;
        // Left moves the selection to the 14th without committing it.
        QTest::keyClick(grid, Qt::Key_Left);
        QCOMPARE(m_cubit->filter().endDate, std::nullopt); // moving is not choosing
        QTest::keyClick(grid, Qt::Key_Return);
        QTRY_VERIFY(!calendar->isVisible());
        QCOMPARE(field->date(), QDate(2024, 3, 14));
        QCOMPARE(field->editor()->text(), QStringLiteral("14/03/2024"));
        QCOMPARE(m_cubit->filter().endDate, QDate(2024, 3, 14));
        // Up to the 14th: W4, placed on the 15th, drops out.
        QTRY_COMPARE(listedCodes(view()), (QStringList{"W3", "W2", "W1"}));

        // Reopened, it starts on the chosen day.
        field->openCalendar();
        // openCalendar selects the field's current date rather than today.
        QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 14));
    }

    void controlsShowTheHeldFilterWhenTheTabIsBuiltAgain()
    {
        choose("farmerFilter", QStringLiteral("Kofi"));
        // A new tab over the same cubit shows the filter the cubit already holds.
        makeTab();
        QCOMPARE(child<QComboBox>(m_tab.get(), "farmerFilter")->currentText(), QStringLiteral("Kofi"));
        QTRY_COMPARE(listedCodes(view()), QStringList{"W2"});
        QTRY_VERIFY(child<QAbstractButton>(m_tab.get(), "clearFiltersButton")->isVisible());

        // After a reload without Kofi the choice stays and matches nothing.
        m_repository->setRecords(records().mid(0, 1));
        m_cubit->refresh(42);
        // The total follows the one remaining record, the Kofi choice stays, and the list comes up
        // empty.
        QTRY_COMPARE(text(m_tab.get(), "resultTotal"), QStringLiteral("sur 1 au total"));
        QCOMPARE(child<QComboBox>(m_tab.get(), "farmerFilter")->currentText(), QStringLiteral("Kofi"));
        QTRY_COMPARE(listedCodes(view()), QStringList{});
    }

    void failedLoadOffersRetryWithTheSameUser()
    {
        m_repository->setFailure(LocalStorageFailure(QStringLiteral("database is locked")));
        m_cubit->refresh(42);
        // refresh fails with the repository's message; the list is hidden and the failure text is
        // shown.
        QTRY_COMPARE(text(m_tab.get(), "weighingsListFailureText"), QStringLiteral("Erreur: database is locked"));
        QVERIFY(!view()->isVisible());
        m_repository->setRecords(records());
        // The records are back before the retry, so the retry loads successfully.
        QTest::mouseClick(child<QAbstractButton>(m_tab.get(), "retryButton"), Qt::LeftButton);
        QTRY_VERIFY(view()->isVisible());
        // Three reads, all for user 42: the load in init, the refresh, and the retry, which reuses
        // the user kept by the cubit.
        QCOMPARE(m_repository.userIds(), (QList<std::optional<qint64>>{42, 42, 42}));
    }

    void exportsRunOneAtATimeBehindTheRingAndReportTheirOutcome()
    {
        // A semaphore with no permits: the next export blocks in the documents lookup until a
        // permit is released.
        m_gate = std::make_shared<QSemaphore>();
        // Rebuilt so the export service captures the new gate.
        makeTab();
        choose("farmerFilter", QStringLiteral("Awa"));
        auto *pdf = child<QAbstractButton>(m_tab.get(), "exportPdfButton");
        auto *word = child<QAbstractButton>(m_tab.get(), "exportWordButton");
        auto *ring = child<QWidget>(m_tab.get(), "exportProgress");
        QCOMPARE(pdf->accessibleName(), QStringLiteral("Exporter en PDF"));
        QCOMPARE(word->accessibleName(), QStringLiteral("Exporter en Word"));

        QTest::mouseClick(pdf, Qt::LeftButton);
        // The export cannot finish without a permit, so the tab reports it running, shows the ring
        // and hides the export buttons.
        QVERIFY(m_tab->isExporting());
        QVERIFY(ring->isVisible());
        QVERIFY(!pdf->isVisible());
        QVERIFY(!word->isVisible());
        // A second press (the Word button's action) is ignored meanwhile:
        // two permits let a wrongly started second export finish too.
        word->click();
        m_gate->release(2);
        QTRY_VERIFY(!m_tab->isExporting());
        // Extra time for a second export that should not have started to finish and open its file.
        QTest::qWait(100);
        QVERIFY(pdf->isVisible() && word->isVisible() && !ring->isVisible());
        QCOMPARE(AppNotice::of(m_tab.get())->text(), QStringLiteral("PDF généré et ouvert"));
        QCOMPARE(AppNotice::of(m_tab.get())->property("kind").toString(), QStringLiteral("success"));
        // One file was opened: the PDF, named after the clock at 10:00:00, in this test's folder.
        QCOMPARE(m_opened, QStringList{m_documents + QStringLiteral("/pesees_2024-03-15_10-00-00.pdf")});
        // One of the two permits is still left, so only one export went through the gate.
        QCOMPARE(m_gate->available(), 1);

        // The Word export takes the permit left over.
        QTest::mouseClick(word, Qt::LeftButton);
        QTRY_VERIFY(!m_tab->isExporting());
        QCOMPARE(AppNotice::of(m_tab.get())->text(), QStringLiteral("Document Word généré et ouvert"));
        // Same clock but another extension, so no clash with the PDF.
        const QString doc = m_documents + QStringLiteral("/pesees_2024-03-15_10-00-00.doc");
        QCOMPARE(m_opened.last(), doc);
        QFile file(doc);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        // Exactly what the list showed: Awa's records in any letter case.
        QVERIFY(html.contains(QStringLiteral("<td>W1</td>")));
        QVERIFY(html.contains(QStringLiteral("<td>W3</td>")));
        QVERIFY(html.contains(QStringLiteral("<td>W4</td>")));
        QVERIFY(!html.contains(QStringLiteral("<td>W2</td>")));
        // The document states the farmer filter as Client: Awa.
        QVERIFY(html.contains(QStringLiteral("Client: Awa")));

        // A desktop without a word processor: the notice says where the file is.
        m_desktopOpens = false;
        // One minute later, so the new file is named 10-01-00 and the earlier one is not
        // overwritten.
        m_clock->set(m_clock->now().addSecs(60));
        // One permit for this export; without it the gate would block the export.
        m_gate->release();
        QTest::mouseClick(word, Qt::LeftButton);
        QTRY_VERIFY(!m_tab->isExporting());
        // When the opener returns false, the notice gives the written file's path with native
        // separators.
        QCOMPARE(AppNotice::of(m_tab.get())->text(),
                 QStringLiteral("Document Word généré : ") +
                     QDir::toNativeSeparators(m_documents + QStringLiteral("/pesees_2024-03-15_10-01-00.doc")));
    }

    // An export still running after two seconds says how far it is and
    // offers "Annuler"; cancelling writes no file and says so.
    void longExportShowsItsProgressAndCancels()
    {
        // No permit is released until after the cancellation, so the PDF export stays blocked.
        m_gate = std::make_shared<QSemaphore>();
        makeTab();
        auto *pdf = child<QAbstractButton>(m_tab.get(), "exportPdfButton");
        auto *csv = child<QAbstractButton>(m_tab.get(), "exportCsvButton");
        auto *status = child<QLabel>(m_tab.get(), "exportStatus");
        auto *cancel = child<QAbstractButton>(m_tab.get(), "exportCancelButton");
        // The progress and cancel controls stay hidden until an export has run for a while.
        QVERIFY(!status->isVisible() && !cancel->isVisible());
        QTest::mouseClick(pdf, Qt::LeftButton);
        QVERIFY(m_tab->isExporting());
        QVERIFY(!csv->isVisible()); // no second export while one runs
        // After one second the status is still hidden; it must appear within the next three
        // seconds.
        QTest::qWait(1000);
        QVERIFY(!status->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(status->isVisible(), 3000);
        // 0 % because the export is still blocked before it writes any record.
        QCOMPARE(status->text(), QStringLiteral("Export PDF… 0 %"));
        QCOMPARE(status->accessibleName(), status->text());
        QVERIFY(cancel->isVisible());
        QCOMPARE(cancel->text(), QStringLiteral("Annuler"));
        // The width the tab has on a 1024x600 station screen, beside the
        // menu: the progress still fits, readable, beside nothing it covers.
        QVERIFY2(m_tab->minimumSizeHint().width() <= 730,
                 qPrintable(QString::number(m_tab->minimumSizeHint().width())));
        // Shrinks the tab to 730 by 520 and lets the layouts settle before measuring.
        m_tab->resize(730, 520);
        QApplication::processEvents();
        // Maps a widget's rectangle into the tab's coordinates, so boxes from different parents
        // can be compared.
        const auto placed = [this](QWidget *widget) {
            return QRect(widget->mapTo(m_tab.get(), QPoint()), widget->size());
        };
        const QRect statusBox = placed(status);
        const QRect cancelBox = placed(cancel);
        QVERIFY(m_tab->rect().contains(statusBox) && m_tab->rect().contains(cancelBox));
        // Status and cancel lie inside the tab and do not overlap each other.
        QVERIFY(!statusBox.intersects(cancelBox));
        // On a line of its own under the figures and the ring: a base of a
        // million weighings has long figures, which leave no room beside them.
        const QRect figures = placed(child<QWidget>(m_tab.get(), "weighingsResultLine"));
        QVERIFY(statusBox.top() >= figures.bottom() && cancelBox.top() >= figures.bottom());
        // The status label is wide enough for its whole text in its own font.
        QVERIFY(statusBox.width() >= status->fontMetrics().horizontalAdvance(status->text()));
        for (const char *name : {"resultCount", "resultWeight", "resultTotal"}) {
            QVERIFY2(!placed(child<QLabel>(m_tab.get(), name)).intersects(statusBox), name);
            QVERIFY2(!placed(child<QLabel>(m_tab.get(), name)).intersects(cancelBox), name);
        }
        // Cancelling changes the status text at once and hides the cancel button while the export
        // itself is still blocked.
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(status->text(), QStringLiteral("Annulation de l'export PDF…"));
        QVERIFY(!cancel->isVisible());
        // Releasing lets the blocked export continue; it must see the cancellation and stop
        // without writing.
        m_gate->release();
        QTRY_VERIFY(!m_tab->isExporting());
        QCOMPARE(AppNotice::of(m_tab.get())->text(), QStringLiteral("Export PDF annulé : aucun fichier n'a été écrit"));
        QCOMPARE(AppNotice::of(m_tab.get())->property("kind").toString(), QStringLiteral("info"));
        QVERIFY(m_opened.isEmpty());
        // The folder holds no file, hidden ones included, so no partial or temporary file was left
        // behind.
        QCOMPARE(QDir(m_documents).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(pdf->isVisible() && csv->isVisible() && !status->isVisible() && !cancel->isVisible());
    }

    void failedExportShowsTheRedNotice()
    {
        // A regular file named blocker is created and the documents folder is set beneath it, so
        // the folder cannot be created.
        const QString blocker = m_home.path() + QStringLiteral("/blocker");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        m_documents = blocker + QStringLiteral("/Documents");
        makeTab();
        QTest::mouseClick(child<QAbstractButton>(m_tab.get(), "exportWordButton"), Qt::LeftButton);
        QTRY_VERIFY(!m_tab->isExporting());
        auto *notice = AppNotice::of(m_tab.get());
        // Only the start of the error notice is checked, the format and the folder failure; the
        // path that follows is not.
        QVERIFY(notice->text().startsWith(QStringLiteral("Erreur export Word: impossible de créer le dossier")));
        QCOMPARE(notice->property("kind").toString(), QStringLiteral("error"));
        QVERIFY(m_opened.isEmpty());
        // After a failure the export button is back, ready for another try.
        QVERIFY(child<QAbstractButton>(m_tab.get(), "exportWordButton")->isVisible());
    }

    void tabKeyWalksTheControlsInReadingOrder()
    {
        choose("farmerFilter", QStringLiteral("Awa")); // "Effacer" shows
        QTRY_VERIFY(child<QAbstractButton>(m_tab.get(), "clearFiltersButton")->isVisible());
        QStringList visited;
        // The window must be active for Tab presses to move focus.
        QApplication::setActiveWindow(m_tab.get());
        QVERIFY(QTest::qWaitForWindowActive(m_tab.get()));
        auto *first = child<WeighingsListDateField>(m_tab.get(), "startDateField")->editor();
        first->setFocus();
        QWidget *focused = QApplication::focusWidget();
        // A date editor takes Tab through its day, month and year first.
        for (int i = 0; i < 20 && focused && visited.size() < 12; ++i) {
            const QString name = focused->accessibleName();
            // Presses that stay on one widget give the same name and are recorded once.
            if (visited.isEmpty() || visited.last() != name) {
                visited << name;
            }
            QTest::keyClick(focused, Qt::Key_Tab);
            focused = QApplication::focusWidget();
        }
        // Reading order: the two date fields each with its button, the three combos, the clear
        // button, the three export buttons, then the list.
        QCOMPARE(visited, (QStringList{"Du", "Choisir la date « Du »", "Au", "Choisir la date « Au »", "Client",
                                       "Produit", "Statut", "Effacer", "Exporter en PDF", "Exporter en Word",
                                       "Exporter en CSV (tableur)", "Liste des pesées"}));
        // And back out of an empty date field.
        auto *second = child<WeighingsListDateField>(m_tab.get(), "endDateField")->editor();
        second->setFocus();
        // Shift+Tab from the empty end-date editor goes back to the start date's button.
        QTest::keyClick(second, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Choisir la date « Du »"));
    }

    void rowActionActsOnTheCurrentRecord()
    {
        QStringList acted;
        // The action is bound to Ctrl+P and receives the record of the current row.
        m_tab->addRowAction(QStringLiteral("Imprimer le bon"), QKeySequence(Qt::CTRL | Qt::Key_P),
                            [&acted](const WeighingEntity &weighing) { acted << weighing.weighingCode; });
        view()->setFocus();
        // In newest-first order, row 2 is W2.
        view()->setCurrentIndex(view()->model()->index(2, 0));
        QTest::keyClick(view(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(acted, QStringList{"W2"});
        // The row action is added to the view itself, which shows its actions as its context menu.
        QCOMPARE(view()->actions().size(), 1);
        QCOMPARE(view()->contextMenuPolicy(), Qt::ActionsContextMenu);
    }
};

QTEST_MAIN(WeighingsListTabTest)
#include "tst_weighings_list_tab.moc"
