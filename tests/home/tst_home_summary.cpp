/*
 * Tests the home screen's summary computation and the HomeCubit that loads it.
 * ComputedHomeRepository runs summarizeHome over whatever a FakeWeighingRepository callback
 * returns, so each state-holder test picks its records and read failures through that callback.
 * The pure summarizeHome tests check list order, the five-item cap on recent weighings and the
 * day's totals. The HomeCubit tests check the loading-then-result sequence, how failures carry
 * through, when a later visit reuses the last result, and how forget drops a read still under way.
 * The fake's userIds list records each requested scope, and the tests count it to tell a reused
 * result from a fresh read.
 */
#include "features/company_settings/domain/usecases/company_settings_use_cases.h"
#include "features/home/domain/home_summary.h"
#include "features/home/presentation/state/home_cubit.h"
#include "support/fake_weighing_repository.h"
#include "support/test_environment.h"

#include <QSemaphore>
#include <QTest>

using namespace tarvola;
using tarvola::testing::FakeClock;
using tarvola::testing::FakeWeighingRepository;

namespace {

// The summary computed in memory from what a weighing repository reads:
// the state holder's tests decide the records through it.
class ComputedHomeRepository final : public IHomeRepository {
public:
    explicit ComputedHomeRepository(std::shared_ptr<IWeighingRepository> weighings) : m_weighings(std::move(weighings))
    {
    }
    // Reads every weighing for the scope and passes a read failure back unchanged. Otherwise it
    // summarizes against the given now, so the cubit's clock, not the wall clock, decides what
    // counts as today.
    Result<HomeSummary> getSummary(std::optional<qint64> userId, const QDateTime &now) override
    {
        const auto records = m_weighings->getAllWeighings(userId);
        if (!records) {
            return failureOf<HomeSummary>(records.error());
        }
        return summarizeHome(*records, now);
    }

private:
    std::shared_ptr<IWeighingRepository> m_weighings;
};

// Builds a local date-time from calendar parts, with seconds always zero; an invalid date yields
// an invalid QDateTime rather than an error.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// An in-progress weighing with only its first date set; passing nullopt makes it undated, which
// sorts after dated pending ones.
WeighingEntity pending(const QString &code, std::optional<QDateTime> firstAt)
{
    WeighingEntity weighing;
    weighing.weighingCode = code;
    weighing.status = WeighingStatus::inProgress;
    weighing.weighingDate1 = firstAt;
    return weighing;
}

// A completed weighing whose second date decides its place in the recent list and whether it
// counts as today; the net weight is 100 unless given, and the product is absent unless given.
WeighingEntity completed(const QString &code, std::optional<QDateTime> secondAt, std::optional<double> net = 100.0,
                         std::optional<QString> product = std::nullopt)
{
    WeighingEntity weighing;
    weighing.weighingCode = code;
    weighing.status = WeighingStatus::completed;
    weighing.weighingDate2 = secondAt;
    weighing.netWeight = net;
    weighing.productName = std::move(product);
    return weighing;
}

// Keeps the input order, so comparing these lists checks ordering as well as membership.
QStringList codes(const QList<WeighingEntity> &weighings)
{
    QStringList result;
    for (const WeighingEntity &weighing : weighings) {
        result << weighing.weighingCode;
    }
    return result;
}

// Returns whatever answer holds, success or failure, on every read; update reports success without
// storing anything.
class FakeCompanyRepository final : public ICompanySettingsRepository {
public:
    Result<std::optional<CompanySettingsEntity>> answer;
    Result<std::optional<CompanySettingsEntity>> getCompanySettings() override { return answer; }
    Result<Unit> updateCompanySettings(const CompanySettingsEntity &) override { return Unit{}; }
};

} // namespace

