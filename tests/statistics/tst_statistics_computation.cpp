/*
 * Tests the statistics computed from a list of weighings at a given moment, and the
 * StatisticsCubit that loads them. ComputedStatisticsRepository reads records through a fake
 * weighing repository and hands them to computeStatistics, so the cubit's use case sees real
 * figures over test data. Record builds WeighingEntity values with designated initializers, and
 * names flattens a ranking into "name=weight/count" strings. The computation tests call
 * computeStatistics directly with a fixed "now". The cubit's loads finish after loadStatistics
 * returns, so the cubit tests poll with QTRY macros.
 */
#include "features/statistics/domain/statistics_computation.h"
#include "features/statistics/presentation/state/statistics_cubit.h"
#include "support/fake_weighing_repository.h"
#include "support/test_environment.h"

#include <QSemaphore>
#include <QTest>

#include <ctime>

using namespace tarvola;
using tarvola::testing::FakeClock;
using tarvola::testing::FakeWeighingRepository;

namespace {

// The statistics computed in memory from what a weighing repository reads:
// the state holder's tests decide the records through it.
class ComputedStatisticsRepository final : public IStatisticsRepository {
public:
    explicit ComputedStatisticsRepository(std::shared_ptr<IWeighingRepository> weighings)
        : m_weighings(std::move(weighings))
    {
    }
    // Reads every weighing in the given scope and computes the figures at `now`; a read failure is
    // returned as it is, without computing anything.
    Result<StatisticsEntity> getStatistics(std::optional<qint64> userId, const QDateTime &now) override
    {
        const auto records = m_weighings->getAllWeighings(userId);
        // The failure passes through unchanged, which failedReadIsPublishedUnchanged relies on
        // when it compares the published failure for equality.
        if (!records) {
            return failureOf<StatisticsEntity>(records.error());
        }
        return computeStatistics(*records, now);
    }

private:
    std::shared_ptr<IWeighingRepository> m_weighings;
};

// The default clock is a default-constructed FakeClock; tests that check today's figures pass a
// clock set to a known moment instead.
std::shared_ptr<GetStatisticsUseCase> useCaseOver(std::shared_ptr<IWeighingRepository> repository,
                                                  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>())
{
    return std::make_shared<GetStatisticsUseCase>(std::make_shared<ComputedStatisticsRepository>(repository),
                                                  std::move(clock));
}

// QDate plus QTime gives a local-time QDateTime, so a TimeZoneScope alive at the call changes the
// UTC instant it stands for.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// Every field defaults to a completed weighing with nothing else known. The implicit conversion
// lets braced lists of Record initialize a QList<WeighingEntity>.
struct Record {
    WeighingStatus status = WeighingStatus::completed;
    std::optional<QDateTime> completedAt = {};
    std::optional<double> net = {};
    std::optional<QString> product = {};
    std::optional<QString> farmer = {};
    std::optional<double> refraction = {};
    std::optional<qint64> productId = {};
    std::optional<qint64> farmerId = {};

    operator WeighingEntity() const
    {
        WeighingEntity weighing;
        weighing.status = status;
        // completedAt fills weighingDate2. The tests show that this is the date that places a
        // weighing in a period or a daily bar; without it a weighing falls in no period.
        weighing.weighingDate2 = completedAt;
        weighing.netWeight = net;
        weighing.productName = product;
        weighing.farmerName = farmer;
        weighing.refraction = refraction;
        weighing.productId = productId;
        weighing.farmerId = farmerId;
        return weighing;
    }
};

// Keeps the ranking's order. The weight goes through arg(double), so 1000.0 is written "1000" and
// 45.0 is written "45".
QStringList names(const QList<RankedStat> &ranking)
{
    QStringList result;
    for (const RankedStat &group : ranking) {
        result << QStringLiteral("%1=%2/%3").arg(group.name).arg(group.totalWeight).arg(group.count);
    }
    return result;
}

// Sets the process's time zone for the life of the object.
class TimeZoneScope {
public:
    // Keeps the previous TZ value so the destructor can put it back.
    explicit TimeZoneScope(const char *zone) : m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // tzset makes the C library read TZ again, so later local-time conversions use the new
        // zone.
        tzset();
    }
    ~TimeZoneScope()
    {
        // Restoring in the destructor also covers a QSKIP, which returns from the test function
        // and so destroys the scope, so later tests run in the original zone.
        qputenv("TZ", m_previous);
        tzset();
    }

private:
    QByteArray m_previous;
};

} // namespace

