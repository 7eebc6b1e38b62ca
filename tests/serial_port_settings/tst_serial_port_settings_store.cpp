/*
 * Tests the serial port settings storage chain (local data source over a temporary SQLite
 * database, repository, get and update use cases), the cubits that publish its results, and the
 * service locator's sharing rules. Store builds a fresh chain inside a temporary home for each
 * test, so every test starts from an empty table. rowCount queries the table directly on the
 * database thread to check that saves keep a single row. Failure paths are produced by dropping
 * the table after the schema exists, so that every later SQL statement fails. The cubit tests wait
 * on the event loop because results arrive asynchronously from the database thread.
 */
#include "app/init_dependencies.h"
#include "core/dependencies/service_locator.h"
#include "features/client_display/data/services/client_display_service.h"
#include "features/serial_port_settings/data/datasources/serial_port_settings_local_data_source.h"
#include "features/serial_port_settings/data/repositories/serial_port_settings_repository.h"
#include "features/serial_port_settings/presentation/state/serial_port_settings_cubits.h"
#include "features/serial_port_settings/presentation/state/test_serial_port_cubit.h"
#include "features/weight/presentation/state/weight_cubit.h"
#include "support/test_environment.h"

#include <QtTest>

#include <SQLiteCpp/Database.h>

using namespace tarvola;

namespace {

// Members initialise in declaration order: home, then db under the home path, then the data source
// from db's database and clock, then repository and use cases. Reordering the fields would build a
// member from one not yet constructed.
struct Store {
    testing::TemporaryHome home;
    testing::TestDatabase db{home.path()};
    std::shared_ptr<SerialPortSettingsLocalDataSource> dataSource =
        std::make_shared<SerialPortSettingsLocalDataSource>(db.database, db.clock);
    std::shared_ptr<SerialPortSettingsRepository> repository =
        std::make_shared<SerialPortSettingsRepository>(dataSource);
    std::shared_ptr<GetSerialPortSettingsUseCase> get = std::make_shared<GetSerialPortSettingsUseCase>(repository);
    std::shared_ptr<UpdateSerialPortSettingsUseCase> update =
        std::make_shared<UpdateSerialPortSettingsUseCase>(repository);

    qint64 rowCount()
    {
        // runInDatabaseThread runs the lambda on the database's own thread and hands back its
        // return value. COUNT(*) over the whole table shows how many rows the saves left, whatever
        // their ids.
        return db.database->runInDatabaseThread([](SQLite::Database &connection) {
            return qint64(connection.execAndGet("SELECT COUNT(*) FROM serial_port_settings").getInt64());
        });
    }
};

// Sets every port and output field, with the input and output names, speeds and parities
// differing, so a field lost or swapped on the way through the database breaks the full
// comparison.
SerialPortSettingsEntity sample()
{
    SerialPortSettingsEntity settings;
    settings.portName = QStringLiteral("/dev/ttyUSB0");
    settings.baudRate = 19200;
    settings.dataBits = 7;
    settings.parity = QStringLiteral("even");
    settings.stopBits = 2;
    settings.isActive = true;
    settings.outputType = QStringLiteral("repeater");
    settings.outputPortName = QStringLiteral("/dev/ttyS1");
    settings.outputBaudRate = 4800;
    settings.outputDataBits = 7;
    settings.outputParity = QStringLiteral("odd");
    settings.outputStopBits = 2;
    settings.frameFormat = QStringLiteral("stx-xor");
    return settings;
}

} // namespace

class TestSerialPortSettingsStore : public QObject {
    Q_OBJECT
private slots:
    void emptyTableReadsAsNoRecord();
    void savesOneRowAndUpdatesIt();
    void outputModesAreExactTexts_data();
    void outputModesAreExactTexts();
    void databaseErrorBecomesInternalFailure();
    void cubitsPublishTheirStates();
    void serviceLocatorSharesTheScaleObjects();
};

