// Stations and a head office against one real PostgreSQL, started by the
// fixture: the central schema and its command, pushes cut at every point,
// the server going away, row-level security, pulls of prices and farmers.
#include "sync_fixture.h"

#include "features/sync/data/central_client.h"
#include "features/sync/data/sync_local_store.h"
#include "features/sync/presentation/state/sync_service.h"

#include <SQLiteCpp/Database.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QScopeGuard>

using namespace tarvola;
using namespace tarvola::testing;

class CentralSyncTest : public QObject {
    Q_OBJECT

    TemporaryHome m_home;
    std::unique_ptr<PrivatePostgres> m_server;
    int m_case = 0;
    QString m_database;

    QString stationDsn(const QString &code) const
    {
        return m_server->socketDsn(m_database, QStringLiteral("tarvola_st_") + code.toLower());
    }
    QString central(const QString &sql) const { return m_server->psql(m_database, sql); }
    std::unique_ptr<Station> station(const QString &code)
    {
        const QString directory = m_home.path() + QStringLiteral("/station-%1-%2").arg(code).arg(m_case);
        QDir().mkpath(directory);
        return std::make_unique<Station>(directory, code, stationDsn(code));
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<PrivatePostgres>();
        if (!m_server->isRunning()) {
            QFAIL(qPrintable(m_server->failure()));
        }
    }

    // Each case gets a fresh central database with stations A and B.
    void init()
    {
        m_database = QStringLiteral("central%1").arg(++m_case);
        m_server->createDatabase(m_database);
        const QString dsn = m_server->superuserDsn(m_database);
        const auto init = runCentral({QStringLiteral("--dsn"), dsn, QStringLiteral("init")});
        QVERIFY2(init.exitCode == 0, qPrintable(init.output));
        for (const QString &code : {QStringLiteral("A"), QStringLiteral("B")}) {
            const auto added = runCentral({QStringLiteral("--dsn"), dsn, QStringLiteral("add-station"), code});
            QVERIFY2(added.exitCode == 0, qPrintable(added.output));
            QCOMPARE(added.output, QStringLiteral("tarvola_st_") + code.toLower());
        }
    }

    void cleanup()
    {
        if (!m_server->isRunning()) {
            m_server->start();
        }
    }

    void initIsRepeatableAndRefusesNewerOrBadInput()
    {
        const QString dsn = m_server->superuserDsn(m_database);
        auto again = runCentral({QStringLiteral("--dsn"), dsn, QStringLiteral("init")});
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(again.output, QStringLiteral("La base centrale est déjà à jour."));
        QCOMPARE(central(QStringLiteral("SELECT string_agg(version::text, ',' ORDER BY version) FROM "
                                        "schema_migrations")),
                 QStringLiteral("1,2,3,4,5"));
        // The same station twice: the same role, no second row.
        auto twice = runCentral({QStringLiteral("--dsn"), dsn, QStringLiteral("add-station"), QStringLiteral("A")});
        QCOMPARE(twice.exitCode, 0);
        QCOMPARE(central(QStringLiteral("SELECT count(*) FROM stations")), QStringLiteral("2"));
        // A code that could change the SQL is refused by the server's check.
        auto bad = runCentral({QStringLiteral("--dsn"), dsn, QStringLiteral("add-station"),
                               QStringLiteral("x\"; DROP TABLE weighings; --")});
        QCOMPARE(bad.exitCode, 1);
        QVERIFY2(bad.output.contains(QStringLiteral("Code de station invalide")), qPrintable(bad.output));
        QCOMPARE(central(QStringLiteral("SELECT count(*) FROM weighings")), QStringLiteral("0"));
        // No password on the command line; a wrong command gives the usage.
        QCOMPARE(
            runCentral({QStringLiteral("--dsn"), dsn + QStringLiteral(" password=x"), QStringLiteral("init")}).exitCode,
            2);
        QCOMPARE(runCentral({QStringLiteral("--dsn"), dsn, QStringLiteral("frobnicate")}).exitCode, 2);
        // A database of a later schema is left alone.
        central(QStringLiteral("INSERT INTO schema_migrations (version, file_name) VALUES (99, 'later.sql')"));
        auto newer = runCentral({QStringLiteral("--dsn"), dsn, QStringLiteral("init")});
        QCOMPARE(newer.exitCode, 1);
        QVERIFY2(newer.output.contains(QStringLiteral("version 99")), qPrintable(newer.output));
    }