// The statistics of a list of weighings at a given moment, and the state
// holder that loads them.
class StatisticsComputationTest : public QObject {
    Q_OBJECT

private slots:
    // With no weighings, every figure is zero, there is no average refraction, and there are still
    // 30 daily entries, each with a count of 0.
    void nothingGivesZeroFiguresAndThirtyEmptyDays()
    {
        const StatisticsEntity stats = computeStatistics({}, at(2024, 3, 15, 10));
        QCOMPARE(stats.totalNetWeight, 0.0);
        QCOMPARE(stats.completedCount + stats.pendingCount + stats.cancelledCount, 0);
        QVERIFY(stats.topProducts.isEmpty());
        QVERIFY(stats.topFarmers.isEmpty());
        QVERIFY(!stats.averageRefraction.has_value());
        QCOMPARE(stats.lastDays.size(), 30);
        // The 30 days include today, so the first entry is 29 days before now's date. Here that is
        // the 15th of the previous month, because that month has 29 days.
        QCOMPARE(stats.lastDays.first().day, QDate(2024, 2, 15));
        QCOMPARE(stats.lastDays.last().day, QDate(2024, 3, 15));
        for (const DailyNetWeight &day : stats.lastDays) {
            QCOMPARE(day.count, 0);
        }
    }

    // One completed weighing of 100 kg at `completedAt`, seen at `now`.
    void periodsStartAtMidnightOfTodayMondayAndTheFirst_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("completedAt");
        QTest::addColumn<bool>("today");
        QTest::addColumn<bool>("week");
        QTest::addColumn<bool>("month");
        // 2024-03-18 is a Monday.
        QTest::newRow("monday: exactly midnight is today")
            << at(2024, 3, 18, 10) << at(2024, 3, 18) << true << true << true;
        // At 10:00 on a Monday, the week begins at that Monday's 00:00, so one second earlier lies
        // outside today and the week but inside the month.
        QTest::newRow("monday: sunday night is last week")
            << at(2024, 3, 18, 10) << at(2024, 3, 17, 23, 59, 59) << false << false << true;
        QTest::newRow("wednesday: yesterday night is this week")
            << at(2024, 3, 20, 10) << at(2024, 3, 19, 23, 59, 59) << false << true << true;
        QTest::newRow("sunday: monday midnight opens the week")
            << at(2024, 3, 17, 20) << at(2024, 3, 11) << false << true << true;
        QTest::newRow("sunday: the sunday before is out")
            << at(2024, 3, 17, 20) << at(2024, 3, 10, 23, 59) << false << false << true;
        // The last day of the previous month is in the same week as the 1st but not in the month.
        QTest::newRow("first of the month: the day before is last month")
            << at(2024, 3, 1, 8) << at(2024, 2, 29, 12) << false << true << false;
        QTest::newRow("first of the month at midnight") << at(2024, 3, 1, 8) << at(2024, 3, 1) << true << true << true;
        // A week that started in the previous month still counts the weighing in the week, but the
        // month begins on the 1st.
        QTest::newRow("week begun last month") << at(2024, 5, 1, 9) << at(2024, 4, 29, 9) << false << true << false;
        QTest::newRow("week begun last year") << at(2025, 1, 1, 9) << at(2024, 12, 30, 9) << false << true << false;
        // A weighing dated after now still counts in all three periods. The periods have only a
        // start, unlike the daily bars in lastThirtyDaysEndToday.
        QTest::newRow("after now counts in every period")
            << at(2024, 3, 20, 10) << at(2024, 4, 2, 9) << true << true << true;
    }
    void periodsStartAtMidnightOfTodayMondayAndTheFirst()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, completedAt);
        QFETCH(bool, today);
        QFETCH(bool, week);
        QFETCH(bool, month);
        // The single 100 kg weighing is always in the total, whatever its date, so only the three
        // period figures depend on the row.
        const StatisticsEntity stats = computeStatistics({Record{.completedAt = completedAt, .net = 100.0}}, now);
        QCOMPARE(stats.todayCount, int(today));
        QCOMPARE(stats.todayNetWeight, today ? 100.0 : 0.0);
        QCOMPARE(stats.weekCount, int(week));
        QCOMPARE(stats.weekNetWeight, week ? 100.0 : 0.0);
        QCOMPARE(stats.monthCount, int(month));
        QCOMPARE(stats.monthNetWeight, month ? 100.0 : 0.0);
        QCOMPARE(stats.totalNetWeight, 100.0);
    }

    // Where the clocks move forward during the week, the week still begins
    // on Monday at 00:00 (counting back 24-hour days would begin it on
    // Sunday at 23:00). Cairo moved to summer time on Friday 26 April 2024.
    void weekBeginsOnMondayAcrossAClockChange()
    {
        // Must be created before the at() calls below, so that they are read as Cairo local time.
        TimeZoneScope cairo("Africa/Cairo");
        const QDateTime sundayNight = at(2024, 4, 21, 23, 30);
        const QDateTime mondayMorning = at(2024, 4, 22, 0, 30);
        // If Monday 00:30 and the following Saturday share a UTC offset, this machine's zone data
        // has no clock change that week and the test could not tell the two ways of finding Monday
        // apart.
        if (mondayMorning.offsetFromUtc() == at(2024, 4, 27, 10).offsetFromUtc()) {
            QSKIP("The time zone data of this machine has no 2024 summer time for Cairo");
        }
        // From Saturday 10:00, counting back whole 24-hour days would also take in Sunday 23:30
        // (10 kg). Starting the week at Monday's local midnight keeps only the 20 kg weighing.
        const StatisticsEntity stats = computeStatistics(
            {Record{.completedAt = sundayNight, .net = 10.0}, Record{.completedAt = mondayMorning, .net = 20.0}},
            at(2024, 4, 27, 10));
        QCOMPARE(stats.weekCount, 1);
        QCOMPARE(stats.weekNetWeight, 20.0);
    }

    void onlyCompletedWeighingsMakeTheFigures()
    {
        const QDateTime now = at(2024, 3, 15, 10);
        const QList<WeighingEntity> weighings{
            Record{.completedAt = at(2024, 3, 15, 9),
                   .net = 1000.0,
                   .product = "Cacao",
                   .farmer = "Awa",
                   .refraction = 5.0},
            // No net weight: counted, adds nothing; refraction 0 is left out
            // of the average.
            Record{.completedAt = at(2024, 3, 15, 8), .product = "Cacao", .refraction = 0.0},
            // No second date: in no period, but in the totals, rankings and
            // average.
            Record{.net = 500.0, .farmer = "Awa", .refraction = 10.0},
            Record{.completedAt = at(2024, 3, 1, 8), .net = 200.0, .product = "", .farmer = ""},
            Record{.completedAt = at(2024, 3, 1, 8), .net = 100.0, .product = "Non spécifié"},
            Record{.status = WeighingStatus::inProgress,
                   .completedAt = now,
                   .net = 9999.0,
                   .product = "Café",
                   .farmer = "Koffi",
                   .refraction = 50.0},
            Record{.status = WeighingStatus::cancelled,
                   .completedAt = now,
                   .net = 7777.0,
                   .product = "Café",
                   .farmer = "Koffi",
                   .refraction = 50.0},
            Record{.status = WeighingStatus::inProgress},
        };
        const StatisticsEntity stats = computeStatistics(weighings, now);
        // Completed: the 1000 kg weighing, the one with no weight, the one with no date and the
        // two on the 1st. Pending: the two in progress. Cancelled: one.
        QCOMPARE(stats.completedCount, 5);
        QCOMPARE(stats.pendingCount, 2);
        QCOMPARE(stats.cancelledCount, 1);
        // 1000 + 500 + 200 + 100. The 9999 and 7777 kg weighings are not completed, so they add
        // nothing.
        QCOMPARE(stats.totalNetWeight, 1800.0);
        // Both weighings made before 10:00 on the same day count in today, even the one without a
        // weight; only the 1000 kg adds weight.
        QCOMPARE(stats.todayCount, 2);
        QCOMPARE(stats.todayNetWeight, 1000.0);
        // The two weighings of today plus the two on the 1st make 1000 + 200 + 100 = 1300. The
        // undated 500 kg weighing is in no period.
        QCOMPARE(stats.monthCount, 4);
        QCOMPARE(stats.monthNetWeight, 1300.0);
        // Only positive refractions of completed weighings are averaged: (5 + 10) / 2 = 7.5. The 0
        // and both 50s are left out.
        QCOMPARE(stats.averageRefraction, std::optional<double>(7.5));
        // A missing name, an empty name and the literal "Non spécifié" make one group: 500 + 200 +
        // 100 = 800 over 3 weighings. Cacao has 1000 over 2, because the weighing without a weight
        // still counts.
        QCOMPARE(names(stats.topProducts),
                 QStringList({QStringLiteral("Cacao=1000/2"), QStringLiteral("Non spécifié=800/3")}));
        // The same merge for farmers gives 200 (empty) + 100 + 0 (missing) = 300 over 3, and 1000
        // + 500 = 1500 for the named farmer.
        QCOMPARE(names(stats.topFarmers),
                 QStringList({QStringLiteral("Awa=1500/2"), QStringLiteral("Non spécifié=300/3")}));
    }

    // A refraction of 0, a missing refraction, and a positive one on a weighing still in progress
    // all leave the average empty.
    void averageRefractionIsNoneWithoutAPositiveRefraction()
    {
        const StatisticsEntity stats =
            computeStatistics({Record{.net = 10.0, .refraction = 0.0}, Record{.net = 10.0},
                               Record{.status = WeighingStatus::inProgress, .refraction = 5.0}},
                              at(2024, 3, 15, 10));
        QVERIFY(!stats.averageRefraction.has_value());
    }

    void rankingsKeepTheFiveHeaviest()
    {
        QList<WeighingEntity> weighings;
        // Six products, the lightest in the middle of the list; "B" is made
        // of two weighings that together outweigh "A".
        for (const auto &[name, net] : QList<std::pair<QString, double>>{
                 {"A", 45}, {"C", 40}, {"F", 10}, {"B", 30}, {"D", 30}, {"E", 20}, {"B", 20}}) {
            // Product and farmer share each name, so both rankings must come out the same.
            weighings << Record{.net = net, .product = name, .farmer = name};
        }
        const StatisticsEntity stats = computeStatistics(weighings, at(2024, 3, 15, 10));
        // B is summed to 50 over 2 weighings and leads; F at 10 kg is the sixth and is dropped.
        // The rest follow by weight, heaviest first.
        const QStringList expected{"B=50/2", "A=45/1", "C=40/1", "D=30/1", "E=20/1"};
        QCOMPARE(names(stats.topProducts), expected);
        QCOMPARE(names(stats.topFarmers), expected);
    }

    // Groups are made by name: products that share a name, with or without
    // an id, are one group; an id whose product is gone has no name.
    void groupsAreMadeByNameWhateverTheId()
    {
        // The Cacao weighings have product ids 1, 2, 1 and none, and still form one group: 10 + 20
        // + 5 + 10 = 45 over 4. The id-3 weighing has no name, so it joins the unnamed one: 7 + 1
        // = 8 over 2.
        const QList<WeighingEntity> weighings{
            Record{.net = 10.0, .product = "Cacao", .farmer = "Awa", .productId = 1, .farmerId = 1},
            Record{.net = 20.0, .product = "Cacao", .farmer = "Awa", .productId = 2, .farmerId = 2},
            Record{.net = 5.0, .product = "Cacao", .farmer = "Awa"},
            Record{.net = 10.0, .product = "Cacao", .farmer = "Awa", .productId = 1, .farmerId = 1},
            Record{.net = 7.0, .productId = 3, .farmerId = 3},
            Record{.net = 1.0},
        };
        const StatisticsEntity stats = computeStatistics(weighings, at(2024, 3, 15, 10));
        const QStringList expected{"Cacao=45/4", "Non spécifié=8/2"};
        QCOMPARE(names(stats.topProducts), expected);
        QStringList farmers = expected;
        // The farmer records follow the same pattern, so only the first group's name differs.
        farmers.first().replace("Cacao", "Awa");
        QCOMPARE(names(stats.topFarmers), farmers);
    }

    void lastThirtyDaysEndToday()
    {
        const QDateTime now = at(2024, 3, 15, 10);
        const StatisticsEntity stats = computeStatistics(
            {
                Record{.completedAt = at(2024, 3, 15, 9), .net = 100.0},
                Record{.completedAt = at(2024, 3, 15, 0), .net = 25.0},
                Record{.completedAt = at(2024, 2, 15, 0), .net = 50.0},          // 29 days ago: the first bar
                Record{.completedAt = at(2024, 2, 14, 23, 59, 59), .net = 70.0}, // 30 days ago: out
                Record{.completedAt = at(2024, 3, 16, 8), .net = 30.0},          // tomorrow: out
                Record{.net = 40.0},                                             // no date: out
                Record{.completedAt = at(2024, 3, 10, 8)},                       // no weight: counted
                Record{.status = WeighingStatus::cancelled, .completedAt = at(2024, 3, 15, 9), .net = 5.0},
            },
            now);
        QCOMPARE(stats.lastDays.size(), 30);
        // Entry 0 is the first day, 29 days back, with the weighing made at its midnight.
        QCOMPARE(stats.lastDays.at(0), (DailyNetWeight{QDate(2024, 2, 15), 50.0, 1}));
        // Five days before today is index 29 - 5 = 24. A weighing without a weight counts there
        // with 0 kg.
        QCOMPARE(stats.lastDays.at(24), (DailyNetWeight{QDate(2024, 3, 10), 0.0, 1}));
        // Today holds 100 + 25 = 125 kg over 2. The weighing made exactly at today's midnight
        // belongs to today.
        QCOMPARE(stats.lastDays.at(29), (DailyNetWeight{QDate(2024, 3, 15), 125.0, 2}));
        double charted = 0.0;
        int counted = 0;
        for (const DailyNetWeight &day : stats.lastDays) {
            charted += day.netWeight;
            counted += day.count;
        }
        // 50 + 0 + 125. The weighing before the first bar, the one dated tomorrow, the undated one
        // and the cancelled one are all left out of the bars.
        QCOMPARE(charted, 175.0);
        QCOMPARE(counted, 4);
    }

    // The state holder over a repository whose reads the test decides.
    void loadReadsTheScopeAndPublishesTheStatistics_data()
    {
        // No id stands for the administrator's scope of every user's weighings; an id limits the
        // read to that operator's weighings.
        QTest::addColumn<std::optional<qint64>>("userId");
        QTest::newRow("administrator: everybody's weighings") << std::optional<qint64>();
        QTest::newRow("operator: their own") << std::optional<qint64>(7);
    }
    void loadReadsTheScopeAndPublishesTheStatistics()
    {
        QFETCH(std::optional<qint64>, userId);
        // The fake returns the same single 80 kg weighing whatever the scope, and records each
        // scope it is asked for, which userIds() reports.
        auto repository = std::make_shared<FakeWeighingRepository>([](std::optional<qint64>) {
            return QList<WeighingEntity>{Record{.completedAt = at(2024, 3, 15, 9), .net = 80.0}};
        });
        // The clock reads one hour after the weighing on the same day, so its 80 kg lands in
        // today's figures.
        StatisticsCubit cubit(useCaseOver(repository, std::make_shared<FakeClock>(at(2024, 3, 15, 10))));
        QList<int> published;
        // Records each published state by variant index. By the assertions around it, 1 is loading
        // and 2 is success.
        cubit.listen([&](const StatisticsState &state) { published << int(state.index()); });
        cubit.loadStatistics(userId);
        // Right after the call the state is already loading, while the read has not finished yet.
        QVERIFY(std::holds_alternative<StatisticsLoading>(cubit.state()));
        QTRY_VERIFY(std::holds_alternative<StatisticsSuccess>(cubit.state()));
        QCOMPARE(std::get<StatisticsSuccess>(cubit.state()).statistics.todayNetWeight, 80.0);
        // The scope reaches the repository unchanged, and exactly once per load.
        QCOMPARE(repository->userIds(), QList<std::optional<qint64>>{userId});
        // A reload of the same figures is published again (identity states).
        cubit.refresh(userId);
        QTRY_COMPARE(published.size(), 4);
        // The listener is not called with the state current when it subscribes. Two loads give
        // loading then success twice, so a success equal to the previous one is published again.
        QCOMPARE(published, QList<int>({1, 2, 1, 2}));
        QCOMPARE(repository->userIds(), QList<std::optional<qint64>>({userId, userId}));
    }

    void failedReadIsPublishedUnchanged()
    {
        const Failure failure = LocalStorageFailure(QStringLiteral("disk I/O error"), 500);
        auto repository = std::make_shared<FakeWeighingRepository>(
            [failure](std::optional<qint64>) { return failureOf<QList<WeighingEntity>>(failure); });
        StatisticsCubit cubit(useCaseOver(repository));
        cubit.loadStatistics(std::nullopt);
        QTRY_VERIFY(std::holds_alternative<StatisticsFailure>(cubit.state()));
        QCOMPARE(std::get<StatisticsFailure>(cubit.state()).failure, failure);
    }

    // A slow first load that ends after a quicker second one must not
    // bring back its older figures.
    void onlyTheLatestLoadPublishes()
    {
        // Starts with no permits, so the first read blocks in acquire until the test releases it.
        QSemaphore releaseFirst;
        // Atomic because the reads run outside the test thread while the test polls the count.
        std::atomic<int> calls = 0;
        auto repository = std::make_shared<FakeWeighingRepository>([&](std::optional<qint64>) {
            // fetch_add returns the value before the increment, so only the first call sees 0.
            const bool first = calls.fetch_add(1) == 0;
            if (first) {
                releaseFirst.acquire();
            }
            // 1 kg from the first load and 2 kg from any later one, so the published figures show
            // which load they came from.
            return QList<WeighingEntity>{Record{.net = first ? 1.0 : 2.0}};
        });
        StatisticsCubit cubit(useCaseOver(repository));
        QList<StatisticsState> published;
        cubit.listen([&](const StatisticsState &state) { published << state; });
        cubit.loadStatistics(std::nullopt);
        // Waits until the first read has started and blocked, so the second load is issued while
        // the first is still pending.
        QTRY_COMPARE(calls.load(), 1);
        cubit.loadStatistics(std::nullopt);
        // The second load finishes while the first is still held.
        QTRY_VERIFY(std::holds_alternative<StatisticsSuccess>(cubit.state()));
        // Lets the first read return its 1 kg, which must not be published.
        releaseFirst.release();
        // Gives the stale result time to arrive before the published states are counted.
        QTest::qWait(200);
        // Three states: those of the two loads up to the second's success. The first load's late
        // result adds none.
        QCOMPARE(published.size(), 3);
        QCOMPARE(std::get<StatisticsSuccess>(published.last()).statistics.totalNetWeight, 2.0);
    }
};

// A core application without a GUI is enough, and it runs the event loop that QTRY polling and the
// cubit's deliveries need.
QTEST_GUILESS_MAIN(StatisticsComputationTest)
#include "tst_statistics_computation.moc"
