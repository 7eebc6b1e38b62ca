/*
 * Tests weighing records end to end: state holders (cubits), use cases and the repository, down to
 * the rows of the SQLite file. Each test gets a fresh database from init(). Helpers drive a cubit
 * until it leaves its loading state, then read its final state. The results are checked three
 * ways: through repository reads, through raw SQL run on the database thread, and through
 * whole-row snapshots that prove a refused operation changed nothing. The tests cover daily
 * weighing codes, custom field parsing, net and refracted weights, pending-list filtering, weight
 * limits, the rules for voiding a weighing and the formatting of amounts.
 */
#include "core/utils/weighable_range.h"
#include "features/weighings/data/repositories/weighing_repository.h"
#include "features/weighings/presentation/state/cancel_weighing_cubit.h"
#include "features/weighings/presentation/state/complete_weighing_cubit.h"
#include "features/weighings/presentation/state/create_weighing_cubit.h"
#include "features/weighings/presentation/state/get_pending_weighings_cubit.h"
#include "support/test_environment.h"

#include <QTest>

#include <limits>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using namespace tarvola;
using tarvola::testing::FakeClock;
using tarvola::testing::TestDatabase;

namespace {

// Builds a signed-in user with a given id and role. The username is "u" followed by the id, or
// "u0" when there is no id.
UserEntity user(std::optional<qint64> id, UserRole role)
{
    UserEntity entity;
    entity.id = id;
    entity.username = QStringLiteral("u%1").arg(id.value_or(0));
    entity.role = role;
    return entity;
}

} // namespace