    // A head office database made by an earlier tarvola-central (version 1)
    // with the stations' rows in it is upgraded in place: only the missing
    // step runs, nothing is lost, and the head office reads the new views,
    // which stations may not.
    void anEarlierCentralDatabaseIsUpgradedInPlace()
    {
        m_database = QStringLiteral("staged%1").arg(m_case);
        m_server->createDatabase(m_database);
        const QString dsn = m_server->superuserDsn(m_database);
        auto first = runCentral(
            {QStringLiteral("--dsn"), dsn, QStringLiteral("init"), QStringLiteral("--up-to"), QStringLiteral("1")});
        QCOMPARE(first.output, QStringLiteral("Version 1 appliquée."));
        QCOMPARE(
            runCentral({QStringLiteral("--dsn"), dsn, QStringLiteral("add-station"), QStringLiteral("A")}).exitCode, 0);
        auto a = station(QStringLiteral("A"));
        const qint64 id = a->weigh(1500);
        QVERIFY(a->complete(id, 500));
        QCOMPARE(a->engine.runOnce().pushedWeighings, 1);

        auto upgrade = runCentral(
            {QStringLiteral("--dsn"), dsn, QStringLiteral("init"), QStringLiteral("--up-to"), QStringLiteral("2")});
        QCOMPARE(upgrade.exitCode, 0);
        QCOMPARE(upgrade.output, QStringLiteral("Version 2 appliquée."));
        QCOMPARE(central(QStringLiteral("SELECT count(*) FROM weighings")), QStringLiteral("1"));
        QCOMPARE(runCentral({QStringLiteral("--dsn"), dsn, QStringLiteral("add-head-office"), QStringLiteral("siege")})
                     .exitCode,
                 0);
        sync::PgConnection headOffice(m_server->socketDsn(m_database, QStringLiteral("siege")));
        const auto totals = headOffice.exec(
            QStringLiteral("SELECT station_code, weighings, completed, net_weight FROM station_daily_totals"));
        QCOMPARE(totals.rows(), 1);
        QCOMPARE(totals.text(0, 0), QStringLiteral("A"));
        QCOMPARE(totals.int64(0, 2), 1);
        QCOMPARE(totals.real(0, 3), 1000.0);
        sync::PgConnection asA(stationDsn(QStringLiteral("A")));
        QVERIFY_THROWS_EXCEPTION(sync::PgError, asA.exec(QStringLiteral("SELECT * FROM station_daily_totals")));
        // The station goes on sending into the upgraded database.
        const qint64 second = a->weigh(800);
        QVERIFY(second);
        QCOMPARE(a->engine.runOnce().pushedWeighings, 1);

        // Version 3 adds the indexes of the head office's list, over the rows
        // already there, which its reports read.
        auto third = runCentral(
            {QStringLiteral("--dsn"), dsn, QStringLiteral("init"), QStringLiteral("--up-to"), QStringLiteral("3")});
        QCOMPARE(third.exitCode, 0);
        QCOMPARE(third.output, QStringLiteral("Version 3 appliquée."));
        QCOMPARE(central(QStringLiteral("SELECT string_agg(indexname, ',' ORDER BY indexname) FROM pg_indexes WHERE "
                                        "tablename = 'weighings' AND indexname IN ('weighings_reference', "
                                        "'weighings_station_reference', 'weighings_completed_date2')")),
                 QStringLiteral("weighings_completed_date2,weighings_reference,weighings_station_reference"));
        const auto listed = headOffice.exec(QStringLiteral(
            "SELECT count(*), count(*) FILTER (WHERE status = 'completed') FROM weighings WHERE station_code = 'A'"));
        QCOMPARE(listed.int64(0, 0), 2);
        QCOMPARE(listed.int64(0, 1), 1);

        // Version 4: the weighings in progress, which the head office's home
        // screen reads by their own index.
        auto fourth = runCentral(
            {QStringLiteral("--dsn"), dsn, QStringLiteral("init"), QStringLiteral("--up-to"), QStringLiteral("4")});
        QCOMPARE(fourth.exitCode, 0);
        QCOMPARE(fourth.output, QStringLiteral("Version 4 appliquée."));
        QCOMPARE(central(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = 'weighings_in_progress'")),
                 QStringLiteral("1"));
        const auto inProgress = headOffice.exec(
            QStringLiteral("SELECT count(*) FROM weighings WHERE status NOT IN ('completed', 'cancelled')"));
        QCOMPARE(inProgress.int64(0, 0), 1);

        // Version 5: the running totals, filled from the rows already there
        // (one completed, one in progress), then kept by the server as the
        // station goes on; the head office reads them, a station may not.
        QVERIFY(a->complete(second, 300));
        auto fifth = runCentral({QStringLiteral("--dsn"), dsn, QStringLiteral("init")});
        QCOMPARE(fifth.exitCode, 0);
        QCOMPARE(fifth.output, QStringLiteral("Version 5 appliquée."));
        const QString totals5 = QStringLiteral(
            "SELECT string_agg(station_code || ':' || status_class || ':' || weighings || ':' || net_weight, ',' "
            "ORDER BY status_class) FROM weighing_station_totals");
        QCOMPARE(central(totals5), QStringLiteral("A:0:1:0,A:1:1:1000"));
        QCOMPARE(a->engine.runOnce().pushedWeighings, 1);
        QVERIFY(a->weigh(700));
        QCOMPARE(a->engine.runOnce().pushedWeighings, 1);
        QCOMPARE(central(totals5), QStringLiteral("A:0:1:0,A:1:2:1500"));
        QCOMPARE(central(QStringLiteral("SELECT string_agg(status_class || ':' || weighings || ':' || "
                                        "coalesce(first_id::text, '-'), ',' ORDER BY status_class) FROM "
                                        "weighing_station_product_totals")),
                 central(QStringLiteral("SELECT string_agg(c || ':' || n || ':' || coalesce(f::text, '-'), ',' ORDER "
                                        "BY c) FROM (SELECT CASE status WHEN 'completed' THEN 1 ELSE 0 END AS c, "
                                        "count(*) AS n, min(id) FILTER (WHERE status = 'completed') AS f FROM "
                                        "weighings GROUP BY 1) g")));
        QCOMPARE(
            headOffice.exec(QStringLiteral("SELECT sum(weighings)::bigint FROM weighing_station_totals")).int64(0, 0),
            3);
        QVERIFY_THROWS_EXCEPTION(sync::PgError,
                                 asA.exec(QStringLiteral("SELECT * FROM weighing_station_farmer_totals")));
    }

    void twoStationsPushTheSameDayAndTheHeadOfficeReadsBoth()
    {
        auto a = station(QStringLiteral("A"));
        auto b = station(QStringLiteral("B"));
        const qint64 farmer = a->addFarmer(QStringLiteral("Awa Koné"), QStringLiteral("+225 07 11 22 33 44"));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(a->weigh(1000 + i, farmer));
            QVERIFY(b->weigh(2000 + i));
        }
        // Both stations used the same daily codes: the centre keeps them apart.
        for (Station *s : {a.get(), b.get()}) {
            const auto result = s->engine.runOnce();
            QVERIFY2(result.errorMessage.isEmpty(), qPrintable(result.errorMessage));
            QCOMPARE(result.pushedWeighings, 3);
            QCOMPARE(s->scalar("SELECT COUNT(*) FROM weighings WHERE sync_status = 'synced' AND remote_id IS NOT NULL"),
                     3);
        }
        QCOMPARE(central(QStringLiteral("SELECT string_agg(station_code || ':' || weighing_code, ',' ORDER BY "
                                        "station_code, weighing_code) FROM weighings")),
                 QStringLiteral("A:20240315-0001,A:20240315-0002,A:20240315-0003,"
                                "B:20240315-0001,B:20240315-0002,B:20240315-0003"));
        QCOMPARE(central(QStringLiteral("SELECT DISTINCT farmer_name || '/' || farmer_phone FROM weighings "
                                        "WHERE station_code = 'A'")),
                 QStringLiteral("Awa Koné/+225 07 11 22 33 44"));
        QCOMPARE(central(QStringLiteral("SELECT count(*) FROM farmers WHERE station_code = 'A'")), QStringLiteral("1"));
        // The local remote id is the centre's id of the row.
        QCOMPARE(
            QString::number(a->scalar("SELECT CAST(remote_id AS INTEGER) FROM weighings ORDER BY id LIMIT 1")),
            central(QStringLiteral("SELECT id FROM weighings WHERE station_code = 'A' ORDER BY local_id LIMIT 1")));
        // Nothing to send: a round changes nothing.
        QCOMPARE(a->engine.runOnce().pushedWeighings, 0);
        QCOMPARE(central(QStringLiteral("SELECT count(*) FROM weighings")), QStringLiteral("6"));

        // What each role reads: a station its own rows, the head office all.
        auto headOffice = runCentral({QStringLiteral("--dsn"), m_server->superuserDsn(m_database),
                                      QStringLiteral("add-head-office"), QStringLiteral("siege")});
        QCOMPARE(headOffice.exitCode, 0);
        sync::PgConnection asA(stationDsn(QStringLiteral("A")));
        QCOMPARE(asA.exec(QStringLiteral("SELECT count(*) FROM weighings")).int64(0, 0), 3);
        sync::PgConnection asHeadOffice(m_server->socketDsn(m_database, QStringLiteral("siege")));
        QCOMPARE(asHeadOffice.exec(QStringLiteral("SELECT count(*) FROM weighings")).int64(0, 0), 6);
        QCOMPARE(asHeadOffice.exec(QStringLiteral("SELECT count(DISTINCT station_code) FROM weighings")).int64(0, 0),
                 2);
    }

