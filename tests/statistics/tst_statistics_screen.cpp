/*
 * Drives the statistics screen over the application's wiring and a real database file, seeded once
 * in initTestCase with products, farmers and weighings by the administrator and one operator. Each
 * test signs in, opens the screen from the menu, and reads figures, rankings and the chart through
 * object names. figures, ranking and chartBars flatten those widgets into strings or a bar set.
 * Slots run in declaration order over the same database, so the administrator's figures are
 * checked before the operator test adds more weighings. The last two tests build screens directly
 * from sl.get.
 */
#include "features/statistics/presentation/screens/statistics_screen.h"
#include "features/statistics/presentation/widgets/dashboard_tab.h"
#include "features/statistics/presentation/widgets/statistics_widgets.h"
#include "support/reporting_window.h"
#include "support/seed_weighings.h"

#include <QAbstractButton>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QTabWidget>
#include <QValueAxis>

#include <SQLiteCpp/Database.h>

using namespace tarvola;
using tarvola::testing::march2024;
using tarvola::testing::SeedWeighing;

// "Statistiques" over the application's own wiring and a real database
// file, on Friday 15 March 2024 at 10:00, for an administrator, an operator
// and an operator who has weighed nothing yet.
class StatisticsScreenTest : public QObject {
    Q_OBJECT

    testing::ReportingWindow m_app;
    // Filled in initTestCase and used as owners and references when seeding weighings.
    qint64 m_adminId = 0;
    qint64 m_awaId = 0;
    qint64 m_cacao = 0;
    qint64 m_kouame = 0;

    // Defaults to QLabel, because most of the named widgets read are labels.
    template <class T = QLabel> T *find(const QString &name) { return m_app.find<T>(name); }
    QString text(const QString &name) { return m_app.text(name); }
    AppDatabase &database() { return m_app.database(); }

    // Signs in and opens "Statistiques" from the menu; waits for figures.
    StatisticsScreen *openAs(const QString &username, const QString &password)
    {
        m_app.signIn(username, password);
        // The fourth menu entry opens the statistics screen.
        QTest::mouseClick(find<QAbstractButton>("menuEntry3"), Qt::LeftButton);
        StatisticsScreen *screen = nullptr;
        // QTRY macros return from the enclosing function on failure, which openAs cannot do
        // because it returns a pointer. Wrapping them in a void lambda lets them fail.
        [&] {
            QTRY_VERIFY(screen = m_app.window()->findChild<StatisticsScreen *>());
            // The dashboard view is shown only once the figures have loaded; loading can take up
            // to 20 s.
            QTRY_COMPARE_WITH_TIMEOUT(screen->dashboard()->currentView()->objectName(),
                                      QStringLiteral("dashboardScroll"), 20000);
        }();
        return screen;
    }

    // Returns "<absent>" when the box does not exist, the empty-state text when the box shows one,
    // and otherwise each line as "rank | name | count | weight".
    QStringList ranking(const QString &boxName)
    {
        QStringList lines;
        auto *box = find<QWidget>(boxName);
        if (!box) {
            return {QStringLiteral("<absent>")};
        }
        if (auto *empty = box->findChild<QLabel *>("rankingEmpty")) {
            return {empty->text()};
        }
        for (auto *line : box->findChildren<QWidget *>("rankingLine")) {
            lines << QStringList{line->findChild<QLabel *>("rankBadge")->text(),
                                 line->findChild<QLabel *>("rankingName")->text(),
                                 line->findChild<QLabel *>("rankingCount")->text(),
                                 line->findChild<QLabel *>("rankingWeight")->text()}
                         .join(QStringLiteral(" | "));
        }
        return lines;
    }

    // The order of names fixes the order of the list that the tests compare against.
    QStringList figures()
    {
        QStringList result;
        for (const char *name : {"todayNetWeight", "todayCount", "weekNetWeight", "weekCount", "monthNetWeight",
                                 "monthCount", "pendingCount", "completedCount", "cancelledCount", "averageRefraction",
                                 "totalNetWeight", "summaryCount", "averageWeight"}) {
            result << text(QString::fromLatin1(name));
        }
        return result;
    }

