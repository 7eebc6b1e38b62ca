#include "app/init_dependencies.h"
#include "app/screen_factories.h"
#include "core/common/widgets/dialogs.h"
#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "features/farmers/domain/repositories/i_farmer_repository.h"
#include "features/farmers/domain/usecases/farmer_use_cases.h"
#include "features/pesee/presentation/screens/new_weighing_form.h"
#include "features/pesee/presentation/screens/pesee_screen.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QThreadPool>

#include <SQLiteCpp/Database.h>

#include <condition_variable>
#include <mutex>
#include <set>

using namespace tarvola;

namespace {

// The farmers repository of the application, with answers to chosen texts
// held back until the test lets them go: the order in which the answers of
// overlapping searches arrive is the test's, not the machine's.
class GatedFarmerRepository final : public IFarmerRepository {
public:
    explicit GatedFarmerRepository(std::shared_ptr<IFarmerRepository> real) : m_real(std::move(real)) {}

    void hold(const QString &text)
    {
        std::lock_guard lock(m_mutex);
        m_held.insert(text);
    }
    void releaseAll()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held.clear();
        }
        m_changed.notify_all();
    }
    int answered(const QString &text) const
    {
        std::lock_guard lock(m_mutex);
        return int(m_answered.count(text));
    }

    Result<QList<FarmerEntity>> searchFarmersByName(const FarmerSearch &search) override
    {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_held.count(search.text) == 0; });
        }
        auto result = m_real->searchFarmersByName(search);
        std::lock_guard lock(m_mutex);
        m_answered.insert(search.text);
        return result;
    }
    Result<QList<FarmerEntity>> getFarmers() override { return m_real->getFarmers(); }
    Result<Unit> createFarmer(const FarmerEntity &farmer) override { return m_real->createFarmer(farmer); }
    Result<Unit> updateFarmer(const FarmerEntity &farmer) override { return m_real->updateFarmer(farmer); }
    Result<Unit> deleteFarmer(const qint64 &id) override { return m_real->deleteFarmer(id); }

private:
    std::shared_ptr<IFarmerRepository> m_real;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<QString> m_held;
    std::multiset<QString> m_answered;
};

QStringList shownNames(QListWidget *list)
{
    QStringList names;
    for (int row = 0; row < list->count(); ++row) {
        names << list->item(row)->text();
    }
    return names;
}

} // namespace

// The farmer search of the first weighing form typed quickly: the answers
// of the searches for each prefix overlap and may arrive in any order, and
// Down then Enter must pick from the answer to the text in the box. Over the
// real wiring and database file, with the search's repository gated.
class FarmerSearchTest : public QObject {
    Q_OBJECT

    testing::TemporaryHome m_home;
    std::shared_ptr<GatedFarmerRepository> m_gate;
    std::unique_ptr<PeseeScreen> m_screen;

    template <class T> T *find(const char *name) { return m_screen->findChild<T *>(QString::fromLatin1(name)); }
    QLineEdit *search() { return find<QLineEdit>("farmerSearchEdit"); }
    QListWidget *results() { return find<QListWidget>("farmerResults"); }
    QString chosenFarmer()
    {
        auto *row = find<QLabel>("selectedFarmerName");
        return row && row->isVisible() ? row->text() : QString();
    }

    void openForm()
    {
        m_screen->showNewWeighing();
        QTRY_VERIFY(search() && search()->isVisible());
        search()->setFocus();
        QTRY_VERIFY(search()->hasFocus());
    }

private slots:
    void initTestCase()
    {
        // Held answers each keep a worker busy; the later searches need others.
        QThreadPool::globalInstance()->setMaxThreadCount(std::max(8, QThreadPool::globalInstance()->maxThreadCount()));
        initDependancies();
        auto database = sl.get<AppDatabase>();
        for (const char *name : {"Kouassi Yao Bernard", "Ouattara Awa"}) {
            db::FarmersCompanion farmer;
            farmer.name = QString::fromUtf8(name);
            database->insertFarmer(farmer);
        }
        m_gate = std::make_shared<GatedFarmerRepository>(sl.get<IFarmerRepository>());
        sl.registerLazySingleton<SearchFarmersUseCase>(
            [gate = m_gate] { return std::make_shared<SearchFarmersUseCase>(gate); });
        m_screen.reset(createPeseeScreen());
        m_screen->resize(1280, 800);
        m_screen->show();
        QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
    }

    void cleanupTestCase()
    {
        m_gate->releaseAll();
        m_screen.reset();
        QThreadPool::globalInstance()->waitForDone();
        sl.reset();
    }