// Weighing records from the state holders down to the database file.
class WeighingsRecordsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_test;
    std::shared_ptr<IWeighingRepository> m_repository;
    // Counts up in init() to name each database directory ("w1", "w2", …). pendingOfUserSeven also
    // increments it, so its weighing codes stay unique within a test: after init sets it to 3, the
    // first code is 20240315-0004.
    int m_case = 0;

    AppDatabase &db() { return *m_test->database; }

    // Runs a first weighing through the cubit and waits until it is no longer loading. It returns
    // the success state, or a default-constructed one on failure, so the caller's later
    // comparisons fail. QTRY_VERIFY sits inside a void lambda because on failure it returns from
    // the enclosing function, and this function must return a value.
    CreateWeighingSuccess firstWeighing(const FirstWeighingInput &input)
    {
        CreateWeighingCubit cubit(std::make_shared<CreateWeighingUseCase>(m_repository),
                                  std::make_shared<GenerateWeighingCodeUseCase>(m_repository), m_test->clock);
        cubit.createFirstWeighing(input);
        [&] { QTRY_VERIFY(!std::holds_alternative<CreateWeighingLoading>(cubit.state())); }();
        const auto *success = std::get_if<CreateWeighingSuccess>(&cubit.state());
        return success ? *success : CreateWeighingSuccess{};
    }

    // Reads the pending list through its cubit, for all users when userId is empty, waiting until
    // the cubit reports success.
    QList<WeighingEntity> pending(std::optional<qint64> userId)
    {
        GetPendingWeighingsCubit cubit(std::make_shared<GetPendingWeighingsUseCase>(m_repository));
        cubit.call(userId);
        [&] { QTRY_VERIFY(std::holds_alternative<GetPendingWeighingsSuccess>(cubit.state())); }();
        return std::get<GetPendingWeighingsSuccess>(cubit.state()).value;
    }

    // Runs a query on the database's own thread and returns the first column of the first row as
    // text. A NULL comes back as the marker "<NULL>", so it cannot be confused with an empty
    // string.
    QString rawText(const std::string &sql)
    {
        return db().runInDatabaseThread([&](SQLite::Database &raw) {
            auto column = raw.execAndGet(sql);
            return column.isNull() ? QStringLiteral("<NULL>") : QString::fromStdString(column.getString());
        });
    }

    // A pending weighing of user 7, returned as the pending list reads it.
    WeighingEntity pendingOfUserSeven()
    {
        // Inserted directly into the table, without the use case. The row is then read back
        // through the unfiltered pending list, so the entity carries the fields the list fills in,
        // such as the parsed custom values. A default entity with no id comes back if the row is
        // not found.
        db::WeighingsCompanion row;
        row.weighingCode = QStringLiteral("20240315-%1").arg(++m_case, 4, 10, QLatin1Char('0'));
        row.weight1 = 1500.0;
        row.weighingDate1 = QDateTime(QDate(2024, 3, 15), QTime(8, 0));
        row.userId = qint64(7);
        row.origin = QStringLiteral("Soubré");
        row.customFields = QStringLiteral(R"({"humidite":12.5})");
        const qint64 id = db().insertWeighing(row);
        const QList<WeighingEntity> pending = m_repository->getPendingWeighings(std::nullopt).value();
        for (const auto &weighing : pending) {
            if (weighing.id == id) {
                return weighing;
            }
        }
        return {};
    }

    // Every column of the row, as text, for before/after comparisons.
    QStringList rawRow(qint64 id)
    {
        // Each column becomes "name=value", with NULL spelled out. Two snapshots can therefore be
        // compared for equality, or column by column, as the voiding test does. There is no row
        // for an unknown id, so the list is empty.
        return db().runInDatabaseThread([id](SQLite::Database &raw) {
            SQLite::Statement statement(raw, "SELECT * FROM weighings WHERE id = ?");
            statement.bind(1, static_cast<int64_t>(id));
            QStringList values;
            if (statement.executeStep()) {
                for (int column = 0; column < statement.getColumnCount(); ++column) {
                    values << QStringLiteral("%1=%2").arg(
                        QString::fromUtf8(statement.getColumnName(column)),
                        statement.getColumn(column).isNull()
                            ? QStringLiteral("NULL")
                            : QString::fromStdString(statement.getColumn(column).getString()));
                }
            }
            return values;
        });
    }

    // Runs a cancellation through the cubit and converts its final state into a Result. A failure
    // state becomes the error, and any other state after loading counts as success.
    Result<Unit> cancel(const WeighingEntity &weighing, const QString &reason, std::optional<UserEntity> by)
    {
        CancelWeighingCubit cubit(std::make_shared<CancelWeighingUseCase>(m_repository, m_test->clock));
        cubit.call(CancelWeighingParams{weighing, reason, std::move(by)});
        [&] { QTRY_VERIFY(!std::holds_alternative<CancelWeighingLoading>(cubit.state())); }();
        if (const auto *failure = std::get_if<CancelWeighingFailure>(&cubit.state())) {
            return std::unexpected(failure->failure);
        }
        return Unit{};
    }