    // A push cut before the statement or after the centre committed (the
    // confirmation here never written) is repeated: no duplicate, no loss.
    void cutPushIsRepeatedWithoutDuplicateOrLoss_data()
    {
        QTest::addColumn<int>("stage");
        QTest::newRow("before the statement") << int(sync::SyncEngine::Stage::BeforePush);
        QTest::newRow("after the centre committed") << int(sync::SyncEngine::Stage::AfterCentralCommit);
    }
    void cutPushIsRepeatedWithoutDuplicateOrLoss()
    {
        QFETCH(int, stage);
        auto a = station(QStringLiteral("A"));
        for (int i = 0; i < 7; ++i) {
            QVERIFY(a->weigh(500 + i));
        }
        a->engine.setBatchSize(3);
        int calls = 0;
        a->engine.setFaultHook([&](sync::SyncEngine::Stage at) {
            if (int(at) == stage && ++calls == 2) {
                throw sync::PgError(QStringLiteral("Coupure"), QStringLiteral("cut for the test"));
            }
        });
        const auto cut = a->engine.runOnce();
        QVERIFY(!cut.errorMessage.isEmpty());
        QVERIFY(a->scalar("SELECT COUNT(*) FROM weighings WHERE sync_status = 'pending'") > 0);
        a->engine.setFaultHook({});
        const auto repeated = a->engine.runOnce();
        QVERIFY2(repeated.errorMessage.isEmpty(), qPrintable(repeated.errorMessage));
        QCOMPARE(a->scalar("SELECT COUNT(*) FROM weighings WHERE sync_status = 'pending'"), 0);
        QCOMPARE(central(QStringLiteral("SELECT count(*) || '/' || count(DISTINCT local_id) || '/' || sum(weight1) "
                                        "FROM weighings")),
                 QStringLiteral("7/7/3521"));
    }

