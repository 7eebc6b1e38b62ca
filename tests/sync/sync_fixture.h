/*
 * Runs the tarvola-central command as a child process and builds a Station for the sync tests: its
 * own test database, a weighing data source, a repository and a sync engine, all sharing that
 * database. prepareCoopDatabase chains central commands in order (init, stations, then the head
 * office), and each QCOMPARE returns early on failure.
 */
#pragma once

#include "features/products/data/datasources/product_local_data_source.h"
#include "features/sync/data/pg_connection.h"
#include "features/sync/data/sync_engine.h"
#include "features/weighings/data/datasources/weighing_local_data_source.h"
#include "features/weighings/data/repositories/weighing_repository.h"
#include "features/weighings/domain/usecases/weighing_use_cases.h"
#include "support/postgres/private_postgres.h"
#include "support/test_environment.h"

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QProcess>
#include <QTest>

namespace tarvola::testing {

// tarvola-central as a user runs it: exit code and the merged output.
struct CommandResult {
    int exitCode = -1;
    QString output;
};
// Merges stderr into stdout and closes stdin after the optional input, so a command reading stdin
// sees its end. The exit code is -1 when the process crashed. The output is trimmed.
inline CommandResult runCentral(const QStringList &args, const QByteArray &input = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(TARVOLA_CENTRAL), args);
    process.waitForStarted();
    if (!input.isEmpty()) {
        process.write(input);
    }
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll()).trimmed()};
}

// A fresh central database `name` on `server`, made by tarvola-central as a
// head office would: its schema, the stations NORD and SUD, and the head
// office's account "siege" with `headOfficePassword`.
inline void prepareCoopDatabase(PrivatePostgres &server, const QString &name, const QByteArray &headOfficePassword)
{
    // Any failing QCOMPARE returns from here and skips the later steps. The caller must check
    // QTest::currentTestFailed().
    server.createDatabase(name);
    const QString dsn = server.superuserDsn(name);
    QCOMPARE(runCentral({QStringLiteral("--dsn"), dsn, QStringLiteral("init")}).exitCode, 0);
    for (const QString &code : {QStringLiteral("NORD"), QStringLiteral("SUD")}) {
        QCOMPARE(runCentral({QStringLiteral("--dsn"), dsn, QStringLiteral("add-station"), code}).exitCode, 0);
    }
    // The password goes through stdin with a trailing newline, never on the command line.
    QCOMPARE(runCentral({QStringLiteral("--dsn"), dsn, QStringLiteral("add-head-office"), QStringLiteral("siege"),
                         QStringLiteral("--password-stdin")},
                        headOfficePassword + '\n')
                 .exitCode,
             0);
}

// One station: its own database file, its use cases, and its sender.
struct Station {
    // Members are built in declaration order, and test comes first, so test.database exists before
    // the data source and the engine take it. The engine's password callback always gives no
    // password.
    Station(const QString &directory, const QString &code, const QString &dsn)
        : test(directory), code(code), dataSource(std::make_shared<WeighingLocalDataSource>(test.database)),
          repository(std::make_shared<WeighingRepository>(dataSource)),
          engine(test.database, sync::NetworkSettings{dsn, code}, [] { return std::optional<QString>(); })
    {
    }

    // A first weighing as the form stores it.
    qint64 weigh(double weight1, std::optional<qint64> farmerId = std::nullopt,
                 std::optional<double> price = std::nullopt, std::optional<qint64> productId = std::nullopt)
    {
        WeighingEntity weighing;
        // The date comes from the fake clock, so it is fixed unless the test sets it.
        weighing.weighingDate1 = test.clock->now();
        weighing.weight1 = weight1;
        weighing.movement = QStringLiteral("Entree");
        weighing.farmerId = farmerId;
        weighing.productId = productId;
        weighing.productPrice = price;
        weighing.status = WeighingStatus::inProgress;
        CreateWeighingUseCase create(repository);
        const auto created = create.call(weighing);
        // Returns 0 when the use case gave no value.
        return created ? created->id : 0;
    }
    // Scans every weighing for the id and gives a default-constructed entity when none matches. It
    // assumes getAllWeighings succeeded.
    WeighingEntity pending(qint64 id)
    {
        const auto all = repository->getAllWeighings(std::nullopt);
        for (const auto &weighing : all.value()) {
            if (weighing.id == id) {
                return weighing;
            }
        }
        return {};
    }
    bool complete(qint64 id, double weight2)
    {
        CompleteWeighingUseCase use(repository, test.clock);
        // Feeds the stored row with its second weight. The result is true only when the use case
        // returned a value.
        return use.call(CompleteWeighingParams{pending(id), weight2, std::nullopt, std::nullopt}).has_value();
    }
    qint64 addFarmer(const QString &name, const QString &phone)
    {
        db::FarmersCompanion farmer;
        farmer.name = name;
        farmer.phone = phone;
        return test.database->insertFarmer(farmer);
    }
    qint64 scalar(const std::string &sql)
    {
        // Runs on the database thread and returns the first column of the first row as a 64-bit
        // integer.
        return test.database->runInDatabaseThread(
            [&](SQLite::Database &db) { return qint64(db.execAndGet(sql).getInt64()); });
    }

    TestDatabase test;
    QString code;
    std::shared_ptr<WeighingLocalDataSource> dataSource;
    std::shared_ptr<WeighingRepository> repository;
    sync::SyncEngine engine;
};

} // namespace tarvola::testing
