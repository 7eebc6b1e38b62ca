// The head office's figures, read from the central database that two
// stations pushed random bases to, against the reference computations over
// the very same rows: statistics, home summary, the list page by page with
// its totals and names, for every station and for each one alone. Then the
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
            for (const std::optional<QString> &scope :
                 {std::optional<QString>(), std::optional<QString>(QStringLiteral("NORD")),
                  std::optional<QString>(QStringLiteral("SUD")), std::optional<QString>(QStringLiteral("OUEST"))}) {
                const QList<WeighingEntity> scoped = scope ? ofStation(records, *scope) : records;
                const QString where = QStringLiteral("seed %1, now %2, station %3")
                                          .arg(seed)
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
                const QString where = QStringLiteral("seed %1 round %2").arg(seed).arg(round);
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