    // The sender's process killed (SIGKILL) while it pushes a backlog, at
    // whatever point it had reached: the next round, in another process,
    // leaves exactly one central copy of every weighing and every local
    // row synced.
    void aSenderKilledMidPushLosesAndDuplicatesNothing()
    {
        auto a = station(QStringLiteral("A"));
        a->test.database->runInDatabaseThread([](SQLite::Database &db) {
            db.exec("BEGIN");
            SQLite::Statement insert(db, "INSERT INTO weighings (weighing_code, weight1, status) VALUES (?, ?, "
                                         "'completed')");
            for (int i = 1; i <= 20000; ++i) {
                insert.bind(1, "20240315-" + std::to_string(i));
                insert.bind(2, double(i));
                insert.exec();
                insert.reset();
            }
            db.exec("COMMIT");
        });
        QProcess probe;
        probe.start(QStringLiteral(SYNC_PROBE),
                    {a->test.directory, stationDsn(QStringLiteral("A")), QStringLiteral("A"), QStringLiteral("200")});
        QVERIFY(probe.waitForStarted());
        // Killed once the centre holds part of the backlog.
        QTRY_VERIFY_WITH_TIMEOUT(central(QStringLiteral("SELECT count(*) FROM weighings")).toInt() >= 1000, 30000);
        probe.kill();
        QVERIFY(probe.waitForFinished());
        QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
        const int atKill = central(QStringLiteral("SELECT count(*) FROM weighings")).toInt();
        QVERIFY2(atKill < 20000, "the push ended before the kill: nothing was cut");

        const auto repeated = a->engine.runOnce();
        QVERIFY2(repeated.errorMessage.isEmpty(), qPrintable(repeated.errorMessage));
        QCOMPARE(central(QStringLiteral("SELECT count(*) || '/' || count(DISTINCT local_id) || '/' || sum(weight1) "
                                        "FROM weighings")),
                 QStringLiteral("20000/20000/200010000"));
        QCOMPARE(a->scalar("SELECT COUNT(*) FROM weighings WHERE sync_status = 'synced' AND remote_id IS NOT NULL"),
                 20000);
    }