void TestSerialPortSettingsStore::emptyTableReadsAsNoRecord()
{
    Store store;
    // The result is an outer success-or-failure wrapping an optional record; an empty table must
    // give success holding no record, not a failure.
    const auto result = store.get->call();
    QVERIFY(result.has_value());
    QVERIFY(!result->has_value());
}

void TestSerialPortSettingsStore::savesOneRowAndUpdatesIt()
{
    Store store;
    const QDateTime firstSave(QDate(2024, 3, 15), QTime(10, 0, 5));
    // A fixed time on the test clock lets updatedAt be compared exactly instead of against the
    // wall clock.
    store.db.clock->set(firstSave);
    QVERIFY(store.update->call(sample()).has_value());
    QCOMPARE(store.rowCount(), 1);

    auto read = store.get->call();
    QVERIFY(read.has_value() && read->has_value());
    // The first dereference unwraps the success, the second the optional record.
    SerialPortSettingsEntity stored = **read;
    QVERIFY(stored.id.has_value());
    QCOMPARE(stored.updatedAt, std::optional<QDateTime>(firstSave)); // set by the save, not by the record
    SerialPortSettingsEntity expected = sample();
    // Only id and updatedAt are assigned by the store, so they are copied over; every other field
    // must come back exactly as sample() set it.
    expected.id = stored.id;
    expected.updatedAt = firstSave;
    QCOMPARE(stored, expected);

    // A later save, even of a record without id, updates that same row.
    SerialPortSettingsEntity changed = sample();
    changed.portName = QStringLiteral("/dev/ttyACM0");
    changed.isActive = false;
    // A stale updatedAt in the record must be ignored; the stored value is taken from the clock at
    // save time.
    changed.updatedAt = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    // Sixty seconds later (10:01:05), so the second timestamp cannot be confused with the first.
    const QDateTime secondSave = firstSave.addSecs(60);
    store.db.clock->set(secondSave);
    QVERIFY(store.update->call(changed).has_value());
    QCOMPARE(store.rowCount(), 1);
    read = store.get->call();
    QCOMPARE((*read)->id, stored.id);
    QCOMPARE((*read)->portName, QStringLiteral("/dev/ttyACM0"));
    QCOMPARE((*read)->isActive, false);
    QCOMPARE((*read)->updatedAt, std::optional<QDateTime>(secondSave));
}

void TestSerialPortSettingsStore::outputModesAreExactTexts_data()
{
    QTest::addColumn<QString>("outputType");
    QTest::addColumn<bool>("screen");
    QTest::addColumn<bool>("repeater");
    // Matching is exact and case-sensitive: "Screen" selects neither mode, and any unknown text
    // such as "printer" selects none.
    QTest::newRow("screen") << "screen" << true << false;
    QTest::newRow("repeater") << "repeater" << false << true;
    QTest::newRow("capitalised") << "Screen" << false << false;
    QTest::newRow("other") << "printer" << false << false;
}

void TestSerialPortSettingsStore::outputModesAreExactTexts()
{
    QFETCH(QString, outputType);
    QFETCH(bool, screen);
    QFETCH(bool, repeater);
    SerialPortSettingsEntity settings;
    settings.outputType = outputType;
    QCOMPARE(settings.isScreenMode(), screen);
    QCOMPARE(settings.isRepeaterMode(), repeater);
}

void TestSerialPortSettingsStore::databaseErrorBecomesInternalFailure()
{
    Store store;
    QVERIFY(store.get->call().has_value()); // creates the file and schema
    // With the table gone, every later read or write of serial_port_settings fails in SQLite.
    store.db.database->runInDatabaseThread(
        [](SQLite::Database &connection) { connection.exec("DROP TABLE serial_port_settings"); });
    const auto read = store.get->call();
    QVERIFY(!read.has_value());
    // The read failure is compared whole (message and code 500); the write only needs to be of the
    // Internal kind.
    QCOMPARE(read.error(), InternalFailure(QStringLiteral("Problème interne"), 500));
    const auto write = store.update->call(sample());
    QVERIFY(!write.has_value());
    QCOMPARE(write.error().kind, FailureKind::Internal);
}

