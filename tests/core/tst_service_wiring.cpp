/*
 * Checks start-up wiring: windowStartFor picking the window kind from command-line arguments,
 * ServiceLocator lifetimes, and what initDependancies registers on the global sl. A lazy singleton
 * is built on its first get and then shared; a factory builds a new object on each get. The
 * TemporaryHome member supplies the documents path where the database file is looked for. Each
 * test that calls initDependancies ends with sl.reset(), so the next one registers afresh.
 */
#include "app/init_dependencies.h"
#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "core/platform/preferences_store.h"
#include "core/utils/window_arguments.h"
#include "features/company_settings/data/repositories/company_settings_repository.h"
#include "features/home/data/repositories/home_repository.h"
#include "features/home/presentation/state/home_cubit.h"
#include "features/weighings/data/repositories/weighing_repository.h"
#include "support/test_environment.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

using namespace tarvola;

namespace {
struct Leaf {
    // Counts constructions of every Leaf; the test sets it to 0 before registering.
    static inline int built = 0;
    Leaf() { ++built; }
};
struct Branch {
    explicit Branch(std::shared_ptr<Leaf> leaf) : leaf(std::move(leaf)) {}
    std::shared_ptr<Leaf> leaf;
};
} // namespace

class ServiceWiringTest : public QObject {
    Q_OBJECT

    testing::TemporaryHome m_home;

private slots:
    void windowKindDispatch_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("clientDisplay");
        // Only "multi_window" as second argument, followed by JSON whose windowType is
        // clientDisplay, selects ClientDisplay. Empty, missing or unparsable JSON, another type,
        // or another second argument all fall back.
        QTest::newRow("no arguments") << QStringList{"tarvola"} << false;
        QTest::newRow("client display") << QStringList{"tarvola", "multi_window", "1",
                                                       R"({"windowType":"clientDisplay","companyName":"Coop"})"}
                                        << true;
        QTest::newRow("empty window arguments") << QStringList{"tarvola", "multi_window", "1", ""} << false;
        QTest::newRow("missing window arguments") << QStringList{"tarvola", "multi_window", "1"} << false;
        QTest::newRow("other window type")
            << QStringList{"tarvola", "multi_window", "1", R"({"windowType":"report"})"} << false;
        QTest::newRow("not json") << QStringList{"tarvola", "multi_window", "1", "{oops"} << false;
        QTest::newRow("other first argument")
            << QStringList{"tarvola", "--verbose", "1", R"({"windowType":"clientDisplay"})"} << false;
    }
    void windowKindDispatch()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, clientDisplay);
        const WindowStart start = windowStartFor(arguments);
        QCOMPARE(start.kind == WindowKind::ClientDisplay, clientDisplay);
        if (clientDisplay) {
            // Other JSON fields reach windowArguments, here companyName "Coop".
            QCOMPARE(start.windowArguments.value("companyName").toString(), QStringLiteral("Coop"));
        }
    }

    void lifetimesAndLazyBuilding()
    {
        ServiceLocator locator;
        Leaf::built = 0;
        locator.registerLazySingleton<Leaf>([] { return std::make_shared<Leaf>(); });
        // The factory resolves Leaf through the same locator, so every Branch shares the one
        // lazily built Leaf.
        locator.registerFactory<Branch>([&locator] { return std::make_shared<Branch>(locator.get<Leaf>()); });
        QCOMPARE(Leaf::built, 0); // registration builds nothing
        auto first = locator.get<Branch>();
        auto second = locator.get<Branch>();
        // Two gets of a factory type give distinct Branches holding the same Leaf, built once; get
        // of an unregistered type throws std::logic_error.
        QVERIFY(first != second);
        QCOMPARE(first->leaf, second->leaf);
        QCOMPARE(Leaf::built, 1);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, locator.get<int>());
    }

    // Registration builds nothing, and PreferencesStore is registered first. Getting AppDatabase
    // creates no file until its first query, and a second get returns the same instance.
    void initDependanciesRegistersWithoutOpeningTheDatabase()
    {
        initDependancies();
        QVERIFY(sl.isRegistered<AppDatabase>());
        QVERIFY(sl.isRegistered<PreferencesStore>());
        QVERIFY(!sl.isBuilt<AppDatabase>());
        const auto order = sl.registrationOrder();
        QVERIFY(order.size() >= 3);
        QCOMPARE(order.at(0), std::type_index(typeid(PreferencesStore)));
        // The database file appears only with the first statement.
        const QString file = m_home.documentsPath() + "/tarvola.db";
        auto database = sl.get<AppDatabase>();
        QVERIFY(!QFile::exists(file));
        QVERIFY(database->getAllUsers().isEmpty());
        QVERIFY(QFile::exists(file));
        QCOMPARE(sl.get<AppDatabase>(), database);
        sl.reset();
    }

    // On a machine with one core, three tasks that wait (a long export, a
    // slow server, a file dialog's folder read) still leave a worker for a
    // sign-in or a page of the list.
    void waitingTasksLeaveAWorkerOnASmallMachine()
    {
        QThreadPool &pool = *QThreadPool::globalInstance();
        const int before = pool.maxThreadCount();
        const auto restore = qScopeGuard([&pool, before] { pool.setMaxThreadCount(before); });
        // With one worker allowed, a fourth task must still finish within 5 s while three others
        // block on the semaphore after initDependancies.
        pool.setMaxThreadCount(1); // as the pool is sized on one core
        initDependancies();

        const auto gate = std::make_shared<QSemaphore>();
        // If a QTRY check returns early, this still releases the three waiters so the pool can
        // drain and the old size is restored.
        const auto openGate = qScopeGuard([gate] { gate->release(3); });
        for (int waiting = 0; waiting < 3; ++waiting) {
            (void)QtConcurrent::run([gate] { gate->acquire(); });
        }
        const auto served = std::make_shared<std::atomic<bool>>(false);
        (void)QtConcurrent::run([served] { *served = true; });
        QTRY_VERIFY_WITH_TIMEOUT(served->load(), 5000);
        gate->release(3);
        // Waits for all four tasks before the locator is reset.
        pool.waitForDone();
        sl.reset();
    }

    // The home screen's state holder brings up, on its own, everything it
    // reads through.
    void homeStateHolderBuildsItsChainOnDemand()
    {
        initDependancies();
        // Before the first get, neither the repository nor the use case exists. One get<HomeCubit>
        // builds the database, both data sources, both repositories and the use case. A second get
        // gives a new HomeCubit.
        QVERIFY(!sl.isBuilt<IHomeRepository>());
        QVERIFY(!sl.isBuilt<GetCompanySettingsUseCase>());
        auto home = sl.get<HomeCubit>();
        QVERIFY(sl.isBuilt<AppDatabase>());
        QVERIFY(sl.isBuilt<IHomeLocalDataSource>());
        QVERIFY(sl.isBuilt<IHomeRepository>());
        QVERIFY(sl.isBuilt<ICompanySettingsLocalDataSource>());
        QVERIFY(sl.isBuilt<ICompanySettingsRepository>());
        QVERIFY(sl.isBuilt<GetCompanySettingsUseCase>());
        QVERIFY(sl.get<HomeCubit>() != home);
        sl.reset();
    }
};

QTEST_GUILESS_MAIN(ServiceWiringTest)
#include "tst_service_wiring.moc"
