#include "features/weighings/data/repositories/weighing_repository.h"
#include "features/weighings/presentation/state/complete_weighing_cubit.h"
#include "features/weighings/presentation/state/create_weighing_cubit.h"
#include "features/weighings/presentation/state/get_pending_weighings_cubit.h"
#include "support/test_environment.h"

#include <QTest>

#include <SQLiteCpp/Database.h>

using namespace tarvola;
using tarvola::testing::FakeClock;
using tarvola::testing::TestDatabase;

// Weighing records from the state holders down to the database file.
class WeighingsRecordsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_test;
    std::shared_ptr<IWeighingRepository> m_repository;
    int m_case = 0;

    AppDatabase &db() { return *m_test->database; }

    CreateWeighingSuccess firstWeighing(const FirstWeighingInput &input)
    {
        CreateWeighingCubit cubit(std::make_shared<CreateWeighingUseCase>(m_repository),
                                  std::make_shared<GenerateWeighingCodeUseCase>(m_repository), m_test->clock);
        cubit.createFirstWeighing(input);
        [&] { QTRY_VERIFY(!std::holds_alternative<CreateWeighingLoading>(cubit.state())); }();
        const auto *success = std::get_if<CreateWeighingSuccess>(&cubit.state());
        return success ? *success : CreateWeighingSuccess{};
    }

    QList<WeighingEntity> pending(std::optional<qint64> userId)
    {
        GetPendingWeighingsCubit cubit(std::make_shared<GetPendingWeighingsUseCase>(m_repository));
        cubit.call(userId);
        [&] { QTRY_VERIFY(std::holds_alternative<GetPendingWeighingsSuccess>(cubit.state())); }();
        return std::get<GetPendingWeighingsSuccess>(cubit.state()).value;
    }

    QString rawText(const std::string &sql)
    {
        return db().runInDatabaseThread([&](SQLite::Database &raw) {
            auto column = raw.execAndGet(sql);
            return column.isNull() ? QStringLiteral("<NULL>") : QString::fromStdString(column.getString());
        });
    }

