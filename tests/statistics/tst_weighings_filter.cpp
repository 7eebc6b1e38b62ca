/*
 * Tests the pure filter over weighing records and the list holder built on it. filterWeighings
 * gets the six sample records with one filter per data row. The resulting codes, joined with
 * spaces, show both which records pass and their order. PreparedWeighings is checked for the name
 * lists it offers. The WeighingsListCubit cases use a scripted repository: they load, apply,
 * repeat and clear filters, reload, fail, and let an older load finish after a newer one. Each
 * case checks every published state and counts how often the repository was read.
 */
#include "features/statistics/domain/entities/weighings_filter.h"
#include "features/statistics/presentation/state/weighings_list_cubit.h"
#include "weighings_fixtures.h"

#include <QTest>

using namespace tarvola;
using namespace statistics_testing;

Q_DECLARE_METATYPE(tarvola::WeighingsFilter)

namespace {

// One record per rule of the filter: A is completed on the 15th at
// 23:59:59.000 after a first weighing on the 10th; B is completed at 00:00
// on the 16th; C is pending since noon on the 15th; D has no date and no
// names; E is cancelled; F is completed half a second after A.
QList<WeighingEntity> sample()
{
    // The default order, newest first, follows each record's placing date: B (16th, 00:00), F
    // (15th, 23:59:59.500), A (15th, 23:59:59), C (15th, noon, by its first date as it is
    // pending), E (14th, 09:00), then D, which has no date.
    return {
        weighing({"A", WeighingStatus::completed, at(2024, 3, 10, 8), at(2024, 3, 15, 23, 59, 59), "Awa", "Cacao", 1500,
                  1000}),
        weighing({"B", WeighingStatus::completed, at(2024, 3, 15, 22), at(2024, 3, 16), "AWA", "Café", 900, 500}),
        weighing({"C", WeighingStatus::inProgress, at(2024, 3, 15, 12), {}, "Kofi", "cacao", 800, {}}),
        weighing({"D", WeighingStatus::inProgress, {}, {}, {}, {}, {}, {}}),
        weighing({"E", WeighingStatus::cancelled, at(2024, 3, 14, 9), {}, "awa", "Cacao", 700, {}}),
        weighing({"F", WeighingStatus::completed, at(2024, 3, 15, 20), at(2024, 3, 15, 23, 59, 59, 500), "Kofi", "",
                  600, 100}),
    };
}

// Builds a filter with only its period set; either bound may be left empty.
WeighingsFilter period(std::optional<QDate> from, std::optional<QDate> to)
{
    WeighingsFilter filter;
    filter.startDate = from;
    filter.endDate = to;
    return filter;
}

} // namespace

// The list's filtering and its holder: the pure rules first, then the holder
// that keeps the loaded records and publishes them through the filter.
class WeighingsFilterTest : public QObject {
    Q_OBJECT

private slots:
    void filterSelectsAndOrders_data()
    {
        // Each row pairs a filter with the expected codes in output order, separated by spaces; an
        // empty string means nothing passes.
        QTest::addColumn<WeighingsFilter>("filter");
        QTest::addColumn<QString>("expected");
        const QDate day15(2024, 3, 15);

        QTest::newRow("nothing set: newest first, undated last") << WeighingsFilter{} << "B F A C E D";
        // For the 15th: A at 23:59:59.000 passes, while F half a second later and B at midnight on
        // the 16th do not. C passes by its first date.
        QTest::newRow("same day: 23:59:59.000 in, later in that second out, next 00:00 out")
            << period(day15, day15) << "A C";
        // A's first weighing is on the 10th, but completed records are placed by their second
        // date, the 15th, so the 10th selects nothing.
        QTest::newRow("completed placed by second date, not first")
            << period(QDate(2024, 3, 10), QDate(2024, 3, 10)) << "";
        // B, completed at exactly 00:00 on the 16th, is kept by a start bound of the 16th.
        QTest::newRow("from a day keeps that day's 00:00") << period(QDate(2024, 3, 16), {}) << "B";
        // Only E, placed at 09:00 on the 14th, lies on or before the 14th; the others are later,
        // and D has no date.
        QTest::newRow("up to a day") << period({}, QDate(2024, 3, 14)) << "E";
        // D has no date, so any bound drops it, even one that every dated record passes.
        QTest::newRow("any date removes undated records") << period(QDate(2020, 1, 1), {}) << "B F A C E";
        QTest::newRow("start after end selects nothing") << period(QDate(2024, 3, 16), day15) << "";

        WeighingsFilter farmer;
        farmer.farmerName = QStringLiteral("awa");
        // awa matches AWA, Awa and awa, and the order stays newest first: B, A, E.
        QTest::newRow("farmer in any letter case") << farmer << "B A E";
        WeighingsFilter product;
        product.productName = QStringLiteral("CACAO");
        // CACAO matches A and E (Cacao) and C (cacao); F's empty product and D's missing one do
        // not match.
        QTest::newRow("product in any letter case") << product << "A C E";
        WeighingsFilter empty;
        empty.farmerName = QString();
        empty.productName = QString();
        // Empty strings in the name fields filter nothing, just as hasAnyField ignores them below.
        QTest::newRow("empty names select everything") << empty << "B F A C E D";
        WeighingsFilter pending;
        pending.status = WeighingStatus::inProgress;
        QTest::newRow("pending") << pending << "C D";
        WeighingsFilter cancelled;
        cancelled.status = WeighingStatus::cancelled;
        QTest::newRow("cancelled") << cancelled << "E";

        WeighingsFilter all = period(day15, day15);
        all.farmerName = QStringLiteral("AwA");
        all.status = WeighingStatus::completed;
        // Only A is completed, belongs to Awa in some letter case, and is placed on the 15th; B is
        // completed too but is placed on the 16th.
        QTest::newRow("fields combine with and") << all << "A";
    }

