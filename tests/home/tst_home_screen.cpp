/*
 * Drives "Accueil" through ReportingWindow, which gives the application's wiring over a real
 * database file; initTestCase seeds one farmer, three products and a set of weighings before
 * opening the window. The helpers read the summary cards, the pending lines and the recent table
 * by object name into strings, so each slot compares whole lists. The slots share one window and
 * one database and run in the order declared. companyNameShowsOnTheNextVisit and
 * quickActionsLeadToTheirScreens rely on the admin session from the first slot. W-2, written in
 * the last slot, is seen by no earlier slot.
 */
#include "features/farmers/presentation/widgets/farmer_form_dialog.h"
#include "features/home/presentation/screens/home_screen.h"
#include "features/home/presentation/widgets/recent_weighings_table.h"
#include "features/pesee/presentation/screens/pesee_screen.h"
#include "features/statistics/presentation/screens/statistics_screen.h"
#include "support/gui_helpers.h"
#include "support/reporting_window.h"
#include "support/seed_weighings.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>

#include <SQLiteCpp/Database.h>

using namespace tarvola;
using tarvola::testing::march2024;
using tarvola::testing::SeedWeighing;

// "Accueil" over the application's own wiring and a real database file, on
// Friday 15 March 2024 at 10:00, for an administrator, an operator and an
// operator who has weighed nothing yet; and where its quick actions lead.
class HomeScreenTest : public QObject {
    Q_OBJECT

    testing::ReportingWindow m_app;

    // Defaults to QLabel, the type of most figures read here.
    template <class T = QLabel> T *find(const QString &name) { return m_app.find<T>(name); }
    QString text(const QString &name) { return m_app.text(name); }
    AppDatabase &database() { return m_app.database(); }

    HomeScreen *homeScreen() { return m_app.window()->findChild<HomeScreen *>(); }

    // Waits for the home screen on view to show its figures.
    void waitForHome()
    {
        // The home screen may be replaced on each menu visit, so it is looked up again on every
        // try, and only its "homeScroll" view, not loading or failure, counts as shown.
        QTRY_VERIFY(homeScreen() && homeScreen()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(homeScreen()->currentView()->objectName(), QStringLiteral("homeScroll"), 20000);
    }

    // Signs in; "Accueil" is the first entry on view.
    void signIn(const QString &username, const QString &password)
    {
        m_app.signIn(username, password);
        waitForHome();
    }

    // The order is todays count, todays weight, pending count, average weight and todays products;
    // each comparison below follows it.
    QStringList summaryCards()
    {
        QStringList result;
        for (const char *name :
             {"todayCount", "todayCountSubtitle", "pendingCount", "averageWeight", "todayProducts"}) {
            result << text(QString::fromLatin1(name));
        }
        return result;
    }

    QStringList pendingLines()
    {
        QStringList lines;
        // Each pending line becomes "code | names | weight | date".
        for (auto *line : homeScreen()->findChildren<QWidget *>("pendingLine")) {
            lines << QStringList{line->findChild<QLabel *>("pendingCode")->text(),
                                 line->findChild<QLabel *>("pendingNames")->text(),
                                 line->findChild<QLabel *>("pendingWeight")->text(),
                                 line->findChild<QLabel *>("pendingDate")->text()}
                         .join(QStringLiteral(" | "));
        }
        return lines;
    }

    QStringList recentRows()
    {
        // With no table on view, the empty-state label's text stands in as the only row, or
        // "<absent>" if that label is missing too.
        auto *table = homeScreen()->findChild<RecentWeighingsTable *>();
        if (!table) {
            auto *empty = homeScreen()->findChild<QLabel *>("recentEmpty");
            return {empty ? empty->text() : QStringLiteral("<absent>")};
        }
        // Checks the model's contract (counts, indexes, parents, data of
        // every role) before the rows are read through it.
        const QAbstractItemModelTester tester(table->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList rows;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->model()->columnCount(); ++column) {
                cells << table->model()->index(row, column).data().toString();
            }
            rows << cells.join(QStringLiteral(" | "));
        }
        return rows;
    }