private slots:
    void init()
    {
        // A new database file for each test, in a subdirectory named from the incremented case
        // number.
        m_test = std::make_unique<TestDatabase>(m_dir.path() + QStringLiteral("/w%1").arg(++m_case));
        m_repository =
            std::make_shared<WeighingRepository>(std::make_shared<WeighingLocalDataSource>(m_test->database));
    }
    // The repository is released before the test database it was built on.
    void cleanup()
    {
        m_repository.reset();
        m_test.reset();
    }

    void dailyCodeCountsEveryStatusAndRollsOverAtMidnight()
    {
        m_test->clock->set(QDateTime(QDate(2024, 3, 15), QTime(8, 0)));
        // The code is the date as YYYYMMDD, a dash and a four-digit sequence number for that day.
        QCOMPARE(firstWeighing({.weight1 = 1000}).weighingCode, QStringLiteral("20240315-0001"));
        const auto second = firstWeighing({.weight1 = 1200});
        QCOMPARE(second.weighingCode, QStringLiteral("20240315-0002"));
        // A completed weighing still counts for the day.
        WeighingEntity done = pending(std::nullopt).front();
        QVERIFY(m_repository->updateWeighing(
            CompleteWeighingUseCase::completed({done, 200.0, {}, {}}, m_test->clock->now())));
        // One second before midnight still belongs to the 15th. At midnight the date in the code
        // changes and the sequence starts again at 0001.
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
        // The number stays a JSON number, while "12,5" is text and stays a JSON string, as the raw
        // column check below confirms.
        input.customFields = QVariantMap{{"humidite", 12.5}, {"qualite", QStringLiteral("12,5")}};
        const auto created = firstWeighing(input);
        QVERIFY(created.id > 0);

        const auto list = pending(std::nullopt);
        QCOMPARE(list.size(), 1);
        const WeighingEntity &record = list.front();
        QCOMPARE(record.id, created.id);
        // These values are not set by the input, so they come from the create path: movement
        // "Entree", sync status "pending", status in progress, and the first date taken from the
        // fake clock.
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
        // A first weighing leaves the cancellation columns empty.
        QCOMPARE(rawText("SELECT cancellation_reason FROM weighings"), QStringLiteral("<NULL>"));
    }

    // As the rows show, customFieldValue turns the text into a double only when the field is a
    // number field and the text uses a decimal point. A comma, letters, or any text field keeps
    // the text as typed. Empty text gives no value, which compares as an invalid QVariant.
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
        // An empty map produces no JSON at all rather than "{}".
        QCOMPARE(customFieldsToJson(QVariantMap{}), std::nullopt);
    }

    // As the rows show, the net weight is the gap between the two weighings whichever one is
    // larger. A refracted weight exists only for a refraction above 0: 1000 kg at 5 % gives 950
    // kg. Equal weights give 0 kg net and 0 kg refracted.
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
        // An invalid QVariant in a data row means "no refraction".
        const std::optional<double> refractionValue =
            refraction.isValid() ? std::optional<double>(refraction.toDouble()) : std::nullopt;
        firstWeighing({.refraction = refractionValue, .weight1 = weight1});
        const WeighingEntity before = pending(std::nullopt).front();

        CompleteWeighingCubit cubit(std::make_shared<CompleteWeighingUseCase>(m_repository, m_test->clock));
        cubit.completeWeighing(before, weight2, refractionValue);
        QTRY_VERIFY(std::holds_alternative<CompleteWeighingSuccess>(cubit.state()));
        const auto &success = std::get<CompleteWeighingSuccess>(cubit.state());
        QCOMPARE(success.netWeight, net);
        // A zero net weight must not be -0.0.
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
        // This row has no first weight, so it must stay out of the pending list even though it
        // belongs to user 1.
        db::WeighingsCompanion noWeight;
        noWeight.weighingCode = QStringLiteral("X-1");
        noWeight.userId = qint64(1);
        db().insertWeighing(noWeight);
        QCOMPARE(pending(std::nullopt).size(), 2);
        QCOMPARE(pending(1).size(), 1);
        QCOMPARE(pending(1).front().weight1, 1000.0);
        QCOMPARE(pending(3).size(), 0);
        // The full list does not require a first weight. User 1 therefore has two rows, the
        // weighed one and the unweighed one, and all users together have three.
        QCOMPARE(m_repository->getAllWeighings(1).value().size(), 2);
        QCOMPARE(m_repository->getAllWeighings(std::nullopt).value().size(), 3);
    }

    void damagedCustomFieldsDoNotHideTheList()
    {
        firstWeighing({.weight1 = 1000});
        db::WeighingsCompanion damaged;
        damaged.weighingCode = QStringLiteral("X-2");
        damaged.weight1 = 800.0;
        // Stored text that is not valid JSON must not make the whole list fail to load.
        damaged.customFields = QStringLiteral("[1, 2");
        db().insertWeighing(damaged);
        const auto list = pending(std::nullopt);
        QCOMPARE(list.size(), 2);
        // The damaged row is the second one inserted. It is still listed, with its weight, and
        // only its custom values are missing.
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
        // The output of each row is the exact text expected in the column after completion.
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
        // An empty map in a data row means the second form sends no custom values at all.
        cubit.completeWeighing(record, 300.0, std::nullopt,
                               given.isEmpty() ? std::nullopt : std::optional<QVariantMap>(given));
        QTRY_VERIFY(std::holds_alternative<CompleteWeighingSuccess>(cubit.state()));
        QCOMPARE(rawText("SELECT custom_fields FROM weighings WHERE weighing_code = 'X-3'"), expected);
        QCOMPARE(rawText("SELECT status FROM weighings WHERE weighing_code = 'X-3'"), QStringLiteral("completed"));
    }

    void missingReferencesLeaveNamesEmpty()
    {
        // The ids point to no farmer, product or user. The record keeps the ids, but the joined
        // names stay empty.
        firstWeighing({.farmerId = qint64(404), .productId = qint64(405), .weight1 = 10, .userId = qint64(406)});
        const auto record = pending(std::nullopt).front();
        QCOMPARE(record.farmerId, 404);
        QVERIFY(!record.farmerName.has_value());
        QVERIFY(!record.productName.has_value());
        QVERIFY(!record.userName.has_value());
    }

    // A weight no scale could weigh is refused before anything is stored,
    // at the first and at the second weighing.
    void weightsBeyondAnyScaleAreRefused_data()
    {
        // As the rows show, the upper limit is 1 000 000 kg and is inclusive: 1000000.01 is
        // refused. Infinity and NaN are refused as well. A negative reading passes this check.
        QTest::addColumn<double>("weight");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("1e23 kg") << 1e23 << false;
        QTest::newRow("just beyond 1 000 t") << 1000000.01 << false;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << false;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false;
        QTest::newRow("the heaviest load, 1 000 t") << 1000000.0 << true;
        QTest::newRow("a negative reading") << -120.5 << true;
    }
    void weightsBeyondAnyScaleAreRefused()
    {
        QFETCH(double, weight);
        QFETCH(bool, accepted);
        CreateWeighingCubit create(std::make_shared<CreateWeighingUseCase>(m_repository),
                                   std::make_shared<GenerateWeighingCodeUseCase>(m_repository), m_test->clock);
        create.createFirstWeighing({.weight1 = weight});
        QTRY_VERIFY(!std::holds_alternative<CreateWeighingLoading>(create.state()));
        QCOMPARE(std::holds_alternative<CreateWeighingSuccess>(create.state()), accepted);
        if (!accepted) {
            const Failure &failure = std::get<CreateWeighingFailure>(create.state()).failure;
            QCOMPARE(failure.statusCode, 400);
            // The message names the limit through maxWeighableText(), and nothing is written to
            // the table.
            QVERIFY2(failure.message.contains(maxWeighableText()), qPrintable(failure.message));
            QVERIFY(db().getAllWeighings().isEmpty());
        }

        // The same weight is then tried as the second weighing of a separate pending row. When it
        // is refused, the whole row must be identical to the snapshot taken before.
        const WeighingEntity waiting = pendingOfUserSeven();
        const QStringList before = rawRow(*waiting.id);
        CompleteWeighingCubit complete(std::make_shared<CompleteWeighingUseCase>(m_repository, m_test->clock));
        complete.completeWeighing(waiting, weight, std::nullopt);
        QTRY_VERIFY(!std::holds_alternative<CompleteWeighingLoading>(complete.state()));
        QCOMPARE(std::holds_alternative<CompleteWeighingSuccess>(complete.state()), accepted);
        if (!accepted) {
            QCOMPARE(std::get<CompleteWeighingFailure>(complete.state()).failure.statusCode, 400);
            QCOMPARE(rawRow(*waiting.id), before);
        }
    }

    void completingWithoutIdFails()
    {
        // An entity without an id cannot be updated and is refused with status 400.
        const auto result = m_repository->updateWeighing(WeighingEntity{});
        QCOMPARE(result.error(), LocalStorageFailure("Weighing ID is required for update", 400));
    }

    void storageErrorBecomesFailureState()
    {
        // A directory that cannot hold the database: every call fails cleanly.
        m_repository.reset();
        // No file can be created under /proc, so opening the database fails. The cubit must then
        // end in a LocalStorage failure with status 500 instead of throwing.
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

    // Voiding a delivery that will never be completed, and the amount paid.

    void voidingWritesStatusReasonDateAndVoiderOnly()
    {
        const WeighingEntity weighing = pendingOfUserSeven();
        QVERIFY(weighing.id);
        const QStringList before = rawRow(*weighing.id);
        m_test->clock->set(QDateTime(QDate(2024, 3, 15), QTime(17, 30, 12)));

        // User 7 recorded this weighing, so an operator with id 7 may void it. The spaces around
        // the reason are trimmed before it is stored.
        QVERIFY(cancel(weighing, QStringLiteral("  camion reparti  "), user(7, UserRole::Operator)).has_value());

        const QStringList after = rawRow(*weighing.id);
        QCOMPARE(after.size(), before.size());
        // The date columns hold seconds since the epoch, so the expected text is built the same
        // way from the time the clock was set to.
        const QString cancelledAt =
            QString::number(QDateTime(QDate(2024, 3, 15), QTime(17, 30, 12)).toSecsSinceEpoch());
        // Only status, reason, update time, cancellation time and canceller may change. Every
        // other column must read exactly as before.
        for (int column = 0; column < before.size(); ++column) {
            const QString name = before.at(column).section(u'=', 0, 0);
            if (name == QLatin1String("status")) {
                QCOMPARE(after.at(column), QStringLiteral("status=cancelled"));
            } else if (name == QLatin1String("cancellation_reason")) {
                QCOMPARE(after.at(column), QStringLiteral("cancellation_reason=camion reparti"));
            } else if (name == QLatin1String("updated_at") || name == QLatin1String("cancelled_at")) {
                QCOMPARE(after.at(column), name + QLatin1Char('=') + cancelledAt);
            } else if (name == QLatin1String("cancelled_by")) {
                QCOMPARE(after.at(column), QStringLiteral("cancelled_by=7"));
            } else {
                QCOMPARE(after.at(column), before.at(column));
            }
        }
        // It leaves the pending list and reads back as cancelled.
        QVERIFY(m_repository->getPendingWeighings(std::nullopt).value().isEmpty());
        const WeighingEntity stored = m_repository->getWeighingById(*weighing.id).value();
        QCOMPARE(stored.status, WeighingStatus::cancelled);
        QCOMPARE(stored.cancellationReason, QStringLiteral("camion reparti"));
        QCOMPARE(stored.cancelledBy, std::optional<qint64>(7));
        QCOMPARE(stored.cancelledAt, std::optional<QDateTime>(QDateTime(QDate(2024, 3, 15), QTime(17, 30, 12))));
    }

    // As the rows show, at least three visible characters must remain after trimming. Zero-width
    // spaces, joiners, the byte-order mark, no-break spaces and combining accents on their own do
    // not count. "été" counts as three, and "vol" between zero-width spaces is accepted.
    void reasonOfAtLeastThreeCharacters_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces only") << "     " << false;
        QTest::newRow("two letters") << "ok" << false;
        QTest::newRow("two letters padded") << "  ok  " << false;
        QTest::newRow("three letters") << "vol" << true;
        QTest::newRow("three accented") << "été" << true;
        // Characters that show nothing are not a reason.
        QTest::newRow("zero-width spaces") << QString::fromUtf8("\u200B\u200B\u200B\u200B") << false;
        QTest::newRow("two letters and joiners") << QString::fromUtf8("o\u200Dk\u2060\uFEFF") << false;
        QTest::newRow("no-break spaces") << QString::fromUtf8("\u00A0\u00A0\u202F") << false;
        QTest::newRow("combining accents alone") << QString::fromUtf8("\u0301\u0301\u0301") << false;
        QTest::newRow("three letters between zero-width spaces") << QString::fromUtf8("\u200Bvol\u200B") << true;
    }
    void reasonOfAtLeastThreeCharacters()
    {
        QFETCH(QString, reason);
        QFETCH(bool, accepted);
        const WeighingEntity weighing = pendingOfUserSeven();
        const QStringList before = rawRow(*weighing.id);
        const auto result = cancel(weighing, reason, user(1, UserRole::Admin));
        QCOMPARE(result.has_value(), accepted);
        if (!accepted) {
            QCOMPARE(result.error().statusCode, 400);
            QCOMPARE(result.error().message,
                     QStringLiteral("Le motif d'annulation doit contenir au moins 3 caractères"));
            // A refused reason leaves the row unchanged.
            QCOMPARE(rawRow(*weighing.id), before);
        }
    }

    // As the rows show, an operator may void only the weighings they recorded (user 7 here), while
    // administrators and super administrators may void any. With nobody signed in, the request is
    // refused.
    void whoMayVoid_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<qint64>("userId");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("operator who recorded it") << true << qint64(7) << int(UserRole::Operator) << true;
        QTest::newRow("another operator") << true << qint64(8) << int(UserRole::Operator) << false;
        QTest::newRow("administrator") << true << qint64(8) << int(UserRole::Admin) << true;
        QTest::newRow("super administrator") << true << qint64(9) << int(UserRole::SuperAdmin) << true;
        QTest::newRow("nobody signed in") << false << qint64(0) << int(UserRole::Admin) << false;
    }
    void whoMayVoid()
    {
        QFETCH(bool, signedIn);
        QFETCH(qint64, userId);
        QFETCH(int, role);
        QFETCH(bool, allowed);
        const WeighingEntity weighing = pendingOfUserSeven();
        const std::optional<UserEntity> by =
            signedIn ? std::optional<UserEntity>(user(userId, UserRole(role))) : std::nullopt;
        // canCancelWeighing needs a user, so it is checked only when someone is signed in. The
        // cancellation itself is tried in every case.
        if (by) {
            QCOMPARE(canCancelWeighing(*by, weighing), allowed);
        }
        const auto result = cancel(weighing, QStringLiteral("camion reparti"), by);
        QCOMPARE(result.has_value(), allowed);
        if (!allowed) {
            // Lack of permission is reported as 403, and the stored status stays in progress.
            QCOMPARE(result.error().statusCode, 403);
        }
        QCOMPARE(m_repository->getWeighingById(*weighing.id).value().status,
                 allowed ? WeighingStatus::cancelled : WeighingStatus::inProgress);
    }

    void onlyAWeighingInProgressCanBeVoided()
    {
        // Completed after the list was read: the record in hand still says
        // "in progress", the stored row decides.
        const WeighingEntity weighing = pendingOfUserSeven();
        QVERIFY(m_repository->updateWeighing(
            CompleteWeighingUseCase::completed({weighing, 500.0, {}, {}}, m_test->clock->now())));
        const QStringList completed = rawRow(*weighing.id);
        auto result = cancel(weighing, QStringLiteral("erreur de saisie"), user(1, UserRole::Admin));
        QVERIFY(!result);
        QCOMPARE(result.error().statusCode, 409);
        QCOMPARE(result.error().message, QStringLiteral("Une pesée terminée ne peut pas être annulée"));
        // The status is checked against the stored row, not the record passed in, so the refusal
        // is 409 and the completed row is left untouched.
        QCOMPARE(rawRow(*weighing.id), completed);

        // Voided twice: the second is refused and the first reason stays.
        const WeighingEntity other = pendingOfUserSeven();
        QVERIFY(cancel(other, QStringLiteral("premier motif"), user(1, UserRole::Admin)).has_value());
        // The same record, still in progress in memory, is used for a second cancellation. It is
        // refused with 409, and the first reason stays in place.
        result = cancel(other, QStringLiteral("second motif"), user(1, UserRole::Admin));
        QVERIFY(!result);
        QCOMPARE(result.error().statusCode, 409);
        QCOMPARE(m_repository->getWeighingById(*other.id).value().cancellationReason, QStringLiteral("premier motif"));

        // A row that does not exist.
        WeighingEntity ghost = other;
        // A copy of a real record with an id that no row has, which gives 404.
        ghost.id = 999;
        result = cancel(ghost, QStringLiteral("inconnue"), user(1, UserRole::Admin));
        QVERIFY(!result);
        QCOMPARE(result.error().statusCode, 404);
    }

    // As the rows show, the amount is the price times the refracted weight when there is one,
    // otherwise times the net weight, rounded to the franc: 12.35 × 3.3 = 40.755 gives 41. With no
    // price there is no amount, while a price of 0 gives "0 FCFA". Thousands are separated by
    // U+202F from 1 000 upward.
    void amountToPay_data()
    {
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<double>("net");
        QTest::addColumn<QVariant>("refracted");
        QTest::addColumn<QString>("text");
        QTest::newRow("no price") << QVariant() << 1000.0 << QVariant() << QString();
        // Grouped by thousands with a narrow no-break space, to the franc.
        QTest::newRow("net weight") << QVariant(1500.0) << 1000.0 << QVariant()
                                    << QString::fromUtf8("1\u202F500\u202F000 FCFA");
        QTest::newRow("after refraction")
            << QVariant(1500.0) << 1000.0 << QVariant(950.0) << QString::fromUtf8("1\u202F425\u202F000 FCFA");
        QTest::newRow("to the franc") << QVariant(12.35) << 3.3 << QVariant() << "41 FCFA";
        QTest::newRow("under a thousand") << QVariant(999.0) << 1.0 << QVariant() << "999 FCFA";
        QTest::newRow("a thousand") << QVariant(1000.0) << 1.0 << QVariant() << QString::fromUtf8("1\u202F000 FCFA");
        QTest::newRow("zero price") << QVariant(0.0) << 1000.0 << QVariant() << "0 FCFA";
        QTest::newRow("nothing weighed") << QVariant(1500.0) << 0.0 << QVariant(0.0) << "0 FCFA";
    }
    void amountToPay()
    {
        QFETCH(QVariant, price);
        QFETCH(double, net);
        QFETCH(QVariant, refracted);
        QFETCH(QString, text);
        const auto amount =
            calculateAmount(price.isValid() ? std::optional<double>(price.toDouble()) : std::nullopt, net,
                            refracted.isValid() ? std::optional<double>(refracted.toDouble()) : std::nullopt);
        // An empty expected text marks a row where no amount may be computed.
        QCOMPARE(amount.has_value(), !text.isEmpty());
        if (amount) {
            QCOMPARE(amountText(*amount), text);
        }
    }

    // Unit prices use the same grouping but keep only the decimals they have: 12.5 stays "12.5"
    // and 1234567.25 keeps ".25". The unit is appended after "FCFA/".
    void unitPricesAreGroupedAndKeepTheirDecimals()
    {
        QCOMPARE(unitPriceText(1500.0, QStringLiteral("kg")), QString::fromUtf8("1\u202F500 FCFA/kg"));
        QCOMPARE(unitPriceText(12.5, QStringLiteral("kg")), QStringLiteral("12.5 FCFA/kg"));
        QCOMPARE(unitPriceText(1234567.25, QStringLiteral("tonne")),
                 QString::fromUtf8("1\u202F234\u202F567.25 FCFA/tonne"));
    }
};

// A console application object is enough for these tests. It still runs an event loop, which
// QTRY_VERIFY uses while waiting for the cubits.
QTEST_GUILESS_MAIN(WeighingsRecordsTest)
#include "tst_weighings_records.moc"
