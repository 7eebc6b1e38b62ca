// The figures and lists computed by SQL against the in-memory computations
// they replace, on randomly generated bases of a real database file: names
// missing, empty, repeated under two ids, differing only in letter case or
// pointing at a deleted row; dates missing, at midnight, in the last second
// of a day, after "now", around the clock changes (the test runs in a zone
// with summer time); refractions of every sign; equal dates and equal
// totals; unknown status texts; every user's scope and the whole one; then
// completions, voids, edits, deletions and catalogue changes made to the
// base after it was written, after which the running totals must equal a
// fresh count. Then the plans of the hot queries, which must read the
// reporting indexes or the running totals.
#include "core/database/schema.h"
#include "core/database/tables/weighing_totals.h"
#include "core/database/weighing_reports.h"
#include "features/home/data/datasources/home_local_data_source.h"
#include "features/home/domain/home_summary.h"
#include "features/statistics/data/datasources/statistics_local_data_source.h"
#include "features/statistics/data/datasources/weighings_list_local_data_source.h"
#include "features/statistics/data/services/weighings_export_values.h"
#include "features/statistics/domain/statistics_computation.h"
#include "features/weighings/data/datasources/weighing_local_data_source.h"
#include "support/random_weighings.h"
#include "support/test_environment.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <array>

using namespace tarvola;
using tarvola::testing::interestingNows;
using tarvola::testing::RandomBase;
using tarvola::testing::randomListFilter;
using tarvola::testing::TestDatabase;

namespace {

// Each row of `sql` as one line of text.
QStringList linesOf(SQLite::Database &raw, const std::string &sql)
{
    QStringList lines;
    SQLite::Statement statement(raw, sql);
    while (statement.executeStep()) {
        QStringList fields;
        for (int i = 0; i < statement.getColumnCount(); ++i) {
            fields << QString::fromStdString(statement.getColumn(i).getString());
        }
        lines << fields.join(QLatin1Char('|'));
    }
    return lines;
}

// The running totals as stored, and as a fresh count of the weighings
// gives them, one line per group.
std::pair<QStringList, QStringList> storedAndCountedTotals(SQLite::Database &raw)
{
    const std::string noId = db::kNoIdKey;
    auto key = [&](const std::string &column) {
        return "CASE WHEN " + column + " = " + noId + " THEN NULL ELSE " + column + " END";
    };
    const std::string statusClass = "CASE status WHEN 'completed' THEN 1 WHEN 'cancelled' THEN 2 ELSE 0 END";
    QStringList stored = linesOf(raw, "SELECT status_class, " + key("user_key") +
                                          ", weighings, net_weight, refractions, refraction_sum FROM weighing_totals "
                                          "ORDER BY 1, 2");
    QStringList counted = linesOf(raw, "SELECT " + statusClass +
                                           ", user_id, COUNT(*), TOTAL(net_weight), COUNT(CASE WHEN refraction > 0 "
                                           "THEN 1 END), TOTAL(CASE WHEN refraction > 0 THEN refraction END) FROM "
                                           "weighings GROUP BY 1, 2 ORDER BY 1, 2");
    for (const auto &[table, keyColumn, column] :
         {std::array<std::string, 3>{"weighing_product_totals", "product_key", "product_id"},
          std::array<std::string, 3>{"weighing_farmer_totals", "farmer_key", "farmer_id"}}) {
        stored << linesOf(raw, "SELECT '" + table + "', status_class, " + key(keyColumn) + ", " + key("user_key") +
                                   ", weighings, net_weight, first_id FROM " + table + " ORDER BY 2, 3, 4");
        counted << linesOf(raw, "SELECT '" + table + "', " + statusClass + ", " + column +
                                    ", user_id, COUNT(*), TOTAL(net_weight), MIN(CASE WHEN status = 'completed' THEN "
                                    "id END) FROM weighings GROUP BY 2, 3, 4 ORDER BY 2, 3, 4");
    }
    stored << linesOf(raw, "SELECT 'day', status_class, day, " + key("user_key") +
                               ", weighings, net_weight FROM weighing_day_totals ORDER BY 2, 3, 4");
    const std::string reference = "COALESCE(weighing_date2, weighing_date1)";
    counted << linesOf(raw, "SELECT 'day', " + statusClass + ", CAST(strftime('%s', date(" + reference +
                                ", 'unixepoch')) AS INTEGER) / 86400, user_id, COUNT(*), TOTAL(net_weight) FROM "
                                "weighings WHERE " +
                                reference + " IS NOT NULL GROUP BY 2, 3, 4 ORDER BY 2, 3, 4");
    return {stored, counted};
}

QString describe(const StatisticsEntity &stats)
{
    QStringList parts;
    parts << QStringLiteral("today %1/%2 week %3/%4 month %5/%6 total %7/%8 pending %9 cancelled %10")
                 .arg(stats.todayCount)
                 .arg(stats.todayNetWeight)
                 .arg(stats.weekCount)
                 .arg(stats.weekNetWeight)
                 .arg(stats.monthCount)
                 .arg(stats.monthNetWeight)
                 .arg(stats.completedCount)
                 .arg(stats.totalNetWeight)
                 .arg(stats.pendingCount)
                 .arg(stats.cancelledCount);
    for (const auto &list : {stats.topProducts, stats.topFarmers}) {
        QStringList entries;
        for (const RankedStat &stat : list) {
            entries << QStringLiteral("%1=%2/%3").arg(stat.name).arg(stat.totalWeight).arg(stat.count);
        }
        parts << entries.join(QLatin1Char(','));
    }
    parts << QStringLiteral("refraction %1").arg(stats.averageRefraction ? *stats.averageRefraction : -1.0);
    return parts.join(QStringLiteral(" | "));
}

} // namespace

class ReportingQueriesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_case = 0;

    std::unique_ptr<TestDatabase> freshDatabase()
    {
        const QString path = m_dir.path() + QStringLiteral("/base%1").arg(++m_case);
        QDir().mkpath(path);
        return std::make_unique<TestDatabase>(path);
    }

private slots:
    void sqlFiguresEqualTheComputationOnRandomBases()
    {
        const QList<QDateTime> nows = interestingNows();
        for (quint32 seed = 1; seed <= 60; ++seed) {
            const QDateTime now = nows.at(int(seed % nows.size()));
            auto test = freshDatabase();
            RandomBase base(*test->database, seed, now);
            const auto [stored, counted] = test->database->runInDatabaseThread(storedAndCountedTotals);
            QCOMPARE(stored, counted);
            WeighingLocalDataSource weighings(test->database);
            StatisticsLocalDataSource statistics(test->database);
            HomeLocalDataSource home(test->database);
            for (const std::optional<qint64> &scope :
                 {std::optional<qint64>(), std::optional<qint64>(1), std::optional<qint64>(2), std::optional<qint64>(3),
                  std::optional<qint64>(42)}) {
                const QList<WeighingEntity> records = weighings.getAllWeighings(scope);
                const QString where = QStringLiteral("seed %1, now %2, user %3")
                                          .arg(seed)
                                          .arg(now.toString(Qt::ISODate))
                                          .arg(scope ? QString::number(*scope) : QStringLiteral("all"));

                const StatisticsEntity expected = computeStatistics(records, now);
                const StatisticsEntity actual = statistics.getStatistics(scope, now);
                QVERIFY2(actual == expected, qPrintable(where + QStringLiteral("\n sql: ") + describe(actual) +
                                                        QStringLiteral("\n ref: ") + describe(expected)));

                const HomeSummary expectedHome = summarizeHome(records, now);
                const HomeSummary actualHome = home.getSummary(scope, now);
                QVERIFY2(actualHome == expectedHome, qPrintable(where));
            }
        }
    }

    // The list read page by page (pages of 7 rows, so that pages end inside
    // runs of equal dates and at the passage to the undated rows) against
    // the in-memory filter, with random filters: dates around the data,
    // either bound alone, a start after the end, names in another letter
    // case or absent from the base, each status.
    void sqlListEqualsTheInMemoryFilterOnRandomBases()
    {
        const QList<QDateTime> nows = interestingNows();
        for (quint32 seed = 1; seed <= 40; ++seed) {
            const QDateTime now = nows.at(int(seed % nows.size()));
            auto test = freshDatabase();
            RandomBase base(*test->database, seed + 1000, now);
            WeighingLocalDataSource weighings(test->database);
            WeighingsListLocalDataSource list(test->database);
            QRandomGenerator random(seed);
            QRandomGenerator jumps(seed + 500);
            for (const std::optional<qint64> &scope : {std::optional<qint64>(), std::optional<qint64>(2)}) {
                const QList<WeighingEntity> records = weighings.getAllWeighings(scope);
                const PreparedWeighings prepared(records);
                const WeighingsListNames offered = list.getNames(scope);
                QCOMPARE(offered.farmers, prepared.farmerNames());
                QCOMPARE(offered.products, prepared.productNames());
                QCOMPARE(list.countAll(scope), qint64(records.size()));
                for (int round = 0; round < 12; ++round) {
                    const WeighingsFilter filter = randomListFilter(random, now.date());
                    const QList<WeighingEntity> expected = filterWeighings(records, filter);
                    const WeighingsListOpening opening = list.open(filter, scope, 7);
                    QList<WeighingEntity> walked = opening.firstPage.rows;
                    std::optional<WeighingsListCursor> next = opening.firstPage.next;
                    while (next) {
                        const WeighingsPage page = list.getPage(filter, scope, *next, 7);
                        walked.append(page.rows);
                        next = page.next;
                    }
                    const QString where = QStringLiteral("seed %1 round %2").arg(seed).arg(round);
                    QVERIFY2(walked == expected, qPrintable(where));
                    // Jumps into the list land on the same rows, counted from
                    // either end (past the end: nothing).
                    for (int jump = 0; jump < 4; ++jump) {
                        const qint64 offset =
                            jump == 0 ? qint64(expected.size()) - 1 : jumps.bounded(qint64(expected.size()) + 3);
                        const WeighingsPage page = list.getPageAt(filter, scope, offset, 7, expected.size());
                        QVERIFY2(page.rows == expected.mid(std::max<qint64>(offset, 0), 7),
                                 qPrintable(where + QStringLiteral(" offset %1").arg(offset)));
                    }
                    const auto summary = WeighingsExportSummary::of(WeighingsSelection(expected));
                    QCOMPARE(opening.totals, (WeighingsListTotals{summary.total, summary.completed, summary.pending,
                                                                  summary.cancelled, summary.totalWeight}));
                }
            }
        }
    }

    // The hot queries read an index, never the whole table, for the whole
    // scope and for one operator's.
    void hotQueriesReadTheReportingIndexes_data()
    {
        QTest::addColumn<bool>("withUser");
        QTest::newRow("administrator") << false;
        QTest::newRow("operator") << true;
    }
    void hotQueriesReadTheReportingIndexes()
    {
        QFETCH(bool, withUser);
        auto test = freshDatabase();
        RandomBase base(*test->database, 7, interestingNows().first());
        const QStringList plans = test->database->runInDatabaseThread([withUser](SQLite::Database &raw) {
            QStringList found;
            for (const QString &sql : db::reports::hotQueriesSql(withUser)) {
                SQLite::Statement explain(raw, ("EXPLAIN QUERY PLAN " + sql).toStdString());
                QStringList steps;
                while (explain.executeStep()) {
                    steps << QString::fromStdString(explain.getColumn(3).getString());
                }
                found << sql + QStringLiteral("\n  ") + steps.join(QStringLiteral("\n  "));
            }
            return found;
        });
        // "SCAN w" is a read of every row (of the table, or of an index);
        // only two indexes may be read from their start: the one of the
        // weighings in progress (a few rows whatever the table's size) and
        // the list's order, whose pages stop after their number of rows.
        const QRegularExpression wholeRead(
            QStringLiteral("SCAN w(?! USING (COVERING )?INDEX (weighings_pending|weighings_reference_date)\\b)"));
        // The running totals ("… FROM "weighing_totals" t") hold a few rows
        // per user, whatever the number of weighings.
        for (const QString &plan : plans) {
            QVERIFY2(!plan.contains(wholeRead), qPrintable(plan));
            QVERIFY2(plan.contains(QStringLiteral("INDEX weighings_")) || plan.contains(QStringLiteral("_totals\" t")),
                     qPrintable(plan));
        }
    }
};

QTEST_GUILESS_MAIN(ReportingQueriesTest)
#include "tst_reporting_queries.moc"