    // The first bar set of the chart's first series, or null when there is no chart or that series
    // is not a bar series.
    QBarSet *chartBars()
    {
        auto *view = find<QChartView>("lastDaysChart");
        if (!view) {
            return nullptr;
        }
        auto *bars = qobject_cast<QBarSeries *>(view->chart()->series().value(0));
        return bars ? bars->barSets().value(0) : nullptr;
    }

private slots:
    void initTestCase()
    {
        // Besides the administrator, two operator accounts. The second one never gets a weighing,
        // which nothingWeighedYetShowsZerosAndNoData relies on.
        m_app.setUp({QStringLiteral("awa"), QStringLiteral("yao")});
        m_adminId = m_app.userId(QStringLiteral("admin"));
        m_awaId = m_app.userId(QStringLiteral("awa"));

        db::FarmersCompanion farmer;
        farmer.name = QStringLiteral("Kouamé Yao");
        m_kouame = database().insertFarmer(farmer);
        farmer.name = QStringLiteral("Awa Traoré");
        const qint64 traore = database().insertFarmer(farmer);
        db::ProductsCompanion product;
        product.name = QStringLiteral("Cacao");
        product.unitPrice = 1500.0;
        m_cacao = database().insertProduct(product);
        product.name = QStringLiteral("Café");
        const qint64 cafe = database().insertProduct(product);
        product.name = QStringLiteral("Hévéa");
        const qint64 hevea = database().insertProduct(product);

        using S = WeighingStatus;
        // Four completed weighings (two today, one two days before, one on the 2nd), two in
        // progress and one cancelled. The in-progress and cancelled ones use a shorter set of
        // fields.
        for (const SeedWeighing &seed : {
                 SeedWeighing{
                     "A-today", m_adminId, S::completed, {}, {}, march2024(15, 9), 1200.5, m_kouame, m_cacao, 5.0},
                 SeedWeighing{"W-today", m_awaId, S::completed, {}, {}, march2024(15, 8), 800.0, traore, cafe, 10.0},
                 SeedWeighing{"W-week", m_awaId, S::completed, {}, {}, march2024(13, 16), 300.0, traore, m_cacao},
                 SeedWeighing{"A-month", m_adminId, S::completed, {}, {}, march2024(2, 11), 150.0, m_kouame, hevea},
                 SeedWeighing{"A-pending", m_adminId, S::inProgress, march2024(15, 7), 1500.0},
                 SeedWeighing{"W-pending", m_awaId, S::inProgress, march2024(14, 7), 900.0},
                 SeedWeighing{"A-cancelled", m_adminId, S::cancelled, march2024(15, 6), 700.0},
             }) {
            testing::seedWeighing(database(), seed);
        }

        // Opened after seeding, so the first load sees every weighing.
        m_app.open();
    }

    void cleanupTestCase() { m_app.tearDown(); }

    void administratorSeesEveryWeighing()
    {
        StatisticsScreen *screen = openAs(QStringLiteral("admin"), QStringLiteral("motdepasse1"));
        QCOMPARE(screen->tabs()->tabText(0), QStringLiteral("Tableau de bord"));
        QCOMPARE(screen->tabs()->tabText(1), QStringLiteral("Liste des pesées"));
        // Today 1200.5 + 800, the week adds 300, and the month adds 150 for 2450.5 over 4. The
        // average weight is 2450.5 / 4 = 612.625, written 612.6. The refraction average is (5 +
        // 10) / 2.
        QCOMPARE(figures(), QStringList({"2000.5 kg", "2 pesées", "2300.5 kg", "3 pesées", "2450.5 kg", "4 pesées", "2",
                                         "4", "1", "7.5%", "2450.5 kg", "4 pesées", "Poids moyen: 612.6 kg"}));
        // Cacao gathers 1200.5 + 300 = 1500.5 over 2 weighings.
        QCOMPARE(ranking("topProductsBox"),
                 QStringList({"1 | Cacao | 2 pesées | 1500.5 kg", "2 | Café | 1 pesée | 800.0 kg",
                              "3 | Hévéa | 1 pesée | 150.0 kg"}));
        QCOMPARE(ranking("topFarmersBox"),
                 QStringList({"1 | Kouamé Yao | 2 pesées | 1350.5 kg", "2 | Awa Traoré | 2 pesées | 1100.0 kg"}));
        QCOMPARE(find<QWidget>("todayCard")->accessibleName(), QStringLiteral("Aujourd'hui, 2000.5 kg, 2 pesées"));
        QBarSet *bars = chartBars();
        QVERIFY(bars);
        QCOMPARE(bars->count(), 30);
        // Bar 29 is today. Bar 27 is two days before (300 kg), and bar 16 is 13 days before (150
        // kg).
        QCOMPARE(bars->at(29), 2000.5);
        QCOMPARE(bars->at(27), 300.0);
        QCOMPARE(bars->at(16), 150.0);
        QVERIFY(find<QChartView>("lastDaysChart")
                    ->accessibleDescription()
                    .contains("vendredi 15 mars: 2000.5 kg, 2 pesées"));
    }

