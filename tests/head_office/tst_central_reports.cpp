// The head office's figures, read from the central database that two
// stations pushed random bases to, against the reference computations over
// the very same rows: statistics, home summary, the list page by page with
// its totals and names, for every station and for each one alone, again
// once rows changed after the first push, and the running totals against
// fresh sums, also under concurrent writers. Then the
// head office's sign-in: accepted for a head office role only, with a French
// reason otherwise.
#include "../sync/sync_fixture.h"

#include "features/head_office/data/central_reports.h"
#include "features/head_office/data/central_repositories.h"
#include "features/head_office/data/central_session.h"
#include "features/home/domain/home_summary.h"
#include "features/statistics/data/services/weighings_export_values.h"
#include "features/statistics/domain/statistics_computation.h"
#include "support/random_weighings.h"

#include <QHash>

#include <thread>

using namespace tarvola;
using namespace tarvola::testing;
using tarvola::head_office::CentralReports;

namespace {

QList<qint64> idsOf(const QList<WeighingEntity> &records)
{
    QList<qint64> ids;
    for (const WeighingEntity &record : records) {
        ids << record.id.value_or(-1);
    }
    return ids;
}

QList<WeighingEntity> ofStation(const QList<WeighingEntity> &records, const QString &code)
{
    QList<WeighingEntity> kept;
    for (const WeighingEntity &record : records) {
        if (record.stationCode == code) {
            kept << record;
        }
    }
    return kept;
}

// The rows of the running totals that differ from the same sums made afresh
// over the weighings ("" when every one is equal, and no group is missing
// or left over).
QString totalsAgainstFreshSums(sync::PgConnection &connection)
{
    const QString classOf = QStringLiteral("CASE status WHEN 'completed' THEN 1 WHEN 'cancelled' THEN 2 ELSE 0 END");
    const QList<std::pair<QString, QString>> tables{
        {QStringLiteral("SELECT station_code, status_class, weighings, net_weight, refractions, refraction_sum FROM "
                        "weighing_station_totals"),
         QStringLiteral("SELECT station_code, %1, count(*), coalesce(sum(net_weight), 0), count(*) FILTER (WHERE "
                        "refraction > 0), coalesce(sum(refraction) FILTER (WHERE refraction > 0), 0) FROM weighings "
                        "GROUP BY 1, 2")
             .arg(classOf)},
        {QStringLiteral("SELECT station_code, status_class, product_name, weighings, net_weight, first_id FROM "
                        "weighing_station_product_totals"),
         QStringLiteral("SELECT station_code, %1, coalesce(product_name, ''), count(*), coalesce(sum(net_weight), 0), "
                        "min(id) FILTER (WHERE status = 'completed') FROM weighings GROUP BY 1, 2, 3")
             .arg(classOf)},
        {QStringLiteral("SELECT station_code, status_class, farmer_name, weighings, net_weight, first_id FROM "
                        "weighing_station_farmer_totals"),
         QStringLiteral("SELECT station_code, %1, coalesce(farmer_name, ''), count(*), coalesce(sum(net_weight), 0), "
                        "min(id) FILTER (WHERE status = 'completed') FROM weighings GROUP BY 1, 2, 3")
             .arg(classOf)},
    };
    QStringList differences;
    for (const auto &[kept, fresh] : tables) {
        const sync::PgResult result = connection.exec(
            QStringLiteral("SELECT 'kept', k::text FROM ((%1) EXCEPT (%2)) k UNION ALL SELECT 'fresh', f::text FROM "
                           "((%2) EXCEPT (%1)) f")
                .arg(kept, fresh));
        for (int row = 0; row < result.rows(); ++row) {
            differences << result.text(row, 0) + QLatin1Char(' ') + result.text(row, 1);
        }
    }
    return differences.join(QLatin1Char('\n'));
}

} // namespace

class CentralReportsTest : public QObject {
    Q_OBJECT

    TemporaryHome m_home;
    std::unique_ptr<PrivatePostgres> m_server;
    int m_case = 0;
    QString m_database;

    QString headOfficeDsn() const { return m_server->socketDsn(m_database, QStringLiteral("siege")); }

    // A fresh central database with stations NORD and SUD and the head
    // office's account "siege".
    void prepareCentral()
    {
        m_database = QStringLiteral("reports%1").arg(++m_case);
        prepareCoopDatabase(*m_server, m_database, "mot de passe du siège");
    }

    std::unique_ptr<Station> station(const QString &code)
    {
        const QString directory = m_home.path() + QStringLiteral("/station-%1-%2").arg(code).arg(m_case);
        QDir().mkpath(directory);
        return std::make_unique<Station>(
            directory, code, m_server->socketDsn(m_database, QStringLiteral("tarvola_st_") + code.toLower()));
    }