void TestSerialPortSettingsStore::cubitsPublishTheirStates()
{
    Store store;
    GetSerialPortSettingsCubit get(store.get);
    UpdateSerialPortSettingsCubit update(store.update);
    // Before any call, both cubits hold their Initial state.
    QVERIFY(std::holds_alternative<GetSerialPortSettingsInitial>(get.state()));
    QVERIFY(std::holds_alternative<UpdateSerialPortSettingsInitial>(update.state()));

    QList<UpdateSerialPortSettingsState> updates;
    // The listener records every emitted state, so the two expected entries must be exactly
    // Loading and then Success, with nothing between.
    update.listen([&](const UpdateSerialPortSettingsState &state) { updates.append(state); });
    update.call(sample());
    // The save finishes on the database thread; QTRY spins the event loop for up to 20 s until
    // both states have arrived.
    QTRY_COMPARE_WITH_TIMEOUT(updates.size(), 2, 20000);
    QVERIFY(std::holds_alternative<UpdateSerialPortSettingsLoading>(updates[0]));
    QVERIFY(std::holds_alternative<UpdateSerialPortSettingsSuccess>(updates[1]));

    get.call();
    // call() switches to Loading synchronously, before the result is back.
    QVERIFY(std::holds_alternative<GetSerialPortSettingsLoading>(get.state()));
    QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<GetSerialPortSettingsSuccess>(get.state()), 20000);
    const auto &loaded = std::get<GetSerialPortSettingsSuccess>(get.state()).value;
    QVERIFY(loaded.has_value());
    // The record read back is the one saved by the update cubit just above.
    QCOMPARE(loaded->portName, QStringLiteral("/dev/ttyUSB0"));

    store.db.database->runInDatabaseThread(
        [](SQLite::Database &connection) { connection.exec("DROP TABLE serial_port_settings"); });
    // Cleared so that index 1 refers to this second save's states.
    updates.clear();
    update.call(sample());
    QTRY_COMPARE_WITH_TIMEOUT(updates.size(), 2, 20000);
    QVERIFY(std::holds_alternative<UpdateSerialPortSettingsFailed>(updates[1]));
    get.call();
    QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<GetSerialPortSettingsFailure>(get.state()), 20000);
}

void TestSerialPortSettingsStore::serviceLocatorSharesTheScaleObjects()
{
    testing::TemporaryHome home;
    // Builds the application's registrations inside the temporary home, so the database file used
    // below is created there.
    _initCore();
    _initDatabase();
    _initSerialPortSettingsFeature();
    _initWeightFeature();
    // One live weight holder and one of each service for the whole window.
    QCOMPARE(sl.get<WeightCubit>(), sl.get<WeightCubit>());
    QCOMPARE(sl.get<WeightStreamService>(), sl.get<WeightStreamService>());
    QCOMPARE(sl.get<ClientDisplayService>(), sl.get<ClientDisplayService>());
    QCOMPARE(sl.get<ISerialPortService>(), sl.get<ISerialPortService>());
    // A new state holder for each screen or dialog that asks.
    QVERIFY(sl.get<GetSerialPortSettingsCubit>() != sl.get<GetSerialPortSettingsCubit>());
    QVERIFY(sl.get<UpdateSerialPortSettingsCubit>() != sl.get<UpdateSerialPortSettingsCubit>());
    QVERIFY(sl.get<TestSerialPortCubit>() != sl.get<TestSerialPortCubit>());
    // The chain reaches the real database file.
    const auto read = sl.get<GetSerialPortSettingsUseCase>()->call();
    // The chain reaches a fresh, empty database, so the read succeeds with no record.
    QVERIFY(read.has_value() && !read->has_value());
    // Clears every registration so later tests do not inherit these objects.
    sl.reset();
}

QTEST_GUILESS_MAIN(TestSerialPortSettingsStore)
#include "tst_serial_port_settings_store.moc"