    void filterSelectsAndOrders()
    {
        QFETCH(WeighingsFilter, filter);
        QFETCH(QString, expected);
        // codes turns the filtered records into their codes, which are joined with one space to
        // compare with the expected column.
        QCOMPARE(codes(filterWeighings(sample(), filter)).join(' '), expected);
    }

    void pendingRecordMovesToItsSecondDateOnceCompleted()
    {
        // A pending record is placed by its first date, the 14th. Completing it with a second date
        // on the 15th moves it out of the 14th and into the 15th.
        auto record = weighing({"P", WeighingStatus::inProgress, at(2024, 3, 14, 10), {}, "Awa", "Cacao", 900, {}});
        const auto day14 = period(QDate(2024, 3, 14), QDate(2024, 3, 14));
        const auto day15 = period(QDate(2024, 3, 15), QDate(2024, 3, 15));
        QCOMPARE(codes(filterWeighings({record}, day14)), QStringList{"P"});
        record.status = WeighingStatus::completed;
        record.weighingDate2 = at(2024, 3, 15, 7);
        QCOMPARE(codes(filterWeighings({record}, day14)), QStringList{});
        QCOMPARE(codes(filterWeighings({record}, day15)), QStringList{"P"});
    }

    void namesOfferedAreDistinctNonEmptyInCharacterOrder()
    {
        const PreparedWeighings prepared(sample());
        // Each name appears once and empty names are left out. Names are ordered by character
        // code, so uppercase sorts before lowercase. Kofi appears on C and F but is listed once,
        // and F's empty product is dropped.
        QCOMPARE(prepared.farmerNames(), (QStringList{"AWA", "Awa", "Kofi", "awa"}));
        QCOMPARE(prepared.productNames(), (QStringList{"Cacao", "Café", "cacao"}));
        // Preparing keeps all six records, with or without names.
        QCOMPARE(prepared.records().size(), 6);
    }

    void hasAnyFieldIgnoresEmptyNames()
    {
        WeighingsFilter filter;
        // A default filter has no field set; an empty farmer name still counts as none, while any
        // status counts.
        QVERIFY(!filter.hasAnyField());
        filter.farmerName = QString();
        QVERIFY(!filter.hasAnyField());
        filter.status = WeighingStatus::completed;
        QVERIFY(filter.hasAnyField());
    }

    // The holder.