    void serverDownThenBackAndCompletionMadeOffline()
    {
        auto a = station(QStringLiteral("A"));
        const qint64 first = a->weigh(1500);
        QCOMPARE(a->engine.runOnce().pushedWeighings, 1);

        m_server->stop();
        QVERIFY(a->complete(first, 500)); // the station works on
        const qint64 second = a->weigh(800);
        QVERIFY(second);
        const auto down = a->engine.runOnce();
        QVERIFY(!down.reachedServer);
        QVERIFY(!down.errorMessage.isEmpty());
        QCOMPARE(a->scalar("SELECT COUNT(*) FROM weighings WHERE sync_status = 'pending'"), 2);

        m_server->start();
        const auto back = a->engine.runOnce();
        QVERIFY2(back.errorMessage.isEmpty(), qPrintable(back.errorMessage));
        QCOMPARE(back.pushedWeighings, 2);
        QCOMPARE(central(QStringLiteral("SELECT status || '/' || weight2 || '/' || net_weight || '/' || local_revision "
                                        "FROM weighings WHERE local_id = %1")
                             .arg(first)),
                 QStringLiteral("completed/500/1000/2"));
        QCOMPARE(central(QStringLiteral("SELECT count(*) FROM weighings")), QStringLiteral("2"));

        // A late copy of the first revision (a push repeated from before the
        // completion) never replaces the completed one.
        sync::PgConnection asA(stationDsn(QStringLiteral("A")));
        sync::CentralClient client(asA, QStringLiteral("A"));
        sync::PendingBatch old;
        old.rows.append(QJsonObject{{"local_id", first},
                                    {"local_revision", 1},
                                    {"weighing_code", "20240315-0001"},
                                    {"weight1", 1500},
                                    {"status", "in_progress"}});
        old.marks.append({first, 1});
        QCOMPARE(client.pushWeighings(old).size(), 1);
        QCOMPARE(central(QStringLiteral("SELECT status FROM weighings WHERE local_id = %1").arg(first)),
                 QStringLiteral("completed"));
    }

    void aVoidedWeighingReachesTheCentre()
    {
        auto a = station(QStringLiteral("A"));
        const qint64 id = a->weigh(900);
        QCOMPARE(a->engine.runOnce().pushedWeighings, 1);
        QVERIFY(
            a->repository->cancelWeighing(id, QStringLiteral("Camion reparti"), a->test.clock->now(), std::nullopt));
        QCOMPARE(a->scalar("SELECT COUNT(*) FROM weighings WHERE sync_status = 'pending'"), 1);
        QCOMPARE(a->engine.runOnce().pushedWeighings, 1);
        QCOMPARE(central(QStringLiteral("SELECT status || '/' || cancellation_reason || '/' || "
                                        "(cancelled_at IS NOT NULL) FROM weighings")),
                 QStringLiteral("cancelled/Camion reparti/true"));
    }

    // Whatever a station's program sends, the server itself refuses a row
    // of another station: inserting one, overwriting one, or changing one.
    void aStationCannotWriteAnotherStationsRows()
    {
        auto b = station(QStringLiteral("B"));
        const qint64 id = b->weigh(700);
        QCOMPARE(b->engine.runOnce().pushedWeighings, 1);

        sync::PgConnection asA(stationDsn(QStringLiteral("A")));
        sync::CentralClient pretendingB(asA, QStringLiteral("B"));
        sync::PendingBatch batch;
        batch.rows.append(QJsonObject{
            {"local_id", id}, {"local_revision", 99}, {"weighing_code", "X"}, {"weight1", 1}, {"status", "completed"}});
        batch.marks.append({id, 99});
        try {
            pretendingB.pushWeighings(batch);
            QFAIL("the server must refuse another station's row");
        } catch (const sync::PgError &error) {
            QCOMPARE(error.sqlState(), QStringLiteral("42501"));
        }
        batch.rows[0] =
            QJsonObject{{"local_id", 12345}, {"local_revision", 1}, {"weighing_code", "Y"}, {"status", "completed"}};
        QVERIFY_THROWS_EXCEPTION(sync::PgError, pretendingB.pushWeighings(batch));
        // A plain UPDATE does not even see B's rows.
        QCOMPARE(asA.exec(QStringLiteral("WITH u AS (UPDATE weighings SET weight1 = 0 WHERE station_code = 'B' "
                                         "RETURNING 1) SELECT count(*) FROM u"))
                     .int64(0, 0),
                 0);
        // Nor may a station change the catalogues.
        QVERIFY_THROWS_EXCEPTION(sync::PgError, asA.exec(QStringLiteral("UPDATE products SET unit_price = 0")));
        QCOMPARE(central(QStringLiteral("SELECT weight1 || '/' || status FROM weighings")),
                 QStringLiteral("700/in_progress"));
    }