    bool menuEntrySelected(int index)
    {
        // Selection is read from the button's "selected" property, not from a checked state.
        return find<QAbstractButton>(QStringLiteral("menuEntry%1").arg(index))->property("selected").toBool();
    }

private slots:
    void initTestCase()
    {
        // Adds the users awa and yao alongside admin; admin signs in with motdepasse1 and the
        // others with motdepasse2.
        m_app.setUp({QStringLiteral("awa"), QStringLiteral("yao")});
        const qint64 admin = m_app.userId(QStringLiteral("admin"));
        const qint64 awa = m_app.userId(QStringLiteral("awa"));

        db::FarmersCompanion farmer;
        farmer.name = QStringLiteral("Kouamé Yao");
        const qint64 kouame = database().insertFarmer(farmer);
        db::ProductsCompanion product;
        product.name = QStringLiteral("Cacao");
        product.unitPrice = 1500.0;
        const qint64 cacao = database().insertProduct(product);
        product.name = QStringLiteral("Café");
        const qint64 cafe = database().insertProduct(product);
        product.name = QStringLiteral("Hévéa");
        const qint64 hevea = database().insertProduct(product);

        using S = WeighingStatus;
        // Seven in-progress weighings, P-1 to P-7, at 08:01 to 08:07 on the 15th, weighing 1001 to
        // 1007 kg, all by admin.
        for (int minute = 1; minute <= 7; ++minute) {
            testing::seedWeighing(database(), SeedWeighing{QStringLiteral("P-%1").arg(minute),
                                                           admin,
                                                           S::inProgress,
                                                           march2024(15, 8, minute),
                                                           1000.0 + minute,
                                                           {},
                                                           {},
                                                           kouame,
                                                           cacao});
        }
        // W-P is awa's pending weighing from the day before. A-1, A-2 and W-1 are completed today.
        // A-old was completed the day before and has no farmer.
        for (const SeedWeighing &seed : {
                 SeedWeighing{"W-P", awa, S::inProgress, march2024(14, 7), 900.0},
                 SeedWeighing{"A-1", admin, S::completed, {}, {}, march2024(15, 9), 1200.5, kouame, cacao},
                 SeedWeighing{"A-2", admin, S::completed, {}, {}, march2024(15, 9, 30), 300.0, kouame, cacao},
                 SeedWeighing{"W-1", awa, S::completed, {}, {}, march2024(15, 8), 800.0, kouame, cafe},
                 SeedWeighing{"A-old", admin, S::completed, {}, {}, march2024(14, 17), 2000.0, {}, hevea},
             }) {
            testing::seedWeighing(database(), seed);
        }

        m_app.open();
    }

    void cleanupTestCase() { m_app.tearDown(); }

    void administratorSeesTheWholeStation()
    {
        signIn(QStringLiteral("admin"), QStringLiteral("motdepasse1"));
        QCOMPARE(text("greetingText"), QStringLiteral("Bonjour !"));
        QCOMPARE(text("companyName"), QStringLiteral("Tarvola"));
        QCOMPARE(text("todayDate"), QStringLiteral("vendredi 15 mars 2024"));
        QCOMPARE(text("currentTime"), QStringLiteral("10:00"));
        // Today's completed weighings are A-1, A-2 and W-1: 1200.5 + 300 + 800 = 2300.5 kg, and
        // 2300.5 / 3 = 766.8 kg. Pending is P-1 to P-7 plus W-P, which makes 8. The products today
        // are Cacao and Café, which makes 2.
        QCOMPARE(summaryCards(), QStringList({"3", "2300.5 kg", "8", "766.8 kg", "2"}));
        QCOMPARE(find<QWidget>("todayCountCard")->accessibleName(), QStringLiteral("3, Pesées terminées, 2300.5 kg"));
        QCOMPARE(text("pendingBadge"), QStringLiteral("8"));
        // Only the five newest pending weighings are listed; P-2, P-1 and W-P make up the "+ 3".
        QCOMPARE(pendingLines(), QStringList({"P-7 | Kouamé Yao • Cacao | 1007.0 kg | 15/03 08:07",
                                              "P-6 | Kouamé Yao • Cacao | 1006.0 kg | 15/03 08:06",
                                              "P-5 | Kouamé Yao • Cacao | 1005.0 kg | 15/03 08:05",
                                              "P-4 | Kouamé Yao • Cacao | 1004.0 kg | 15/03 08:04",
                                              "P-3 | Kouamé Yao • Cacao | 1003.0 kg | 15/03 08:03"}));
        QCOMPARE(text("pendingMore"), QStringLiteral("+ 3 autres en attente"));
        // Newest first. A-old from the day before still appears, and its missing farmer shows as
        // "-".
        QCOMPARE(recentRows(), QStringList({"A-2 | 15/03 09:30 | Kouamé Yao | Cacao | 300.0 kg",
                                            "A-1 | 15/03 09:00 | Kouamé Yao | Cacao | 1200.5 kg",
                                            "W-1 | 15/03 08:00 | Kouamé Yao | Café | 800.0 kg",
                                            "A-old | 14/03 17:00 | - | Hévéa | 2000.0 kg"}));
        QVERIFY(find<QWidget>("quickAddFarmerButton")->isVisible());
    }