    // The operator's figures, after the first load, "Actualiser" and
    // "Réessayer" alike, cover only the weighings they recorded.
    void operatorSeesOnlyTheirOwnWeighings()
    {
        StatisticsScreen *screen = openAs(QStringLiteral("awa"), QStringLiteral("motdepasse2"));
        // Only the operator's two completed weighings, 800 today and 300 this week: 1100 in total
        // and an average of 550. Refraction comes only from the 800 kg weighing, which has 10.
        const QStringList own{"800.0 kg",
                              "1 pesée",
                              "1100.0 kg",
                              "2 pesées",
                              "1100.0 kg",
                              "2 pesées",
                              "1",
                              "2",
                              "0",
                              "10.0%",
                              "1100.0 kg",
                              "2 pesées",
                              "Poids moyen: 550.0 kg"};
        QCOMPARE(figures(), own);
        QCOMPARE(ranking("topProductsBox"),
                 QStringList({"1 | Café | 1 pesée | 800.0 kg", "2 | Cacao | 1 pesée | 300.0 kg"}));
        QCOMPARE(ranking("topFarmersBox"), QStringList({"1 | Awa Traoré | 2 pesées | 1100.0 kg"}));
        QCOMPARE(chartBars()->at(29), 800.0);

        // Another user's weighing changes nothing; the operator's own does.
        testing::seedWeighing(
            database(),
            {"A-later", m_adminId, WeighingStatus::completed, {}, {}, march2024(15, 9, 30), 400.0, m_kouame, m_cacao});
        // Only this weighing belongs to the operator, so today becomes 800 + 200 = 1000 over 2 and
        // the total becomes 1300. The administrator's 400 kg does not count.
        testing::seedWeighing(
            database(),
            {"W-later", m_awaId, WeighingStatus::completed, {}, {}, march2024(15, 9, 45), 200.0, m_kouame, m_cacao});
        QTest::mouseClick(find<QAbstractButton>("refreshStatisticsButton"), Qt::LeftButton);
        QTRY_COMPARE(text("todayNetWeight"), QStringLiteral("1000.0 kg"));
        QCOMPARE(text("todayCount"), QStringLiteral("2 pesées"));
        QCOMPARE(text("totalNetWeight"), QStringLiteral("1300.0 kg"));

        // The weighings table cannot be read for a moment.
        database().runInDatabaseThread(
            [](SQLite::Database &raw) { raw.exec("ALTER TABLE weighings RENAME TO weighings_away"); });
        screen->refresh();
        QTRY_COMPARE(screen->dashboard()->currentView()->objectName(), QStringLiteral("statisticsFailure"));
        QVERIFY(text("statisticsErrorText").startsWith(QStringLiteral("Erreur: ")));
        // The error text carries the database message, which names the missing table.
        QVERIFY2(text("statisticsErrorText").contains(QStringLiteral("weighings")),
                 qPrintable(text("statisticsErrorText")));
        // The table is put back before the retry, so the reload succeeds.
        database().runInDatabaseThread(
            [](SQLite::Database &raw) { raw.exec("ALTER TABLE weighings_away RENAME TO weighings"); });
        QTest::mouseClick(find<QAbstractButton>("statisticsRetryButton"), Qt::LeftButton);
        QTRY_COMPARE(screen->dashboard()->currentView()->objectName(), QStringLiteral("dashboardScroll"));
        QCOMPARE(text("todayNetWeight"), QStringLiteral("1000.0 kg"));
        QCOMPARE(text("totalNetWeight"), QStringLiteral("1300.0 kg"));
    }