    void loadPublishesAllThroughTheKeptFilterAndFilteringNeverReadsAgain()
    {
        ScriptedRepository repository;
        repository->setRecords(sample());
        WeighingsListCubit cubit(repository.list);
        QList<int> kinds;
        QObject screen;
        // Records the variant index of every state the cubit publishes to this listener, which is
        // registered against the screen object.
        cubit.listen(&screen, [&kinds](const WeighingsListState &state) { kinds << int(state.index()); });

        cubit.loadWeighings(7);
        QTRY_VERIFY(std::holds_alternative<WeighingsListSuccess>(cubit.state()));
        // The user id given to loadWeighings reaches the repository unchanged.
        QCOMPARE(repository.userIds(), (QList<std::optional<qint64>>{7}));
        auto success = std::get<WeighingsListSuccess>(cubit.state());
        QCOMPARE(codes(success.rows->rows()).join(' '), QStringLiteral("B F A C E D"));
        QCOMPARE(success.scopeTotal, 6);

        WeighingsFilter farmer;
        farmer.farmerName = QStringLiteral("kofi");
        cubit.applyFilter(farmer);
        // The load published two states, the one at index 1 and then the success, so the first
        // applyFilter brings the count to three.
        QTRY_COMPARE(kinds.size(), 3);
        cubit.applyFilter(farmer); // compared by identity: published again
        QTRY_COMPARE(kinds.size(), 4);
        success = std::get<WeighingsListSuccess>(cubit.state());
        // kofi matches F and C: F first, completed late on the 15th, then C, pending since noon.
        QCOMPARE(codes(success.rows->rows()).join(' '), QStringLiteral("F C"));
        QCOMPARE(success.filter, farmer);
        // scopeTotal still counts the six loaded records, not the two shown.
        QCOMPARE(success.scopeTotal, 6);
        QCOMPARE(kinds, (QList<int>{1, 2, 2, 2}));
        // Filtering works on the records already held: the repository was read only once.
        QCOMPARE(repository.userIds().size(), 1);

        // A reload keeps the filter and applies it to the new records.
        repository->setRecords({weighing({"K", WeighingStatus::completed, at(2024, 4, 1), {}, "KOFI", {}, 10, 5}),
                                weighing({"L", WeighingStatus::completed, at(2024, 4, 2), {}, "Awa", {}, 10, 5})});
        // refresh reads again for user 7 and publishes two more states; the kept kofi filter
        // selects K, whose farmer is KOFI.
        cubit.refresh(7);
        QTRY_COMPARE(kinds.size(), 6);
        success = std::get<WeighingsListSuccess>(cubit.state());
        QCOMPARE(codes(success.rows->rows()), QStringList{"K"});
        QCOMPARE(success.filter, farmer);

        cubit.clearFilters();
        QTRY_COMPARE(kinds.size(), 7);
        success = std::get<WeighingsListSuccess>(cubit.state());
        // Once the filter is cleared both records show, L (2nd of April) before K (1st of April).
        QCOMPARE(codes(success.rows->rows()), (QStringList{"L", "K"}));
        QVERIFY(!success.filter.hasAnyField());
    }

    void failedLoadPublishesTheFailureAndKeepsTheUserForRetry()
    {
        ScriptedRepository repository;
        repository->setFailure(LocalStorageFailure(QStringLiteral("disk I/O error")));
        WeighingsListCubit cubit(repository.list);
        cubit.loadWeighings(3);
        // The failure carries the repository's message unchanged.
        QTRY_VERIFY(std::holds_alternative<WeighingsListFailure>(cubit.state()));
        QCOMPARE(std::get<WeighingsListFailure>(cubit.state()).failure.message, QStringLiteral("disk I/O error"));
        // The failed load's user id stays in the cubit, so a retry can reload for the same user.
        QCOMPARE(cubit.userId(), std::optional<qint64>(3));
    }

    void olderLoadFinishingLastIsNotPublished()
    {
        ScriptedRepository repository;
        repository->setRecords({weighing({"OLD", WeighingStatus::completed, at(2024, 1, 1), {}, {}, {}, 1, 1})});
        // The next load is held inside the repository until release, so the first loadWeighings
        // stays pending while the second one runs and succeeds.
        repository->holdNextLoads(1);
        WeighingsListCubit cubit(repository.list);
        cubit.loadWeighings(std::nullopt); // held
        QTRY_COMPARE(repository.userIds().size(), 1);
        repository->setRecords({weighing({"NEW", WeighingStatus::completed, at(2024, 1, 2), {}, {}, {}, 1, 1})});
        cubit.loadWeighings(std::nullopt);
        QTRY_VERIFY(std::holds_alternative<WeighingsListSuccess>(cubit.state()));
        // The first load now ends with a failure: published, it would show.
        repository->setFailure(LocalStorageFailure(QStringLiteral("late")));
        repository->release();
        // Both loads have now finished in the repository, the held one last and with the failure.
        QTRY_COMPARE(repository->finishedLoads(), 2);
        // Leaves time for any queued publication from the stale load to arrive before checking
        // that the state is still the newer success.
        QTest::qWait(50);
        QVERIFY(std::holds_alternative<WeighingsListSuccess>(cubit.state()));
        QCOMPARE(codes(std::get<WeighingsListSuccess>(cubit.state()).rows->rows()), QStringList{"NEW"});
    }
};

QTEST_GUILESS_MAIN(WeighingsFilterTest)
#include "tst_weighings_filter.moc"