    void aPriceChangedAtTheCentreReachesTheNextWeighing()
    {
        central(QStringLiteral("INSERT INTO products (name, code, unit_price) VALUES ('Cacao', 'CAC', 1000)"));
        central(QStringLiteral("INSERT INTO containers (name, tare_weight) VALUES ('Sac jute', 0.8)"));
        auto a = station(QStringLiteral("A"));
        // A product the station made itself stays as it is.
        a->test.database->runInDatabaseThread(
            [](SQLite::Database &db) { db.exec("INSERT INTO products (name, unit_price) VALUES ('Local', 5)"); });
        QVERIFY(a->engine.runOnce().errorMessage.isEmpty());
        ProductLocalDataSource products(a->test.database, a->test.clock);
        const auto priceOf = [&](const QString &name) {
            for (const auto &product : products.getProducts()) {
                if (product.name == name) {
                    return product;
                }
            }
            return ProductEntity{};
        };
        QCOMPARE(priceOf(QStringLiteral("Cacao")).unitPrice, std::optional<double>(1000));
        const auto firstProduct = priceOf(QStringLiteral("Cacao"));
        const qint64 before = a->weigh(1200, std::nullopt, firstProduct.unitPrice, firstProduct.id);

        central(QStringLiteral("UPDATE products SET unit_price = 1250 WHERE code = 'CAC'"));
        const auto pulled = a->engine.runOnce();
        QVERIFY(pulled.errorMessage.isEmpty());
        QCOMPARE(pulled.pulledRows, 1); // only what changed
        const auto product = priceOf(QStringLiteral("Cacao"));
        QCOMPARE(product.unitPrice, std::optional<double>(1250));
        QCOMPARE(priceOf(QStringLiteral("Local")).unitPrice, std::optional<double>(5));
        const qint64 after = a->weigh(1200, std::nullopt, product.unitPrice, product.id);
        QVERIFY(a->complete(before, 200));
        QVERIFY(a->complete(after, 200));
        QCOMPARE(calculateAmount(a->pending(before).productPrice, 1000, std::nullopt), std::optional<double>(1000000));
        QCOMPARE(calculateAmount(a->pending(after).productPrice, 1000, std::nullopt), std::optional<double>(1250000));
        QCOMPARE(central(QStringLiteral("SELECT string_agg(unit_price::text, ',' ORDER BY id) FROM product_prices")),
                 QStringLiteral("1000,1250"));
        QCOMPARE(
            a->scalar("SELECT COUNT(*) FROM weighing_containers WHERE name = 'Sac jute' AND remote_id IS NOT NULL"), 1);
        // The weighings name the centre's product.
        QVERIFY(a->engine.runOnce().errorMessage.isEmpty());
        QCOMPARE(central(QStringLiteral("SELECT count(*) FROM weighings w JOIN products p ON p.id = "
                                        "w.product_remote_id WHERE p.code = 'CAC'")),
                 QStringLiteral("2"));
    }

    // A price or a tare the head office's column can hold but no station
    // can use (NaN and Infinity pass its checks, a tare beyond any scale)
    // stops the pull with a French reason and changes nothing locally; once
    // mended at the centre, the next round brings it.
    void unusableNumbersFromTheCentreStopThePull_data()
    {
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("mend");
        QTest::newRow("infinite price") << "INSERT INTO products (name, code, unit_price) VALUES ('Cacao', 'CAC', "
                                           "'Infinity')"
                                        << "UPDATE products SET unit_price = 1000";
        QTest::newRow("NaN price") << "INSERT INTO products (name, code, unit_price) VALUES ('Cacao', 'CAC', 'NaN')"
                                   << "UPDATE products SET unit_price = 1000";
        QTest::newRow("tare beyond any scale") << "INSERT INTO containers (name, tare_weight) VALUES ('Sac', 1e23)"
                                               << "UPDATE containers SET tare_weight = 0.8";
    }
    void unusableNumbersFromTheCentreStopThePull()
    {
        QFETCH(QString, insert);
        QFETCH(QString, mend);
        central(insert);
        auto a = station(QStringLiteral("A"));
        const auto refused = a->engine.runOnce();
        QVERIFY(refused.errorMessage.startsWith(QStringLiteral("Le serveur central a envoyé")));
        QCOMPARE(a->scalar("SELECT COUNT(*) FROM products WHERE remote_id IS NOT NULL"), 0);
        QCOMPARE(a->scalar("SELECT COUNT(*) FROM weighing_containers WHERE remote_id IS NOT NULL"), 0);
        central(mend);
        const auto mended = a->engine.runOnce();
        QVERIFY2(mended.errorMessage.isEmpty(), qPrintable(mended.errorMessage));
        QCOMPARE(a->scalar("SELECT COUNT(*) FROM products WHERE remote_id IS NOT NULL") +
                     a->scalar("SELECT COUNT(*) FROM weighing_containers WHERE remote_id IS NOT NULL"),
                 1);
    }