    void companyNameShowsOnTheNextVisit()
    {
        db::CompanySettingsCompanion company;
        // A name with markup must be shown as typed, so the label is plain text.
        company.name = QStringLiteral("Coopérative <b>Espoir</b>");
        database().updateCompanySettings(company);
        // A new visit to "Accueil" reads the settings again.
        QTest::mouseClick(find<QAbstractButton>("menuEntry0"), Qt::LeftButton);
        waitForHome();
        QCOMPARE(text("companyName"), QStringLiteral("Coopérative <b>Espoir</b>"));
        QCOMPARE(find("companyName")->textFormat(), Qt::PlainText);
    }

    void quickActionsLeadToTheirScreens()
    {
        QTest::mouseClick(find<QAbstractButton>("quickStatisticsButton"), Qt::LeftButton);
        QTRY_VERIFY(m_app.window()->findChild<StatisticsScreen *>());
        // Entry 3 is "Statistiques"; the quick action must move the menu selection there.
        QVERIFY(menuEntrySelected(3));
        QVERIFY(!menuEntrySelected(0));
        QCOMPARE(text("menuTitleLabel"), QStringLiteral("Statistiques"));

        QTest::mouseClick(find<QAbstractButton>("menuEntry0"), Qt::LeftButton);
        waitForHome();
        QTest::mouseClick(find<QAbstractButton>("quickNewWeighingButton"), Qt::LeftButton);
        PeseeScreen *weighing = nullptr;
        QTRY_VERIFY(weighing = m_app.window()->findChild<PeseeScreen *>());
        // The quick action opens the weighing screen in new-weighing mode under menu entry 1.
        QCOMPARE(weighing->mode(), WeighingViewMode::newWeighing);
        QVERIFY(menuEntrySelected(1));
        QVERIFY(!menuEntrySelected(0));

        QTest::mouseClick(find<QAbstractButton>("menuEntry0"), Qt::LeftButton);
        waitForHome();
        QTest::mouseClick(find<QAbstractButton>("quickAddFarmerButton"), Qt::LeftButton);
        FarmerFormDialog *dialog = nullptr;
        QTRY_VERIFY(dialog = m_app.window()->findChild<FarmerFormDialog *>());
        QVERIFY(dialog->isVisible());
        masterdata_testing::type(dialog, "nameInput", QStringLiteral("Bamba Issa"));
        masterdata_testing::click(dialog, "saveButton");
        QTRY_COMPARE(masterdata_testing::noticeText(m_app.window()), QStringLiteral("Producteur créé avec succès"));
        // The dialog's save is checked both by its notice and by the farmer's row in the database.
        const auto farmers = database().getAllFarmers();
        QVERIFY(std::any_of(farmers.begin(), farmers.end(),
                            [](const db::Farmer &farmer) { return farmer.name == QStringLiteral("Bamba Issa"); }));
    }

    void operatorSeesOnlyTheirOwnWeighings()
    {
        signIn(QStringLiteral("awa"), QStringLiteral("motdepasse2"));
        // awa's scope: only W-1 today (800 kg, one product) and only W-P pending.
        QCOMPARE(summaryCards(), QStringList({"1", "800.0 kg", "1", "800.0 kg", "1"}));
        QCOMPARE(text("pendingBadge"), QStringLiteral("1"));
        // W-P has no farmer or product, hence "- • -"; it dates from the 14th because pending
        // weighings are not limited to today.
        QCOMPARE(pendingLines(), QStringList({"W-P | - • - | 900.0 kg | 14/03 07:00"}));
        QVERIFY(!find("pendingMore"));
        QCOMPARE(recentRows(), QStringList({"W-1 | 15/03 08:00 | Kouamé Yao | Café | 800.0 kg"}));
        // Operators do not reach the farmers catalogue.
        QVERIFY(find<QWidget>("quickAddFarmerButton")->isHidden());
        QVERIFY(find<QWidget>("quickNewWeighingButton")->isVisible());

        // The weighings cannot be read for a moment; "Réessayer" reads the
        // operator's own again.
        database().runInDatabaseThread(
            [](SQLite::Database &raw) { raw.exec("ALTER TABLE weighings RENAME TO weighings_away"); });
        QTest::mouseClick(find<QAbstractButton>("menuEntry0"), Qt::LeftButton);
        QTRY_VERIFY(homeScreen() && homeScreen()->currentView()->objectName() == QStringLiteral("homeFailure"));
        QVERIFY(text("homeErrorText").startsWith(QStringLiteral("Erreur: ")));
        // Restored before "Réessayer", which must then show awa's own figures again.
        database().runInDatabaseThread(
            [](SQLite::Database &raw) { raw.exec("ALTER TABLE weighings_away RENAME TO weighings"); });
        QTest::mouseClick(find<QAbstractButton>("homeRetryButton"), Qt::LeftButton);
        waitForHome();
        QCOMPARE(summaryCards(), QStringList({"1", "800.0 kg", "1", "800.0 kg", "1"}));
    }