    // The head office's figures over `records` (the rows it holds, in the
    // order it received them) against the reference computations: for every
    // station and each one alone, then the list with random filters.
    void compareWithReference(CentralReports &reports, const QList<WeighingEntity> &records, const QDateTime &now,
                              quint32 seed, const QString &stage)
    {
        for (const std::optional<QString> &scope :
             {std::optional<QString>(), std::optional<QString>(QStringLiteral("NORD")),
              std::optional<QString>(QStringLiteral("SUD")), std::optional<QString>(QStringLiteral("OUEST"))}) {
            const QList<WeighingEntity> scoped = scope ? ofStation(records, *scope) : records;
            const QString where = QStringLiteral("%1, now %2, station %3")
                                      .arg(stage)
                                      .arg(now.toString(Qt::ISODate), scope.value_or(QStringLiteral("toutes")));
            QVERIFY2(reports.statistics(scope, now) == computeStatistics(scoped, now), qPrintable(where));

            const HomeSummary expected = summarizeHome(scoped, now);
            const HomeSummary actual = reports.homeSummary(scope, now);
            QCOMPARE(actual.pendingCount, expected.pendingCount);
            QCOMPARE(actual.todayCount, expected.todayCount);
            QCOMPARE(actual.todayWeight, expected.todayWeight);
            QCOMPARE(actual.todayProducts, expected.todayProducts);
            QCOMPARE(idsOf(actual.pending), idsOf(expected.pending));
            QCOMPARE(idsOf(actual.recent), idsOf(expected.recent));
            // A row reads back as the station recorded it.
            for (const WeighingEntity &row : actual.recent) {
                const WeighingEntity &reference = *std::find_if(
                    scoped.cbegin(), scoped.cend(), [&](const WeighingEntity &r) { return r.id == row.id; });
                QCOMPARE(row.weighingCode, reference.weighingCode);
                QCOMPARE(row.stationCode, reference.stationCode);
                QCOMPARE(row.weighingDate2, reference.weighingDate2);
                QCOMPARE(row.netWeight, reference.netWeight);
                QCOMPARE(row.farmerName, reference.farmerName);
                QCOMPARE(row.productName, reference.productName);
            }
        }

        // The list: every station's rows, the names of all, random filters
        // with or without one station, walked in pages of 7.
        const PreparedWeighings prepared(records);
        const WeighingsListNames offered = reports.names(std::nullopt);
        QCOMPARE(offered.farmers, prepared.farmerNames());
        QCOMPARE(offered.products, prepared.productNames());
        QCOMPARE(reports.stationCodes(), (QStringList{"NORD", "SUD"}));
        QCOMPARE(reports.countAll(std::nullopt), qint64(records.size()));
        QRandomGenerator random(seed);
        for (int round = 0; round < 16; ++round) {
            WeighingsFilter filter = randomListFilter(random, now.date());
            if (random.bounded(2) == 0) {
                filter.stationCode = random.bounded(2) == 0 ? QStringLiteral("NORD") : QStringLiteral("SUD");
            }
            const QList<WeighingEntity> expected = filterWeighings(records, filter);
            // With and without the names read beforehand.
            const auto candidates = round % 2 == 0 ? std::optional<WeighingsListNames>(offered) : std::nullopt;
            const WeighingsListOpening opening = reports.open(filter, 7, candidates);
            QList<WeighingEntity> walked = opening.firstPage.rows;
            std::optional<WeighingsListCursor> next = opening.firstPage.next;
            while (next) {
                const WeighingsPage page = reports.page(filter, *next, 7, candidates);
                walked.append(page.rows);
                next = page.next;
            }
            const QString where = QStringLiteral("%1 round %2").arg(stage).arg(round);
            QVERIFY2(idsOf(walked) == idsOf(expected), qPrintable(where));
            // A jump into the list lands on the same rows.
            const qint64 offset = expected.isEmpty() ? 0 : qint64(round * 7) % expected.size();
            QVERIFY2(idsOf(reports.pageAt(filter, offset, 7, candidates).rows) == idsOf(expected.mid(offset, 7)),
                     qPrintable(where + QStringLiteral(" offset %1").arg(offset)));
            const auto summary = WeighingsExportSummary::of(WeighingsSelection(expected));
            QCOMPARE(opening.totals, (WeighingsListTotals{summary.total, summary.completed, summary.pending,
                                                          summary.cancelled, summary.totalWeight}));
        }
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<PrivatePostgres>();
        if (!m_server->isRunning()) {
            QFAIL(qPrintable(m_server->failure()));
        }
    }