    // One farmer, one phone number: the head office's registry and the
    // farmers of other stations arrive once; a local farmer with the same
    // phone digits is the same person, linked and not doubled.
    void farmersRegistryJoinsOnThePhoneNumber()
    {
        auto a = station(QStringLiteral("A"));
        auto b = station(QStringLiteral("B"));
        const qint64 local = a->addFarmer(QStringLiteral("Kofi (station)"), QStringLiteral("07 11 22 33 44"));
        QCOMPARE(central(QStringLiteral("INSERT INTO farmers (name, phone, address) VALUES ('Kofi Mensah', "
                                        "'07.11.22.33.44', 'Daloa'), ('Ama', '0102030405', NULL)")),
                 QString());
        b->addFarmer(QStringLiteral("Yao"), QStringLiteral("05 55 55 55 55"));
        QVERIFY(b->engine.runOnce().errorMessage.isEmpty());

        QVERIFY(a->engine.runOnce().errorMessage.isEmpty());
        QCOMPARE(a->scalar("SELECT COUNT(*) FROM farmers"), 3); // Kofi, Ama, Yao
        QCOMPARE(a->scalar(QStringLiteral("SELECT COUNT(*) FROM farmers WHERE id = %1 AND name = 'Kofi Mensah' AND "
                                          "address = 'Daloa' AND remote_id IS NOT NULL")
                               .arg(local)
                               .toStdString()),
                 1);
        // Pulled farmers are not sent back; a second pull adds nothing.
        QVERIFY(a->engine.runOnce().errorMessage.isEmpty());
        QCOMPARE(a->scalar("SELECT COUNT(*) FROM farmers"), 3);
        QCOMPARE(central(QStringLiteral("SELECT count(*) FROM farmers WHERE station_code = 'A'")), QStringLiteral("1"));
        QCOMPARE(central(QStringLiteral("SELECT count(*) FROM farmer_registry")), QStringLiteral("3"));
    }

    // The program's own sender: from its thread, a weighing saved reaches
    // the centre and the status says so; the server stopped, the status
    // says since when; back, it catches up. Nothing waits on this thread.
    void theBackgroundSenderKeepsTheStatus()
    {
        QVERIFY(sync::writeNetworkSettings({stationDsn(QStringLiteral("A")), QStringLiteral("A")}));
        auto a = station(QStringLiteral("A"));
        sync::SyncService service(a->test.database, nullptr, a->test.clock);
        QList<sync::SyncStatus> seen;
        connect(&service, &sync::SyncService::statusChanged, this,
                [&seen](const sync::SyncStatus &status) { seen << status; });
        service.start();
        QVERIFY(a->weigh(1100));
        QTRY_COMPARE_WITH_TIMEOUT(central(QStringLiteral("SELECT count(*) FROM weighings")), QStringLiteral("1"),
                                  10000);
        QTRY_VERIFY_WITH_TIMEOUT(sync::syncStatusText(service.status()).startsWith(QStringLiteral("Synchronisé à")),
                                 10000);
        QCOMPARE(sync::syncStatusText(service.status()), QStringLiteral("Synchronisé à 10:00"));

        m_server->stop();
        QVERIFY(a->weigh(1200));
        service.requestRound();
        QTRY_COMPARE_WITH_TIMEOUT(sync::syncStatusText(service.status()),
                                  QStringLiteral("Serveur injoignable depuis 10:00"), 15000);
        QCOMPARE(service.status().pendingWeighings, 1);
        QVERIFY(sync::syncStatusToolTip(service.status()).contains(QStringLiteral("1 pesée en attente d'envoi")));

        m_server->start();
        service.requestRound();
        QTRY_COMPARE_WITH_TIMEOUT(central(QStringLiteral("SELECT count(*) FROM weighings")), QStringLiteral("2"),
                                  20000);
        QTRY_COMPARE_WITH_TIMEOUT(sync::syncStatusText(service.status()), QStringLiteral("Synchronisé à 10:00"), 10000);
        service.stop();
        QVERIFY(!seen.isEmpty());
        QVERIFY(sync::writeNetworkSettings({}));
    }