    void init() { openForm(); }
    void cleanup()
    {
        m_gate->releaseAll();
        ConfirmationDialog::setNextAnswer(true); // leave the typed form without asking
        m_screen->showList();
    }

    // "ou" answers after "ouat": its list (Kouassi first) must not replace
    // the answer to the text in the box.
    void anEarlierTextsLateAnswerIsDropped()
    {
        m_gate->hold(QStringLiteral("ou"));
        m_gate->hold(QStringLiteral("oua"));
        QTest::keyClicks(search(), QStringLiteral("ouat"));
        QTRY_COMPARE(shownNames(results()), QStringList{QStringLiteral("Ouattara Awa")});
        m_gate->releaseAll();
        QTRY_COMPARE(m_gate->answered(QStringLiteral("ou")), 1);
        QTRY_COMPARE(m_gate->answered(QStringLiteral("oua")), 1);
        QTest::qWait(200); // time for the late answers to be delivered
        QCOMPARE(shownNames(results()), QStringList{QStringLiteral("Ouattara Awa")});
        QVERIFY(!find<QLabel>("moreFarmerResults")->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(chosenFarmer(), QStringLiteral("Ouattara Awa"));
    }

    // The list shows the answer to "ou" when "at" is typed and Down, Enter
    // follow at once: they wait for the answer to "ouat", then pick in it.
    void downAndEnterWaitForTheAnswerToTheTextInTheBox_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("Down, Enter") << QList<int>{Qt::Key_Down, Qt::Key_Return} << QStringLiteral("Ouattara Awa");
        QTest::newRow("Enter on a single match") << QList<int>{Qt::Key_Enter} << QStringLiteral("Ouattara Awa");
    }
    void downAndEnterWaitForTheAnswerToTheTextInTheBox()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, chosen);
        QTest::keyClicks(search(), QStringLiteral("ou"));
        QTRY_COMPARE(shownNames(results()),
                     (QStringList{QStringLiteral("Kouassi Yao Bernard"), QStringLiteral("Ouattara Awa")}));
        m_gate->hold(QStringLiteral("oua"));
        m_gate->hold(QStringLiteral("ouat"));
        QTest::keyClicks(search(), QStringLiteral("at"));
        for (const int key : keys) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        }
        QTest::qWait(100);
        QCOMPARE(chosenFarmer(), QString()); // nothing picked from the stale list
        m_gate->releaseAll();
        QTRY_COMPARE(chosenFarmer(), chosen);
    }

    // Archived farmers and products stay in the history only: the search
    // does not find them and the product choice does not offer them.
    void archivedFarmersAndProductsAreNotOffered()
    {
        auto database = sl.get<AppDatabase>();
        db::FarmersCompanion farmer;
        farmer.name = QStringLiteral("Diarra Archivé");
        farmer.isArchived = true;
        database->insertFarmer(farmer);
        for (const auto &[name, archived] : {std::pair{"Cacao", false}, std::pair{"Café vert", true}}) {
            db::ProductsCompanion product;
            product.name = QString::fromUtf8(name);
            product.isArchived = archived;
            database->insertProduct(product);
        }
        cleanup();
        openForm(); // the products are read when the form opens
        QTest::keyClicks(search(), QStringLiteral("Diarra"));
        QTest::qWait(300);
        QCOMPARE(results()->count(), 0);
        auto *products = find<QComboBox>("productChoice");
        QTRY_COMPARE(products->count(), 1);
        QVERIFY(products->itemText(0).startsWith(QStringLiteral("Cacao")));
    }

    // A station with 20,000 farmers: the list shows the first 50 matches and
    // says that there are more.
    void aLargeRegisterShowsTheFirstMatches()
    {
        sl.get<AppDatabase>()->runInDatabaseThread([](SQLite::Database &raw) {
            return raw.exec("INSERT INTO farmers (name) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < 20000) SELECT 'Producteur ' || i FROM n");
        });
        QTest::keyClicks(search(), QStringLiteral("Producteur 1"));
        QTRY_COMPARE(results()->count(), NewWeighingForm::kShownFarmerMatches);
        QCOMPARE(results()->item(0)->text(), QStringLiteral("Producteur 1"));
        QCOMPARE(results()->item(1)->text(), QStringLiteral("Producteur 10"));
        QVERIFY(find<QLabel>("moreFarmerResults")->isVisible());
        QTest::keyClicks(search(), QStringLiteral("9999"));
        QTRY_COMPARE(shownNames(results()), QStringList{QStringLiteral("Producteur 19999")});
        QVERIFY(!find<QLabel>("moreFarmerResults")->isVisible());
    }
};

QTEST_MAIN(FarmerSearchTest)
#include "tst_farmer_search.moc"