// The home screen's figures and lists, and the state holder that loads them.
class HomeSummaryTest : public QObject {
    Q_OBJECT

private slots:
    // Rows sit on both sides of each boundary (11:59:59 against 12:00, 17:59:59 against 18:00),
    // pinning the greeting ranges to start at midnight, noon and six in the evening.
    void greetingFollowsTheHour_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("greeting");
        QTest::newRow("midnight") << QTime(0, 0) << QStringLiteral("Bonjour");
        QTest::newRow("11:59") << QTime(11, 59, 59) << QStringLiteral("Bonjour");
        QTest::newRow("12:00") << QTime(12, 0) << QStringLiteral("Bon après-midi");
        QTest::newRow("17:59") << QTime(17, 59, 59) << QStringLiteral("Bon après-midi");
        QTest::newRow("18:00") << QTime(18, 0) << QStringLiteral("Bonsoir");
        QTest::newRow("23:59") << QTime(23, 59) << QStringLiteral("Bonsoir");
    }
    void greetingFollowsTheHour()
    {
        QFETCH(QTime, time);
        QFETCH(QString, greeting);
        QCOMPARE(greetingAt(time), greeting);
    }

    void listsAreNewestFirstWithUndatedLast()
    {
        // Dated and undated records of both statuses are mixed in no order, so the summary must
        // sort them itself.
        const QList<WeighingEntity> weighings{
            pending("P-undated", std::nullopt),   completed("C-1", at(2024, 3, 10, 9)),
            pending("P-old", at(2024, 3, 1, 8)),  completed("C-undated", std::nullopt),
            completed("C-2", at(2024, 3, 12, 9)), pending("P-new", at(2024, 3, 15, 7)),
            completed("C-3", at(2024, 3, 13, 9)), completed("C-4", at(2024, 3, 14, 9)),
            completed("C-5", at(2024, 3, 15, 9)), completed("C-6", at(2024, 3, 11, 9)),
        };
        const HomeSummary summary = summarizeHome(weighings, at(2024, 3, 15, 10));
        // Pending is ordered by first weighing date, newest first: P-new on the 15th, P-old on the
        // 1st, then the undated one.
        QCOMPARE(codes(summary.pending), QStringList({"P-new", "P-old", "P-undated"}));
        QCOMPARE(summary.pendingCount, 3);
        // Five at most: the oldest dated one and the undated one stay out.
        QCOMPARE(codes(summary.recent), QStringList({"C-5", "C-4", "C-3", "C-2", "C-6"}));

        // With fewer than five completed weighings none are dropped, and the undated one still
        // follows the dated one.
        const HomeSummary few = summarizeHome({completed("C-undated", std::nullopt), completed("C-1", at(2024, 3, 1))},
                                              at(2024, 3, 15, 10));
        QCOMPARE(codes(few.recent), QStringList({"C-1", "C-undated"}));
    }

    void todayCountsCompletedWeighingsFromMidnight()
    {
        // Five records count as today: midnight itself, the two 9:00 ones without weight or
        // product, "same product", and even "later date" on the 16th, which is after now.
        // Yesterday 23:59, the undated one and the pending one are left out.
        const QList<WeighingEntity> weighings{
            completed("midnight", at(2024, 3, 15, 0, 0), 1000.0, QStringLiteral("Cacao")),
            completed("same product", at(2024, 3, 15, 9), 500.0, QStringLiteral("Cacao")),
            completed("no weight", at(2024, 3, 15, 9), std::nullopt, QStringLiteral("Café")),
            completed("no product", at(2024, 3, 15, 9), 250.0),
            completed("later date", at(2024, 3, 16, 9), 50.0, QStringLiteral("Hévéa")),
            completed("yesterday", at(2024, 3, 14, 23, 59), 9999.0, QStringLiteral("Anacarde")),
            completed("undated", std::nullopt, 9999.0, QStringLiteral("Anacarde")),
            pending("pending today", at(2024, 3, 15, 9)),
        };
        const HomeSummary summary = summarizeHome(weighings, at(2024, 3, 15, 10));
        QCOMPARE(summary.todayCount, 5);
        // 1000 + 500 + 250 + 50 = 1800; the record with no net weight adds nothing.
        QCOMPARE(summary.todayWeight, 1800.0);
        // Cacao appears twice but counts once, and the record without a product adds no name.
        QCOMPARE(summary.todayProducts, 3); // Cacao, Café, Hévéa
        // Five at most, the latest second weighing first.
        QCOMPARE(summary.recent.size(), 5);
        // "later date" has the latest second weighing (16th, 9:00), so it leads the recent list
        // even though it is after now.
        QCOMPARE(summary.recent.first().weighingCode, QStringLiteral("later date"));
        QCOMPARE(summary.pending.size(), 1);

        // A day with no completed weighings gives zero for the count, the weight and the product
        // total.
        const HomeSummary quiet = summarizeHome({completed("yesterday", at(2024, 3, 14, 9))}, at(2024, 3, 15, 10));
        QCOMPARE(quiet.todayCount, 0);
        QCOMPARE(quiet.todayWeight, 0.0);
        QCOMPARE(quiet.todayProducts, 0);
    }

    void loadReadsTheCompanyThenTheScope_data()
    {
        QTest::addColumn<bool>("companyReadable");
        QTest::addColumn<bool>("weighingsReadable");
        QTest::addColumn<std::optional<qint64>>("userId");
        // An empty userId is the unrestricted scope; 4 restricts the read to that user's
        // weighings.
        QTest::newRow("all readable, administrator") << true << true << std::optional<qint64>();
        QTest::newRow("company unreadable, operator") << false << true << std::optional<qint64>(4);
        QTest::newRow("weighings unreadable") << true << false << std::optional<qint64>(4);
    }
    void loadReadsTheCompanyThenTheScope()
    {
        QFETCH(bool, companyReadable);
        QFETCH(bool, weighingsReadable);
        QFETCH(std::optional<qint64>, userId);
        auto company = std::make_shared<FakeCompanyRepository>();
        CompanySettingsEntity stored;
        stored.name = QStringLiteral("Coopérative Espoir");
        company->answer =
            companyReadable
                ? Result<std::optional<CompanySettingsEntity>>(stored)
                : failureOf<std::optional<CompanySettingsEntity>>(LocalStorageFailure(QStringLiteral("no such table")));
        const Failure readFailure = LocalStorageFailure(QStringLiteral("database is locked"));
        // The callback either fails with readFailure or returns one pending weighing; the fake
        // captures the flags by reference, so the row's values apply when the read runs.
        auto weighings = std::make_shared<FakeWeighingRepository>([&](std::optional<qint64>) {
            if (!weighingsReadable) {
                return failureOf<QList<WeighingEntity>>(readFailure);
            }
            return Result<QList<WeighingEntity>>(QList<WeighingEntity>{pending("P-1", at(2024, 3, 15, 8))});
        });
        HomeCubit cubit(std::make_shared<ComputedHomeRepository>(weighings),
                        std::make_shared<GetCompanySettingsUseCase>(company),
                        std::make_shared<FakeClock>(at(2024, 3, 15, 10)));
        cubit.loadHomeData(userId);
        // loadHomeData publishes HomeLoading before returning; the result arrives later, so QTRY
        // keeps the event loop running until it does.
        QVERIFY(std::holds_alternative<HomeLoading>(cubit.state()));
        QTRY_VERIFY(!std::holds_alternative<HomeLoading>(cubit.state()));
        // Exactly one read was made, for the scope that was passed in.
        QCOMPARE(weighings->userIds(), QList<std::optional<qint64>>{userId});
        if (!weighingsReadable) {
            // A weighing read failure ends in HomeFailure carrying that same failure.
            QCOMPARE(std::get<HomeFailure>(cubit.state()).failure, readFailure);
            return;
        }
        const auto &data = std::get<HomeSuccess>(cubit.state());
        // An unreadable company does not fail the load; the success state just has no company.
        QCOMPARE(data.company.has_value(), companyReadable);
        QCOMPARE(data.now, at(2024, 3, 15, 10));
        QCOMPARE(codes(data.summary.pending), QStringList{"P-1"});
    }

    // A visit after a first load, and what it reads: the figures are kept
    // for the same viewer and scope on the same day with nothing written
    // since; anything else reads again, and figures held for someone else
    // are gone before the visit sees the state.
    void visitKeepsOrReadsAgain_data()
    {
        QTest::addColumn<std::optional<qint64>>("firstScope");
        QTest::addColumn<std::optional<qint64>>("firstViewer");
        QTest::addColumn<std::optional<qint64>>("scope");
        QTest::addColumn<std::optional<qint64>>("viewer");
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("daysLater");
        QTest::addColumn<bool>("failedFirst");
        QTest::addColumn<bool>("readsAgain");
        using Id = std::optional<qint64>;
        // Row "another administrator" keeps the scope empty but changes the viewer from 1 to 2 and
        // still reads again, so the viewer is part of what a kept result must match, besides the
        // scope.
        const Id none;
        QTest::newRow("same operator, nothing written")
            << Id(4) << Id(4) << Id(4) << Id(4) << false << 0 << false << false;
        QTest::newRow("same administrator, nothing written")
            << none << Id(1) << none << Id(1) << false << 0 << false << false;
        QTest::newRow("a weighing written since") << Id(4) << Id(4) << Id(4) << Id(4) << true << 0 << false << true;
        QTest::newRow("another operator") << Id(4) << Id(4) << Id(5) << Id(5) << false << 0 << false << true;
        QTest::newRow("another administrator") << none << Id(1) << none << Id(2) << false << 0 << false << true;
        QTest::newRow("same user, another scope (role changed)")
            << Id(4) << Id(4) << none << Id(4) << false << 0 << false << true;
        QTest::newRow("the next day") << Id(4) << Id(4) << Id(4) << Id(4) << false << 1 << false << true;
        QTest::newRow("after a failed read") << Id(4) << Id(4) << Id(4) << Id(4) << false << 0 << true << true;
    }
    void visitKeepsOrReadsAgain()
    {
        QFETCH(std::optional<qint64>, firstScope);
        QFETCH(std::optional<qint64>, firstViewer);
        QFETCH(std::optional<qint64>, scope);
        QFETCH(std::optional<qint64>, viewer);
        QFETCH(bool, written);
        QFETCH(int, daysLater);
        QFETCH(bool, failedFirst);
        QFETCH(bool, readsAgain);
        auto company = std::make_shared<FakeCompanyRepository>();
        // A successful read that has no company settings stored.
        company->answer = std::optional<CompanySettingsEntity>();
        bool fail = failedFirst;
        auto weighings = std::make_shared<FakeWeighingRepository>([&](std::optional<qint64> userId) {
            // std::exchange clears the flag on the first call, so at most the first read fails and
            // every later one succeeds.
            if (std::exchange(fail, false)) {
                return failureOf<QList<WeighingEntity>>(LocalStorageFailure(QStringLiteral("database is locked")));
            }
            // The code encodes the requested scope, for example P-4, or P-0 when the scope is
            // empty, which shows whose read produced the figures.
            return Result<QList<WeighingEntity>>(
                QList<WeighingEntity>{pending(QStringLiteral("P-%1").arg(userId.value_or(0)), at(2024, 3, 15, 8))});
        });
        auto clock = std::make_shared<FakeClock>(at(2024, 3, 15, 10));
        // The cubit gets the current revision through the lambda; bumping it from 7 to 8 stands
        // for a weighing written between visits.
        quint64 revision = 7;
        HomeCubit cubit(std::make_shared<ComputedHomeRepository>(weighings),
                        std::make_shared<GetCompanySettingsUseCase>(company), clock, [&revision] { return revision; });
        cubit.openHomeData(firstScope, firstViewer);
        QTRY_VERIFY(!std::holds_alternative<HomeLoading>(cubit.state()));
        QCOMPARE(std::holds_alternative<HomeFailure>(cubit.state()), failedFirst);

        if (written) {
            ++revision;
        }
        // Moves the clock to 11:30 on the same day, or on the next day when daysLater is 1.
        clock->set(at(2024, 3, 15 + daysLater, 11, 30));
        cubit.openHomeData(scope, viewer);
        // A kept result is already HomeSuccess when openHomeData returns; no loading state and no
        // second read (userIds still holds one entry).
        if (!readsAgain) {
            const auto &kept = std::get<HomeSuccess>(cubit.state());
            QCOMPARE(codes(kept.summary.pending), QStringList{QStringLiteral("P-%1").arg(scope.value_or(0))});
            QCOMPARE(kept.now, at(2024, 3, 15, 11, 30)); // the time of this visit
            QCOMPARE(weighings->userIds().size(), 1);
            return;
        }
        // A fresh read first publishes HomeLoading, then succeeds with figures for the new scope,
        // which is the second entry in userIds.
        QVERIFY(std::holds_alternative<HomeLoading>(cubit.state()));
        QTRY_VERIFY(std::holds_alternative<HomeSuccess>(cubit.state()));
        QCOMPARE(weighings->userIds().size(), 2);
        QCOMPARE(weighings->userIds().last(), scope);
        QCOMPARE(codes(std::get<HomeSuccess>(cubit.state()).summary.pending),
                 QStringList{QStringLiteral("P-%1").arg(scope.value_or(0))});
        // The next visit keeps what was just read.
        cubit.openHomeData(scope, viewer);
        QVERIFY(std::holds_alternative<HomeSuccess>(cubit.state()));
        QCOMPARE(weighings->userIds().size(), 2);
    }

    // A read still under way when the session ends publishes nothing.
    void forgetDropsTheFiguresAndAReadUnderWay()
    {
        auto company = std::make_shared<FakeCompanyRepository>();
        company->answer = std::optional<CompanySettingsEntity>();
        // The semaphore starts with no permits, so the fake's read blocks in acquire until the
        // test releases it.
        QSemaphore release;
        auto weighings = std::make_shared<FakeWeighingRepository>([&](std::optional<qint64>) {
            release.acquire();
            return Result<QList<WeighingEntity>>(QList<WeighingEntity>{pending("P-1", at(2024, 3, 15, 8))});
        });
        HomeCubit cubit(std::make_shared<ComputedHomeRepository>(weighings),
                        std::make_shared<GetCompanySettingsUseCase>(company),
                        std::make_shared<FakeClock>(at(2024, 3, 15, 10)), [] { return quint64(1); });
        int published = 0;
        // Counts every state published, to prove the blocked read's result is never published.
        cubit.listen([&published](const HomeState &) { ++published; });
        cubit.openHomeData(4, 4);
        QCOMPARE(published, 1); // loading
        // forget returns the state to HomeInitial at once while the read is still blocked.
        cubit.forget();
        QVERIFY(std::holds_alternative<HomeInitial>(cubit.state()));
        release.release();
        // Lets the blocked read finish; the extra wait gives a late result time to arrive if it
        // were going to be published.
        QTRY_COMPARE(weighings->userIds().size(), 1);
        QTest::qWait(50);
        // The two publications are the loading state and the HomeInitial from forget; the finished
        // read added none.
        QCOMPARE(published, 2);
        QVERIFY(std::holds_alternative<HomeInitial>(cubit.state()));
        // And the same user's next visit reads again.
        release.release();
        cubit.openHomeData(4, 4);
        QTRY_VERIFY(std::holds_alternative<HomeSuccess>(cubit.state()));
    }
};

QTEST_GUILESS_MAIN(HomeSummaryTest)
#include "tst_home_summary.moc"