private slots:
    void init()
    {
        m_test = std::make_unique<TestDatabase>(m_dir.path() + QStringLiteral("/w%1").arg(++m_case));
        m_repository =
            std::make_shared<WeighingRepository>(std::make_shared<WeighingLocalDataSource>(m_test->database));
    }
    void cleanup()
    {
        m_repository.reset();
        m_test.reset();
    }

    void dailyCodeCountsEveryStatusAndRollsOverAtMidnight()
    {
        m_test->clock->set(QDateTime(QDate(2024, 3, 15), QTime(8, 0)));
        QCOMPARE(firstWeighing({.weight1 = 1000}).weighingCode, QStringLiteral("20240315-0001"));
        const auto second = firstWeighing({.weight1 = 1200});
        QCOMPARE(second.weighingCode, QStringLiteral("20240315-0002"));
        // A completed weighing still counts for the day.
        WeighingEntity done = pending(std::nullopt).front();
        QVERIFY(m_repository->updateWeighing(
            CompleteWeighingUseCase::completed({done, 200.0, {}, {}}, m_test->clock->now())));
        m_test->clock->set(QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59)));
        QCOMPARE(firstWeighing({.weight1 = 900}).weighingCode, QStringLiteral("20240315-0003"));
        m_test->clock->set(QDateTime(QDate(2024, 3, 16), QTime(0, 0, 0)));
        QCOMPARE(firstWeighing({.weight1 = 900}).weighingCode, QStringLiteral("20240316-0001"));
    }

    void firstWeighingStoresEveryStandardColumn()
    {
        db::UsersCompanion user;
        user.username = QStringLiteral("awa");
        user.passwordHash = QStringLiteral("h");
        const qint64 userId = db().insertUser(user);
        db::FarmersCompanion farmer;
        farmer.name = QStringLiteral("Kouamé Yao");
        const qint64 farmerId = db().insertFarmer(farmer);
        db::ProductsCompanion product;
        product.name = QStringLiteral("Cacao");
        const qint64 productId = db().insertProduct(product);

        FirstWeighingInput input;
        input.container = QStringLiteral("Sac de jute");
        input.documentReference = QStringLiteral("BL-42");
        input.farmerId = farmerId;
        input.licensePlate = QStringLiteral("1234 AB 01");
        input.origin = QStringLiteral("Soubré");
        input.productId = productId;
        input.productPrice = 1500.0;
        input.refraction = 5.0;
        input.representative = QStringLiteral("Koffi");
        input.transporter = QStringLiteral("TransCoop");
        input.weight1 = 1500.0;
        input.userId = userId;
        input.customFields = QVariantMap{{"humidite", 12.5}, {"qualite", QStringLiteral("12,5")}};
        const auto created = firstWeighing(input);
        QVERIFY(created.id > 0);

        const auto list = pending(std::nullopt);
        QCOMPARE(list.size(), 1);
        const WeighingEntity &record = list.front();
        QCOMPARE(record.id, created.id);
        QCOMPARE(record.movement, QStringLiteral("Entree"));
        QCOMPARE(record.container, QStringLiteral("Sac de jute"));
        QCOMPARE(record.farmerName, QStringLiteral("Kouamé Yao"));
        QCOMPARE(record.productName, QStringLiteral("Cacao"));
        QCOMPARE(record.userName, QStringLiteral("awa"));
        QCOMPARE(record.productPrice, 1500.0);
        QCOMPARE(record.weighingDate1, m_test->clock->now());
        QCOMPARE(record.syncStatus, QStringLiteral("pending"));
        QCOMPARE(record.status, WeighingStatus::inProgress);
        QCOMPARE(record.customFields->value("humidite").typeId(), QMetaType::Double);
        QCOMPARE(record.customFields->value("qualite").toString(), QStringLiteral("12,5"));
        QCOMPARE(rawText("SELECT custom_fields FROM weighings"),
                 QStringLiteral(R"({"humidite":12.5,"qualite":"12,5"})"));
        QCOMPARE(rawText("SELECT cancellation_reason FROM weighings"), QStringLiteral("<NULL>"));
    }

    void customFieldValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numberField");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("number with point") << "12.5" << true << QVariant(12.5);
        QTest::newRow("number with comma") << "12,5" << true << QVariant(QStringLiteral("12,5"));
        QTest::newRow("letters in number field") << "douze" << true << QVariant(QStringLiteral("douze"));
        QTest::newRow("digits in text field") << "12.5" << false << QVariant(QStringLiteral("12.5"));
        QTest::newRow("empty") << "" << true << QVariant();
    }
    void customFieldValues()
    {
        QFETCH(QString, text);
        QFETCH(bool, numberField);
        QFETCH(QVariant, expected);
        const auto value = customFieldValue(text, numberField);
        QCOMPARE(value.value_or(QVariant()), expected);
        QCOMPARE(customFieldsToJson(QVariantMap{}), std::nullopt);
    }

    void netAndRefractedWeights_data()
    {
        QTest::addColumn<double>("weight1");
        QTest::addColumn<double>("weight2");
        QTest::addColumn<QVariant>("refraction");
        QTest::addColumn<double>("net");
        QTest::addColumn<QVariant>("refracted");
        QTest::newRow("second lower, no réfraction") << 1500.0 << 500.0 << QVariant() << 1000.0 << QVariant();
        QTest::newRow("second higher") << 500.0 << 1500.0 << QVariant() << 1000.0 << QVariant();
        QTest::newRow("réfraction 0") << 1500.0 << 500.0 << QVariant(0.0) << 1000.0 << QVariant();
        QTest::newRow("réfraction 5") << 1500.0 << 500.0 << QVariant(5.0) << 1000.0 << QVariant(950.0);
        QTest::newRow("equal weights") << 700.0 << 700.0 << QVariant(5.0) << 0.0 << QVariant(0.0);
    }
    void netAndRefractedWeights()
    {
        QFETCH(double, weight1);
        QFETCH(double, weight2);
        QFETCH(QVariant, refraction);
        QFETCH(double, net);
        QFETCH(QVariant, refracted);
        const std::optional<double> refractionValue =
            refraction.isValid() ? std::optional<double>(refraction.toDouble()) : std::nullopt;
        firstWeighing({.refraction = refractionValue, .weight1 = weight1});
        const WeighingEntity before = pending(std::nullopt).front();

        CompleteWeighingCubit cubit(std::make_shared<CompleteWeighingUseCase>(m_repository, m_test->clock));
        cubit.completeWeighing(before, weight2, refractionValue);
        QTRY_VERIFY(std::holds_alternative<CompleteWeighingSuccess>(cubit.state()));
        const auto &success = std::get<CompleteWeighingSuccess>(cubit.state());
        QCOMPARE(success.netWeight, net);
        QVERIFY(!std::signbit(success.netWeight));
        QCOMPARE(success.refractedWeight.has_value(), refracted.isValid());
        if (refracted.isValid()) {
            QCOMPARE(*success.refractedWeight, refracted.toDouble());
        }

        auto all = m_repository->getAllWeighings(std::nullopt).value();
        QCOMPARE(all.size(), 1);
        const WeighingEntity after = all.front();
        QCOMPARE(after.status, WeighingStatus::completed);
        QCOMPARE(after.weight2, weight2);
        QCOMPARE(after.netWeight, net);
        QCOMPARE(after.refractedWeight.has_value(), refracted.isValid());
        // The first weighing's data is kept.
        QCOMPARE(after.weighingCode, before.weighingCode);
        QCOMPARE(after.weighingDate1, before.weighingDate1);
        QCOMPARE(after.weight1, before.weight1);
        QCOMPARE(after.movement, before.movement);
        QCOMPARE(after.createdAt, before.createdAt);
        QCOMPARE(after.updatedAt, m_test->clock->now());
        QVERIFY(pending(std::nullopt).isEmpty());
    }

    void pendingListFiltersByUserAndNeedsAFirstWeight()
    {
        firstWeighing({.weight1 = 1000, .userId = qint64(1)});
        firstWeighing({.weight1 = 1100, .userId = qint64(2)});
        db::WeighingsCompanion noWeight;
        noWeight.weighingCode = QStringLiteral("X-1");
        noWeight.userId = qint64(1);
        db().insertWeighing(noWeight);
        QCOMPARE(pending(std::nullopt).size(), 2);
        QCOMPARE(pending(1).size(), 1);
        QCOMPARE(pending(1).front().weight1, 1000.0);
        QCOMPARE(pending(3).size(), 0);
        QCOMPARE(m_repository->getAllWeighings(1).value().size(), 2);
        QCOMPARE(m_repository->getAllWeighings(std::nullopt).value().size(), 3);
    }

    void damagedCustomFieldsDoNotHideTheList()
    {
        firstWeighing({.weight1 = 1000});
        db::WeighingsCompanion damaged;
        damaged.weighingCode = QStringLiteral("X-2");
        damaged.weight1 = 800.0;
        damaged.customFields = QStringLiteral("[1, 2");
        db().insertWeighing(damaged);
        const auto list = pending(std::nullopt);
        QCOMPARE(list.size(), 2);
        QVERIFY(!list.at(1).customFields.has_value());
        QCOMPARE(list.at(1).weight1, 800.0);
    }

    // Completing a weighing whose stored custom values could not be read
    // leaves them as stored when the second form brings none; new values
    // replace them.
    void completionKeepsUnreadableCustomValues_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QVariantMap>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not json, nothing given") << "[1, 2" << QVariantMap() << "[1, 2";
        QTest::newRow("array, nothing given") << "[\"a\"]" << QVariantMap() << "[\"a\"]";
        QTest::newRow("not json, a value given") << "[1, 2" << QVariantMap{{"humidite", 12.5}} << "{\"humidite\":12.5}";
    }

    void completionKeepsUnreadableCustomValues()
    {
        QFETCH(QString, stored);
        QFETCH(QVariantMap, given);
        QFETCH(QString, expected);
        db::WeighingsCompanion damaged;
        damaged.weighingCode = QStringLiteral("X-3");
        damaged.weight1 = 800.0;
        damaged.customFields = stored;
        db().insertWeighing(damaged);
        const WeighingEntity record = pending(std::nullopt).front();
        QVERIFY(!record.customFields.has_value());

        CompleteWeighingCubit cubit(std::make_shared<CompleteWeighingUseCase>(m_repository, m_test->clock));
        cubit.completeWeighing(record, 300.0, std::nullopt,
                               given.isEmpty() ? std::nullopt : std::optional<QVariantMap>(given));
        QTRY_VERIFY(std::holds_alternative<CompleteWeighingSuccess>(cubit.state()));
        QCOMPARE(rawText("SELECT custom_fields FROM weighings WHERE weighing_code = 'X-3'"), expected);
        QCOMPARE(rawText("SELECT status FROM weighings WHERE weighing_code = 'X-3'"), QStringLiteral("completed"));
    }

    void missingReferencesLeaveNamesEmpty()
    {
        firstWeighing({.farmerId = qint64(404), .productId = qint64(405), .weight1 = 10, .userId = qint64(406)});
        const auto record = pending(std::nullopt).front();
        QCOMPARE(record.farmerId, 404);
        QVERIFY(!record.farmerName.has_value());
        QVERIFY(!record.productName.has_value());
        QVERIFY(!record.userName.has_value());
    }

    void completingWithoutIdFails()
    {
        const auto result = m_repository->updateWeighing(WeighingEntity{});
        QCOMPARE(result.error(), LocalStorageFailure("Weighing ID is required for update", 400));
    }

    void storageErrorBecomesFailureState()
    {
        // A directory that cannot hold the database: every call fails cleanly.
        m_repository.reset();
        m_test = std::make_unique<TestDatabase>(QStringLiteral("/proc/tarvola-cannot-exist"));
        m_repository =
            std::make_shared<WeighingRepository>(std::make_shared<WeighingLocalDataSource>(m_test->database));
        CreateWeighingCubit holder(std::make_shared<CreateWeighingUseCase>(m_repository),
                                   std::make_shared<GenerateWeighingCodeUseCase>(m_repository), m_test->clock);
        holder.createFirstWeighing({.weight1 = 1});
        QTRY_VERIFY(std::holds_alternative<CreateWeighingFailure>(holder.state()));
        const auto &failure = std::get<CreateWeighingFailure>(holder.state()).failure;
        QCOMPARE(failure.kind, FailureKind::LocalStorage);
        QCOMPARE(failure.statusCode, 500);
    }
};

QTEST_GUILESS_MAIN(WeighingsRecordsTest)
#include "tst_weighings_records.moc"