    void centralFiguresEqualTheReferenceOverThePushedRows()
    {
        const QList<QDateTime> nows = interestingNows();
        for (quint32 seed = 1; seed <= 6; ++seed) {
            prepareCentral();
            const QDateTime now = nows.at(int(seed % nows.size()));
            // Both stations record the same codes on the same days.
            auto nord = station(QStringLiteral("NORD"));
            auto sud = station(QStringLiteral("SUD"));
            RandomBase nordBase(*nord->test.database, seed, now);
            RandomBase sudBase(*sud->test.database, seed + 500, now);
            QHash<QString, QList<WeighingEntity>> local;
            for (Station *each : {nord.get(), sud.get()}) {
                // Read before the first round: a later pull brings the other
                // station's farmers in, which may take the id of a farmer
                // deleted here and name that station's rows locally, while the
                // centre keeps the rows as they were sent.
                local.insert(each->code, each->repository->getAllWeighings(std::nullopt).value());
                while (each->engine.runOnce().pushedWeighings > 0) {
                }
            }

            // The same rows as the head office holds them: its ids, the
            // station's code, in the order it received them.
            sync::PgConnection connection(headOfficeDsn());
            const sync::PgResult keys =
                connection.exec(QStringLiteral("SELECT station_code, local_id, id FROM weighings ORDER BY id"));
            QHash<QString, WeighingEntity> byKey;
            for (auto it = local.cbegin(); it != local.cend(); ++it) {
                for (const WeighingEntity &record : it.value()) {
                    byKey.insert(it.key() + QLatin1Char(':') + QString::number(*record.id), record);
                }
            }
            QCOMPARE(keys.rows(), byKey.size());
            QList<WeighingEntity> records;
            for (int row = 0; row < keys.rows(); ++row) {
                WeighingEntity record = byKey.value(keys.text(row, 0) + QLatin1Char(':') + keys.text(row, 1));
                QVERIFY(!record.weighingCode.isEmpty());
                record.id = keys.int64(row, 2);
                record.stationCode = keys.text(row, 0);
                // A station's own ids mean nothing beside another station's
                // (its product 2 may be the other's deleted one): records are
                // grouped by their names, as the head office has them.
                record.productId.reset();
                record.farmerId.reset();
                record.userId.reset();
                records << record;
            }

            CentralReports reports(connection);
            compareWithReference(reports, records, now, seed, QStringLiteral("seed %1").arg(seed));
            if (QTest::currentTestFailed()) {
                return;
            }
            QCOMPARE(totalsAgainstFreshSums(connection), QString());

            // Rows change after the first push: some in progress are
            // completed, some voided, some completed ones edited; each
            // change goes up with the next round.
            for (Station *each : {nord.get(), sud.get()}) {
                int changes = 0;
                for (const WeighingEntity &record : local.value(each->code)) {
                    const int pick = int((*record.id + seed) % 4);
                    if (pick == 0 || changes >= 40) {
                        continue;
                    }
                    ++changes;
                    if (record.status == WeighingStatus::inProgress && pick == 1) {
                        QVERIFY(each->complete(*record.id, 100));
                    } else if (record.status == WeighingStatus::inProgress && pick == 2) {
                        QVERIFY(each->repository->cancelWeighing(*record.id, QStringLiteral("Erreur de saisie"),
                                                                 each->test.clock->now(), std::nullopt));
                    } else if (record.status == WeighingStatus::completed) {
                        WeighingEntity edited = each->pending(*record.id);
                        edited.netWeight = edited.netWeight.value_or(0) + 12.5;
                        edited.refraction = pick == 3 ? std::optional<double>(2.0) : std::nullopt;
                        QVERIFY(each->repository->updateWeighing(edited));
                    }
                }
                while (each->engine.runOnce().pushedWeighings > 0) {
                }
            }
            // The reference now reads the rows as the head office holds them.
            QList<WeighingEntity> changed = reports.pageAt(WeighingsFilter{}, 0, 1000000, std::nullopt).rows;
            std::sort(changed.begin(), changed.end(),
                      [](const WeighingEntity &a, const WeighingEntity &b) { return *a.id < *b.id; });
            QCOMPARE(changed.size(), records.size());
            compareWithReference(reports, changed, now, seed + 1000, QStringLiteral("seed %1 after changes").arg(seed));
            if (QTest::currentTestFailed()) {
                return;
            }
            QCOMPARE(totalsAgainstFreshSums(connection), QString());
        }
    }