    void nothingWeighedYet()
    {
        signIn(QStringLiteral("yao"), QStringLiteral("motdepasse2"));
        // With nothing weighed, the average shows "-" rather than a number.
        QCOMPARE(summaryCards(), QStringList({"0", "0.0 kg", "0", "-", "0"}));
        QCOMPARE(text("pendingBadge"), QStringLiteral("0"));
        QCOMPARE(text("pendingEmptyText"), QStringLiteral("Aucune pesée en attente"));
        QCOMPARE(recentRows(), QStringList{"Aucune pesée récente"});
    }

    // Within a session, going back to "Accueil" shows the figures already
    // read, at once; a weighing written since makes the visit read again;
    // the next user's session starts from nothing of the last one.
    void homeIsKeptBetweenVisitsOfOneSession()
    {
        signIn(QStringLiteral("awa"), QStringLiteral("motdepasse2"));
        const QStringList awaCards{"1", "800.0 kg", "1", "800.0 kg", "1"};
        QCOMPARE(summaryCards(), awaCards);
        // To the weighing screen and back; what the new home screen shows
        // as it is built (the click builds it; no event is run before).
        const auto visitAgain = [this]() -> QString {
            QTest::mouseClick(find<QAbstractButton>("menuEntry1"), Qt::LeftButton);
            // QTRY_VERIFY returns from its enclosing function on failure, so it sits in its own
            // void lambda inside this lambda, which returns a QString.
            [&] { QTRY_VERIFY(m_app.window()->findChild<PeseeScreen *>() && !homeScreen()); }();
            QTest::mouseClick(find<QAbstractButton>("menuEntry0"), Qt::LeftButton);
            return homeScreen() ? homeScreen()->currentView()->objectName() : QStringLiteral("<no home screen>");
        };
        QCOMPARE(visitAgain(), QStringLiteral("homeScroll")); // no read
        QCOMPARE(summaryCards(), awaCards);

        // A completed 200 kg weighing for awa at 09:45 today, with no farmer or product.
        testing::seedWeighing(database(), SeedWeighing{"W-2",
                                                       m_app.userId(QStringLiteral("awa")),
                                                       WeighingStatus::completed,
                                                       {},
                                                       {},
                                                       march2024(15, 9, 45),
                                                       200.0});
        QCOMPARE(visitAgain(), QStringLiteral("homeLoading"));
        waitForHome();
        // 800 + 200 = 1000.0 kg over 2 weighings is an average of 500.0 kg; the product count
        // stays 1 because W-2 has none.
        QCOMPARE(summaryCards(), QStringList({"2", "1000.0 kg", "1", "500.0 kg", "1"}));

        // "Actualiser" reads again where the screen stands.
        QTest::mouseClick(find<QAbstractButton>("refreshHomeButton"), Qt::LeftButton);
        // "Actualiser" switches to the loading view at once, before reading.
        QCOMPARE(homeScreen()->currentView()->objectName(), QStringLiteral("homeLoading"));
        waitForHome();
        QCOMPARE(summaryCards(), QStringList({"2", "1000.0 kg", "1", "500.0 kg", "1"}));

        // Another operator: their own scope, never awa's figures.
        signIn(QStringLiteral("yao"), QStringLiteral("motdepasse2"));
        QCOMPARE(summaryCards(), QStringList({"0", "0.0 kg", "0", "-", "0"}));
        // The revisit keeps yao's zeros, not awa's figures from the session before.
        QCOMPARE(visitAgain(), QStringLiteral("homeScroll"));
        QCOMPARE(summaryCards(), QStringList({"0", "0.0 kg", "0", "-", "0"}));
    }
};

QTEST_MAIN(HomeScreenTest)
#include "tst_home_screen.moc"