    void nothingWeighedYetShowsZerosAndNoData()
    {
        openAs(QStringLiteral("yao"), QStringLiteral("motdepasse2"));
        // With no weighings the refraction average is shown as "-", and the average weight reads
        // "0 kg" without a decimal.
        QCOMPARE(figures(), QStringList({"0.0 kg", "0 pesée", "0.0 kg", "0 pesée", "0.0 kg", "0 pesée", "0", "0", "0",
                                         "-", "0.0 kg", "0 pesée", "Poids moyen: 0 kg"}));
        QCOMPARE(ranking("topProductsBox"), QStringList{"Aucune donnée"});
        QCOMPARE(ranking("topFarmersBox"), QStringList{"Aucune donnée"});
        // The empty chart's kilogram axis still reads as whole, distinct steps.
        auto *view = find<QChartView>("lastDaysChart");
        QVERIFY(view);
        auto *weightAxis = qobject_cast<QValueAxis *>(view->chart()->axes(Qt::Vertical).value(0));
        QVERIFY(weightAxis);
        // The spacing between the kilogram axis ticks must be at least 1 kg, so no two labels show
        // the same whole number.
        const double step = (weightAxis->max() - weightAxis->min()) / (weightAxis->tickCount() - 1);
        QVERIFY2(step >= 1.0, qPrintable(QString::number(step)));
    }

    // The list tab is built the first time it is shown, and "Actualiser"
    // reloads it with the statistics.
    void listTabIsBuiltWhenFirstShownAndReloadedWithTheDashboard()
    {
        int builds = 0;
        int reloads = 0;
        // The first function builds the list page under the given parent and counts builds. The
        // second counts reloads.
        StatisticsScreen::ListTab listTab{[&](QWidget *parent) {
                                              ++builds;
                                              auto *page = new QLabel(QStringLiteral("liste"), parent);
                                              page->setObjectName(QStringLiteral("fakeListPage"));
                                              return page;
                                          },
                                          [&] { ++reloads; }};
        StatisticsScreen screen(sl.get<StatisticsCubit>(), sl.get<AuthCubit>(), listTab);
        screen.show();
        // Showing the screen builds nothing while the dashboard tab is current.
        QCOMPARE(builds, 0);
        QVERIFY(!screen.listPage());
        screen.tabs()->setCurrentIndex(1);
        QCOMPARE(builds, 1);
        QVERIFY(screen.findChild<QLabel *>("fakeListPage")->isVisible());
        screen.tabs()->setCurrentIndex(0);
        screen.tabs()->setCurrentIndex(1);
        // Switching away and back reuses the page that was built.
        QCOMPARE(builds, 1);
        QTest::mouseClick(screen.findChild<QAbstractButton *>("refreshStatisticsButton"), Qt::LeftButton);
        // The reload is called during the click itself, so it is compared without waiting.
        QCOMPARE(reloads, 1);
        QTRY_COMPARE(screen.dashboard()->currentView()->objectName(), QStringLiteral("dashboardScroll"));

        // Without a list tab the page stays empty.
        StatisticsScreen bare(sl.get<StatisticsCubit>(), sl.get<AuthCubit>(), {});
        bare.show();
        bare.tabs()->setCurrentIndex(1);
        bare.refresh();
        QVERIFY(!bare.listPage());
    }

    void longNamesAreCutWithAnEllipsis()
    {
        const QString name = QStringLiteral("Coopérative agricole des planteurs réunis de la région du Haut-Sassandra");
        ElidedLabel label(name);
        label.resize(120, 20);
        // At 120 pixels the name is cut short and ends with an ellipsis character.
        QVERIFY(label.displayedText().endsWith(QChar(0x2026)));
        QVERIFY(label.displayedText().size() < name.size());
        // The accessible name keeps the full text whatever the width.
        QCOMPARE(label.accessibleName(), name);
        label.resize(2000, 20);
        // Once there is room again, the full text is shown.
        QCOMPARE(label.displayedText(), name);
    }
};

// The widgets and charts need a full application object.
QTEST_MAIN(StatisticsScreenTest)
#include "tst_statistics_screen.moc"
