// Storage, repositories and state holders of the farmers, products,
// containers and company catalogues, over a real database file.
#include "core/utils/weighable_range.h"
#include "features/company_settings/data/datasources/company_settings_local_data_source.h"
#include "features/company_settings/data/repositories/company_settings_repository.h"
#include "features/farmers/data/datasources/farmer_local_data_source.h"
#include "features/farmers/data/repositories/farmer_repository.h"
#include "features/farmers/presentation/state/farmer_cubits.h"
#include "features/products/data/datasources/product_local_data_source.h"
#include "features/products/data/repositories/product_repository.h"
#include "features/weighing_containers/data/datasources/weighing_container_local_data_source.h"
#include "features/weighing_containers/data/repositories/weighing_container_repository.h"
#include "features/weighing_containers/presentation/state/weighing_container_cubits.h"
#include "support/test_environment.h"

#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using namespace tarvola;

namespace {

// Collects the farmer names in the order the repository returned them, so a whole result list can
// be checked with one QCOMPARE and a change of order shows up as a failure.
QStringList names(const QList<FarmerEntity> &farmers)
{
    QStringList result;
    for (const auto &farmer : farmers) {
        result << farmer.name;
    }
    return result;
}

// Sets only the name and leaves every other field at its default;
// farmerWriteFailuresCarryStatusCodes relies on the id being unset for its 400 case.
FarmerEntity farmer(const QString &name)
{
    FarmerEntity entity;
    entity.name = name;
    return entity;
}

} // namespace