    // A server that stops answering with its connections open (its machine
    // hung, a network that drops without a word): closing the program does
    // not wait for it, whether the round waits for a statement's answer or
    // for the connection to be made; the weighing stays pending and goes
    // once the server answers again.
    void closingDoesNotWaitForAServerThatStoppedAnswering()
    {
        QVERIFY(sync::writeNetworkSettings({stationDsn(QStringLiteral("A")), QStringLiteral("A")}));
        const auto forgetSettings = qScopeGuard([] { sync::writeNetworkSettings({}); });
        auto a = station(QStringLiteral("A"));
        auto service = std::make_unique<sync::SyncService>(a->test.database, nullptr, a->test.clock);
        service->start();
        QVERIFY(a->weigh(1100));
        QTRY_COMPARE_WITH_TIMEOUT(central(QStringLiteral("SELECT count(*) FROM weighings")), QStringLiteral("1"),
                                  10000);

        m_server->freeze();
        auto thaw = qScopeGuard([this] { m_server->thaw(); });
        QVERIFY(a->weigh(1200));
        service->requestRound();
        QTest::qWait(1000); // the round has sent its statement and waits
        QElapsedTimer closing;
        closing.start();
        service->stop();
        QVERIFY2(closing.elapsed() < 5000, qPrintable(QString::number(closing.elapsed())));

        // A new start while the server is still silent: stopped while it
        // connects.
        service = std::make_unique<sync::SyncService>(a->test.database, nullptr, a->test.clock);
        service->start();
        QTest::qWait(1000);
        closing.restart();
        service->stop();
        QVERIFY2(closing.elapsed() < 5000, qPrintable(QString::number(closing.elapsed())));

        thaw.dismiss();
        m_server->thaw();
        service = std::make_unique<sync::SyncService>(a->test.database, nullptr, a->test.clock);
        service->start();
        QTRY_COMPARE_WITH_TIMEOUT(central(QStringLiteral("SELECT count(*) FROM weighings")), QStringLiteral("2"),
                                  20000);
        service->stop();
    }

    // Towards another computer the server's certificate is checked against
    // the chosen CA file: the right one connects (over TLS, with the
    // station's password), another CA's is refused, and without a CA file
    // nothing is even tried. Last, as it turns TLS on for the server.
    void theServersCertificateIsChecked_data()
    {
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("problem");
        const QString right = QStringLiteral("mot de passe de la station A");
        QTest::newRow("the server's CA") << "right/ca.crt" << right << "";
        QTest::newRow("another CA") << "wrong/ca.crt" << right << "certificat";
        QTest::newRow("no CA file") << "" << right << "fichier de certificat";
        QTest::newRow("a wrong password") << "right/ca.crt"
                                          << "pas le bon"
                                          << "mot de passe";
    }
    void theServersCertificateIsChecked()
    {
        QFETCH(QString, caFile);
        QFETCH(QString, password);
        QFETCH(QString, problem);
        const QString host = QStringLiteral("tarvola-test.invalid");
        const QString dir = m_home.path() + QStringLiteral("/tls");
        if (!QFile::exists(dir + QStringLiteral("/right/server.crt"))) {
            QCOMPARE(makeCertificates(dir + QStringLiteral("/right"), host, QStringLiteral("Coop CA")), QString());
            QCOMPARE(makeCertificates(dir + QStringLiteral("/wrong"), host, QStringLiteral("Other CA")), QString());
            m_server->enableTls(dir + QStringLiteral("/right/server.crt"), dir + QStringLiteral("/right/server.key"));
            QVERIFY2(m_server->isRunning(), qPrintable(m_server->failure()));
        }
        auto added =
            runCentral({QStringLiteral("--dsn"), m_server->superuserDsn(m_database), QStringLiteral("add-station"),
                        QStringLiteral("A"), QStringLiteral("--password-stdin")},
                       "mot de passe de la station A\n");
        QCOMPARE(added.exitCode, 0);
        QString dsn = QStringLiteral("host=%1 hostaddr=127.0.0.1 port=%2 dbname=%3 user=tarvola_st_a")
                          .arg(host)
                          .arg(m_server->port())
                          .arg(m_database);
        if (!caFile.isEmpty()) {
            dsn += QStringLiteral(" sslrootcert=") + dir + QLatin1Char('/') + caFile;
        }
        const QString directory = m_home.path() + QStringLiteral("/tls-station-%1").arg(m_case);
        QDir().mkpath(directory);
        TestDatabase local(directory);
        sync::SyncEngine engine(local.database, sync::NetworkSettings{dsn, QStringLiteral("A")},
                                [password] { return std::optional<QString>(password); });
        const auto result = engine.testConnection();
        if (problem.isEmpty()) {
            QVERIFY2(!result, qPrintable(result.value_or(QString())));
            sync::PgConnection direct(*sync::connectionStringFor(dsn), QStringLiteral("mot de passe de la station A"));
            QVERIFY(direct.usesSsl());
        } else {
            QVERIFY(result);
            QVERIFY2(result->contains(problem, Qt::CaseInsensitive), qPrintable(*result));
            // A refused account is not an outage: the server answered.
            QCOMPARE(engine.runOnce().reachedServer, password != QLatin1String("mot de passe de la station A"));
        }
    }
};

QTEST_GUILESS_MAIN(CentralSyncTest)
#include "tst_central_sync.moc"