    // Writers that share a station's totals rows (two connections of one
    // station) and another station write at once, insert, complete, void
    // and edit: no change is lost. Rows removed at the centre leave the
    // totals too. A station can neither read nor write the totals itself.
    void runningTotalsStayExactUnderConcurrentWriters()
    {
        prepareCentral();
        auto writer = [this](const QString &code, qint64 firstLocalId, QString *failure) {
            try {
                sync::PgConnection connection(
                    m_server->socketDsn(m_database, QStringLiteral("tarvola_st_") + code.toLower()));
                for (qint64 batch = 0; batch < 40; ++batch) {
                    // Two writers of one station may wait on each other's
                    // totals rows; the server then ends one of them, which
                    // sends its batch again, as a station's next round would.
                    try {
                        connection.execScript(QStringLiteral("BEGIN"));
                        for (qint64 i = 0; i < 8; ++i) {
                            const qint64 local = firstLocalId + batch * 8 + i;
                            connection.exec(
                                QStringLiteral("INSERT INTO weighings (station_code, local_id, local_revision, "
                                               "weighing_code, weight1, net_weight, refraction, product_name, "
                                               "farmer_name, status) VALUES ($1, $2::bigint, 1, 'C-' || $2::text, "
                                               "2000, $3, $4, $5, "
                                               "$6, $7)"),
                                {code.toUtf8(), QByteArray::number(local), QByteArray::number(500 + (local % 9) * 0.5),
                                 local % 3 == 0 ? QByteArray("1.5") : QByteArray("0"),
                                 local % 4 == 0 ? sync::PgParam()
                                                : sync::PgParam(QByteArray("Cacao ") + QByteArray::number(local % 3)),
                                 QByteArray("Yao ") + QByteArray::number(local % 5),
                                 local % 2 == 0 ? QByteArray("completed") : QByteArray("in_progress")});
                        }
                        // The batch before: completed, voided, edited.
                        const QByteArray from = QByteArray::number(firstLocalId + (batch - 1) * 8);
                        connection.exec(QStringLiteral("UPDATE weighings SET status = 'completed', net_weight = 1000 "
                                                       "WHERE station_code = $1 AND local_id BETWEEN $2 AND $2 + 2 "
                                                       "AND status = 'in_progress'"),
                                        {code.toUtf8(), from});
                        connection.exec(QStringLiteral("UPDATE weighings SET status = 'cancelled' WHERE station_code = "
                                                       "$1 AND local_id = $2 + 4"),
                                        {code.toUtf8(), from});
                        connection.exec(QStringLiteral("UPDATE weighings SET net_weight = net_weight + 0.5, "
                                                       "product_name = 'Café', refraction = 3 WHERE station_code = $1 "
                                                       "AND local_id = $2 + 6"),
                                        {code.toUtf8(), from});
                        connection.execScript(QStringLiteral("COMMIT"));
                    } catch (const sync::PgError &error) {
                        if (error.sqlState() != QLatin1String("40P01")) {
                            throw;
                        }
                        connection.execScript(QStringLiteral("ROLLBACK"));
                        --batch;
                    }
                }
            } catch (const sync::PgError &error) {
                *failure = QString::fromUtf8(error.what());
            }
        };
        QString failures[3];
        {
            std::jthread first(writer, QStringLiteral("NORD"), qint64(1), &failures[0]);
            std::jthread second(writer, QStringLiteral("NORD"), qint64(100001), &failures[1]);
            std::jthread other(writer, QStringLiteral("SUD"), qint64(1), &failures[2]);
        }
        for (const QString &failure : failures) {
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        sync::PgConnection headOffice(headOfficeDsn());
        QCOMPARE(CentralReports(headOffice).countAll(std::nullopt), qint64(3 * 40 * 8));
        QCOMPARE(totalsAgainstFreshSums(headOffice), QString());

        sync::PgConnection owner(m_server->superuserDsn(m_database));
        owner.exec(
            QStringLiteral("DELETE FROM weighings WHERE local_id % 7 = 0 OR station_code = 'SUD' AND local_id < 50"));
        QCOMPARE(totalsAgainstFreshSums(headOffice), QString());
        QCOMPARE(
            CentralReports(headOffice).countAll(QStringLiteral("SUD")),
            qint64(
                owner.exec(QStringLiteral("SELECT count(*) FROM weighings WHERE station_code = 'SUD'")).int64(0, 0)));

        sync::PgConnection asNord(m_server->socketDsn(m_database, QStringLiteral("tarvola_st_nord")));
        for (const char *statement :
             {"SELECT * FROM weighing_station_totals", "UPDATE weighing_station_totals SET weighings = 0",
              "INSERT INTO weighing_station_product_totals VALUES ('NORD', 1, 'x', 1, 1, 1)",
              "DELETE FROM weighing_station_farmer_totals"}) {
            QVERIFY_THROWS_EXCEPTION(sync::PgError, asNord.exec(QString::fromLatin1(statement)));
        }
        QCOMPARE(totalsAgainstFreshSums(headOffice), QString());
    }

    // The head office reads through its session; a station's account, a
    // wrong password, a server that does not answer are refused with a
    // French reason, and nothing can be read until a sign-in succeeds.
    void signInAcceptsOnlyAHeadOfficeRole_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("problem");
        QTest::newRow("head office") << "socket"
                                     << "siege"
                                     << "mot de passe du siège"
                                     << "";
        QTest::newRow("head office over TCP") << "tcp"
                                              << "siege"
                                              << "mot de passe du siège"
                                              << "";
        QTest::newRow("wrong password") << "tcp"
                                        << "siege"
                                        << "faux"
                                        << "mot de passe incorrect";
        QTest::newRow("unknown account") << "tcp"
                                         << "personne"
                                         << "x"
                                         << "mot de passe incorrect";
        QTest::newRow("a station's account") << "socket"
                                             << "tarvola_st_nord"
                                             << "x"
                                             << "pas un compte du siège";
        QTest::newRow("no server") << "closed"
                                   << "siege"
                                   << "x"
                                   << "injoignable";
        QTest::newRow("no account name") << "socket"
                                         << ""
                                         << "x"
                                         << "Saisissez";
    }
    void signInAcceptsOnlyAHeadOfficeRole()
    {
        QFETCH(QString, how);
        QFETCH(QString, role);
        QFETCH(QString, password);
        QFETCH(QString, problem);
        prepareCentral();
        auto nord = station(QStringLiteral("NORD"));
        const qint64 id = nord->weigh(1500);
        QVERIFY(nord->complete(id, 500));
        QCOMPARE(nord->engine.runOnce().pushedWeighings, 1);

        QString dsn = QStringLiteral("host=%1 port=%2 dbname=%3")
                          .arg(m_server->socketDir())
                          .arg(m_server->port())
                          .arg(m_database);
        if (how == QLatin1String("tcp")) {
            dsn = QStringLiteral("host=127.0.0.1 port=%1 dbname=%2").arg(m_server->port()).arg(m_database);
        } else if (how == QLatin1String("closed")) {
            dsn = QStringLiteral("host=127.0.0.1 port=1 dbname=%1 connect_timeout=3").arg(m_database);
        }
        auto session = std::make_shared<head_office::CentralSession>(dsn);
        auto choice = std::make_shared<head_office::StationChoice>();
        head_office::CentralStatisticsRepository statistics(session, choice);
        QVERIFY(!statistics.getStatistics(std::nullopt, QDateTime::currentDateTime()));

        const auto refused = session->signIn(role, password);
        if (!problem.isEmpty()) {
            QVERIFY(refused);
            QVERIFY2(refused->contains(problem, Qt::CaseInsensitive), qPrintable(*refused));
            QVERIFY(!session->isSignedIn());
            const auto failed = statistics.getStatistics(std::nullopt, QDateTime::currentDateTime());
            QVERIFY(!failed);
            QVERIFY(!failed.error().message.isEmpty());
            return;
        }
        QVERIFY2(!refused, qPrintable(refused.value_or(QString())));
        QCOMPARE(session->role(), role);
        const auto read = statistics.getStatistics(std::nullopt, QDateTime::currentDateTime());
        QVERIFY(read);
        QCOMPARE(read->completedCount, 1);
        QCOMPARE(read->totalNetWeight, 1000.0);
        choice->setStation(QStringLiteral("SUD"));
        QCOMPARE(statistics.getStatistics(std::nullopt, QDateTime::currentDateTime())->completedCount, 0);

        // The server restarted: the next read connects again by itself.
        m_server->stop();
        QVERIFY(!statistics.getStatistics(std::nullopt, QDateTime::currentDateTime()));
        m_server->start();
        choice->setStation(std::nullopt);
        QCOMPARE(statistics.getStatistics(std::nullopt, QDateTime::currentDateTime())->completedCount, 1);

        session->signOut();
        QVERIFY(!session->isSignedIn());
        const auto afterSignOut = statistics.getStatistics(std::nullopt, QDateTime::currentDateTime());
        QVERIFY(!afterSignOut);
        QVERIFY2(afterSignOut.error().message.contains(QStringLiteral("reconnectez-vous")),
                 qPrintable(afterSignOut.error().message));
    }
};

QTEST_GUILESS_MAIN(CentralReportsTest)
#include "tst_central_reports.moc"