class CatalogueDataTest : public QObject {
    Q_OBJECT

private:
    // Owns the temporary directory that holds the database file, so it must outlive m_db and is
    // reset last in cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<testing::TestDatabase> m_db;
    std::shared_ptr<FarmerRepository> m_farmers;
    std::shared_ptr<ProductRepository> m_products;
    std::shared_ptr<WeighingContainerRepository> m_containers;
    std::shared_ptr<CompanySettingsRepository> m_company;

private slots:
    // Qt Test calls init before every test function and before every data row, so each row starts
    // with an empty database; farmerNamesAreStoredExactly counts on finding exactly one farmer.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_db = std::make_unique<testing::TestDatabase>(m_dir->path());
        // All four repositories share one database handle and one clock, so moving m_db->clock in
        // a test changes the timestamps that any of them writes next.
        auto database = m_db->database;
        auto clock = m_db->clock;
        m_farmers = std::make_shared<FarmerRepository>(std::make_shared<FarmerLocalDataSource>(database, clock));
        m_products = std::make_shared<ProductRepository>(std::make_shared<ProductLocalDataSource>(database, clock));
        m_containers = std::make_shared<WeighingContainerRepository>(
            std::make_shared<WeighingContainerLocalDataSource>(database, clock));
        m_company = std::make_shared<CompanySettingsRepository>(
            std::make_shared<CompanySettingsLocalDataSource>(database, clock));
    }

    // The repositories drop their data sources first, then the database, then the directory, so
    // the database is released before QTemporaryDir deletes its folder.
    void cleanup()
    {
        m_farmers.reset();
        m_products.reset();
        m_containers.reset();
        m_company.reset();
        m_db.reset();
        m_dir.reset();
    }

    // The rows hold text that matters to SQL: quotes, the LIKE wildcards % and _, non-ASCII
    // letters, a 151-character name (150 x plus é), and an injection-shaped string; each must read
    // back unchanged.
    void farmerNamesAreStoredExactly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("quotes") << QStringLiteral("O'Brien \"le grand\"");
        QTest::newRow("percent and underscore") << QStringLiteral("50% _coop_");
        QTest::newRow("accents") << QStringLiteral("Kouassi Évariste Ñandú");
        QTest::newRow("long") << QString(150, QLatin1Char('x')) + QStringLiteral("é");
        QTest::newRow("sql") << QStringLiteral("x'); DROP TABLE farmers; --");
    }
    void farmerNamesAreStoredExactly()
    {
        QFETCH(QString, name);
        // The entity sets neither sync status nor creation time, yet the checks below expect
        // "pending" and a createdAt, so createFarmer fills both.
        QVERIFY(m_farmers->createFarmer(farmer(name)).has_value());
        const auto farmers = m_farmers->getFarmers();
        QVERIFY(farmers.has_value());
        QCOMPARE(farmers->size(), 1);
        QCOMPARE(farmers->first().name, name);
        QCOMPARE(farmers->first().syncStatus, std::optional<QString>(QStringLiteral("pending")));
        QVERIFY(farmers->first().createdAt.has_value());
        // With a single row in the table this shows that the exact name survives the search query,
        // not that wildcards in it are escaped.
        const auto found = m_farmers->searchFarmersByName(name);
        QVERIFY(found.has_value());
        QCOMPARE(names(*found), QStringList{name});
    }

    // Every row with limit 0 expects the full match list, so 0 acts as no limit; matches come back
    // in insertion order.
    void farmerSearchFollowsLikeRules_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty matches all")
            << QString() << 0 << QStringList{"Awa Koné", "AMANI Yao", "Bakary_2", "100% Coop"};
        // "ama" finds "AMANI Yao" because ASCII letters match regardless of case.
        QTest::newRow("ascii case-insensitive") << "ama" << 0 << QStringList{"AMANI Yao"};
        // The lowercase query "koné" matches the stored "Koné", including its accented letter.
        QTest::newRow("accent kept") << "koné" << 0 << QStringList{"Awa Koné"};
        QTest::newRow("percent is a wildcard")
            << "%" << 0 << QStringList{"Awa Koné", "AMANI Yao", "Bakary_2", "100% Coop"};
        // _ stands for exactly one character: "Kon" in "Awa Koné" fits k_n, while "Bakary_2" has
        // "kar" and no k?n sequence.
        QTest::newRow("underscore is one character") << "k_n" << 0 << QStringList{"Awa Koné"};
        // A lone quote matches nothing, and the search still succeeds instead of failing.
        QTest::newRow("quote does not break the query") << "'" << 0 << QStringList{};
        QTest::newRow("no match") << "zzz" << 0 << QStringList{};
        // "a" matches "Awa Koné", "AMANI Yao" and "Bakary_2" but not "100% Coop"; a limit of 2
        // keeps the first two inserted, and a limit of 10 returns all three.
        QTest::newRow("limit keeps the first in table order") << "a" << 2 << QStringList{"Awa Koné", "AMANI Yao"};
        QTest::newRow("limit above the matches") << "a" << 10 << QStringList{"Awa Koné", "AMANI Yao", "Bakary_2"};
    }
    void farmerSearchFollowsLikeRules()
    {
        QFETCH(QString, query);
        QFETCH(int, limit);
        QFETCH(QStringList, expected);
        // The insertion order fixes the expected order in every data row.
        for (const auto &name : {"Awa Koné", "AMANI Yao", "Bakary_2", "100% Coop"}) {
            QVERIFY(m_farmers->createFarmer(farmer(QString::fromUtf8(name))).has_value());
        }
        const auto found = m_farmers->searchFarmersByName(FarmerSearch(query, limit));
        QVERIFY(found.has_value());
        QCOMPARE(names(*found), expected);
    }

    void farmerUpdateKeepsIdentityAndSetsUpdateTime()
    {
        QVERIFY(m_farmers->createFarmer(farmer("Awa")).has_value());
        // Taken from storage so that it carries the id and createdAt that the database assigned.
        auto stored = m_farmers->getFarmers()->first();
        const QDateTime later(QDate(2024, 3, 16), QTime(8, 30));
        // The clock moves before the update so that updatedAt can be told apart from the creation
        // time.
        m_db->clock->set(later);
        stored.name = QStringLiteral("Awa Koné");
        stored.phone = QStringLiteral("0701020304");
        QVERIFY(m_farmers->updateFarmer(stored).has_value());
        const auto again = m_farmers->getFarmers()->first();
        QCOMPARE(again.id, stored.id);
        QCOMPARE(again.name, QStringLiteral("Awa Koné"));
        QCOMPARE(again.phone, std::optional<QString>(QStringLiteral("0701020304")));
        // The address stays empty because stored never had one; the update writes the entity as
        // given.
        QCOMPARE(again.address, std::optional<QString>());
        QCOMPARE(again.createdAt, stored.createdAt);
        QCOMPARE(again.updatedAt, std::optional<QDateTime>(later));
    }

    void farmerWriteFailuresCarryStatusCodes()
    {
        // farmer("Awa") has no id, so the update is refused with 400.
        const auto noId = m_farmers->updateFarmer(farmer("Awa"));
        QCOMPARE(noId.error(), LocalStorageFailure("Farmer ID is required for update", 400));
        // Deleting an unknown farmer id is a 404, while the update of a missing id below succeeds.
        const auto missing = m_farmers->deleteFarmer(4242);
        QCOMPARE(missing.error(), LocalStorageFailure("Farmer not found", 404));
        // An edit of a row that is gone changes nothing and is a success.
        auto gone = farmer("Ghost");
        gone.id = 4242;
        QVERIFY(m_farmers->updateFarmer(gone).has_value());
        // The update of a missing id also did not insert a new row.
        QVERIFY(m_farmers->getFarmers()->isEmpty());
    }

    void productsRoundTripAndReportMissingRows()
    {
        ProductEntity cocoa;
        // The quote and the % check that product text is stored as given, as for farmers.
        cocoa.name = QStringLiteral("Cacao \"grade 1\" 100%");
        cocoa.code = QStringLiteral("CAC_01");
        cocoa.unitPrice = 12.5;
        QVERIFY(m_products->createProduct(cocoa).has_value());
        ProductEntity coffee;
        coffee.name = QStringLiteral("Café");
        coffee.unit = QStringLiteral("tonne");
        coffee.isActive = false;
        // This product has no price and is inactive, so the reads below can check that an empty
        // price and a false flag survive storage.
        QVERIFY(m_products->createProduct(coffee).has_value());

        auto products = m_products->getProducts();
        QVERIFY(products.has_value());
        QCOMPARE(products->size(), 2);
        // Index 0 is cocoa, the first product created; the test relies on insertion order.
        auto stored = products->at(0);
        QCOMPARE(stored.name, cocoa.name);
        QCOMPARE(stored.code, cocoa.code);
        QCOMPARE(stored.unitPrice, std::optional<double>(12.5));
        // cocoa never set a unit, yet it reads back as "kg".
        QCOMPARE(stored.unit, QStringLiteral("kg"));
        QCOMPARE(products->at(1).unitPrice, std::optional<double>());
        QCOMPARE(products->at(1).isActive, false);

        const QDateTime later(QDate(2024, 4, 1), QTime(9, 0));
        m_db->clock->set(later);
        // Clearing the price must store an empty value rather than keep 12.5, so the update writes
        // empty optionals too.
        stored.unitPrice = std::nullopt;
        QVERIFY(m_products->updateProduct(stored).has_value());
        const auto updated = m_products->getProducts()->at(0);
        QCOMPARE(updated.id, stored.id);
        QCOMPARE(updated.createdAt, stored.createdAt);
        QCOMPARE(updated.updatedAt, std::optional<QDateTime>(later));
        QCOMPARE(updated.unitPrice, std::optional<double>());

        ProductEntity noId;
        noId.name = QStringLiteral("x");
        QCOMPARE(m_products->updateProduct(noId).error(),
                 LocalStorageFailure("Product ID is required for update", 400));
        QVERIFY(m_products->deleteProduct(*stored.id).has_value());
        // A second delete of the same id reports 404, and only coffee remains.
        QCOMPARE(m_products->deleteProduct(*stored.id).error(), LocalStorageFailure("Product not found", 404));
        QCOMPARE(m_products->getProducts()->size(), 1);
    }

    void containersReturnStoredRecordAndTreatMissingDeleteAsSuccess()
    {
        WeighingContainerEntity sack;
        sack.name = QStringLiteral("Sac 100 kg");
        // A negative tare of -0.25 is accepted, unlike the out-of-range tares refused in
        // containerTareBeyondAnyScaleIsRefused.
        sack.tareWeight = -0.25;
        const auto created = m_containers->createWeighingContainer(sack);
        QVERIFY(created.has_value());
        QVERIFY(created->id.has_value());
        QCOMPARE(*created, sack.copyWith(created->id));

        auto stored = m_containers->getWeighingContainers()->first();
        QCOMPARE(stored.tareWeight, -0.25);
        // For containers the sync status is a plain QString, while farmers hold an optional.
        QCOMPARE(stored.syncStatus, QStringLiteral("pending"));
        const QDateTime later(QDate(2024, 5, 2), QTime(7, 0));
        m_db->clock->set(later);
        stored.isActive = false;
        stored.description = QStringLiteral("jute");
        QVERIFY(m_containers->updateWeighingContainer(stored).has_value());
        const auto updated = m_containers->getWeighingContainers()->first();
        QCOMPARE(updated.isActive, false);
        QCOMPARE(updated.description, std::optional<QString>(QStringLiteral("jute")));
        QCOMPARE(updated.createdAt, stored.createdAt);
        QCOMPARE(updated.updatedAt, std::optional<QDateTime>(later));

        // sack has no id; here the container update fails with InternalFailure 500, not the 400
        // that farmers and products give.
        QCOMPARE(m_containers->updateWeighingContainer(sack).error(), InternalFailure("Problème interne", 500));
        QVERIFY(m_containers->deleteWeighingContainer(*stored.id).has_value());
        // Deleting an id that is already gone still succeeds for containers, unlike farmers and
        // products.
        QVERIFY(m_containers->deleteWeighingContainer(*stored.id).has_value());
        QVERIFY(m_containers->getWeighingContainers()->isEmpty());
    }

    // A tare no scale could weigh never reaches the table, whichever screen
    // or program sends it.
    void containerTareBeyondAnyScaleIsRefused_data()
    {
        // Each row lies outside what is accepted: above 1 000 000 kg (1000000.5 already is),
        // infinite, NaN (which compares false with any bound) or hugely negative.
        QTest::addColumn<double>("tare");
        QTest::newRow("1e23 kg") << 1e23;
        QTest::newRow("just beyond 1 000 t") << 1000000.5;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("hugely negative") << -1e23;
    }
    void containerTareBeyondAnyScaleIsRefused()
    {
        QFETCH(double, tare);
        WeighingContainerEntity sack;
        sack.name = QStringLiteral("Sac");
        sack.tareWeight = tare;
        const auto refused = m_containers->createWeighingContainer(sack);
        QVERIFY(!refused);
        QCOMPARE(refused.error().statusCode, 400);
        // The failure message must contain maxWeighableText(); QVERIFY2 prints the actual message
        // when it does not.
        QVERIFY2(refused.error().message.contains(maxWeighableText()), qPrintable(refused.error().message));
        QVERIFY(m_containers->getWeighingContainers()->isEmpty());

        // Exactly 1000000.0 is accepted, so the upper bound is inclusive; this record then serves
        // to test the update path with the same bad tare.
        sack.tareWeight = 1000000.0;
        const auto created = m_containers->createWeighingContainer(sack);
        QVERIFY(created);
        WeighingContainerEntity changed = *created;
        changed.tareWeight = tare;
        QCOMPARE(m_containers->updateWeighingContainer(changed).error().statusCode, 400);
        // The refused update leaves the stored tare unchanged.
        QCOMPARE(m_containers->getWeighingContainers()->first().tareWeight, 1000000.0);
    }

    void companySettingsKeepOneRowAndTheLogo()
    {
        // Before any save, the read succeeds with an empty optional; the first * unwraps the
        // result and leaves the optional for comparison.
        QCOMPARE(*m_company->getCompanySettings(), std::optional<CompanySettingsEntity>());
        CompanySettingsEntity settings;
        settings.name = QStringLiteral("Coop d'Abengourou");
        settings.phone = QStringLiteral("0701020304");
        settings.logoPath = QStringLiteral("/srv/logo.png");
        QVERIFY(m_company->updateCompanySettings(settings).has_value());
        const auto first = **m_company->getCompanySettings();
        QVERIFY(first.id.has_value());
        QCOMPARE(first.logoPath, settings.logoPath);
        // The clock has not moved since init, so the save time equals now().
        QCOMPARE(first.updatedAt, std::optional<QDateTime>(m_db->clock->now()));

        const QDateTime later = m_db->clock->now().addSecs(60);
        m_db->clock->set(later);
        auto again = first;
        again.id = std::nullopt; // the single-row save never uses the record's id
        again.city = QStringLiteral("Abengourou");
        QVERIFY(m_company->updateCompanySettings(again).has_value());
        const auto second = **m_company->getCompanySettings();
        // The second save rewrites the same row, so the id is unchanged.
        QCOMPARE(second.id, first.id);
        QCOMPARE(second.city, QStringLiteral("Abengourou"));
        // The logo path is kept because again copied it from first.
        QCOMPARE(second.logoPath, settings.logoPath);
        QCOMPARE(second.updatedAt, std::optional<QDateTime>(later));
    }

    void writeStateHoldersPublishLoadingThenOutcome()
    {
        auto useCase = std::make_shared<DeleteFarmerUseCase>(m_farmers);
        DeleteFarmerCubit cubit(useCase);
        QList<DeleteFarmerCubit::State> seen;
        cubit.listen([&](const DeleteFarmerCubit::State &state) { seen << state; });
        // No farmer 77 exists, so the delete ends in the repository's 404 failure.
        cubit.call(77);
        // QTRY_COMPARE keeps the event loop running while it waits, because the cubit may publish
        // its states later; exactly two are expected, loading and then failed.
        QTRY_COMPARE(seen.size(), 2);
        QVERIFY(std::holds_alternative<DeleteFarmerLoading>(seen[0]));
        QCOMPARE(std::get<DeleteFarmerFailed>(seen[1]).failure, LocalStorageFailure("Farmer not found", 404));

        auto create = std::make_shared<CreateWeighingContainerUseCase>(m_containers);
        CreateWeighingContainerCubit createCubit(create);
        WeighingContainerEntity crate;
        crate.name = QStringLiteral("Caisse");
        createCubit.call(crate);
        // Only the final state is read here instead of listening; it holds the stored record with
        // its new id.
        QTRY_VERIFY(std::holds_alternative<CreateWeighingContainerSuccess>(createCubit.state()));
        const auto &storedCrate = std::get<CreateWeighingContainerSuccess>(createCubit.state()).value;
        QVERIFY(storedCrate.id.has_value());
        QCOMPARE(storedCrate.name, QStringLiteral("Caisse"));
    }
};

// Runs without a GUI; QTEST_GUILESS_MAIN still creates a QCoreApplication, whose event loop the
// QTRY macros need.
QTEST_GUILESS_MAIN(CatalogueDataTest)
#include "tst_catalogue_data.moc"
