// The service locator's registrations, row by row: every entry of the main
// window is registered in the fixed order, with its lifetime, and resolves as
// that lifetime promises (one shared instance, or a new one at each call).
// The table below is the one place that says what the registrations must be;
// a registration added or moved without it fails here.
#include "app/init_dependencies.h"
#include "core/common/app_menu_state/app_menu_cubit.h"
#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "core/network/api_client.h"
#include "core/platform/clock.h"
#include "core/platform/preferences_store.h"
#include "features/about/data/repositories/about_repository.h"
#include "features/about/presentation/state/about_cubits.h"
#include "features/authentication/data/datasources/auth_local_data_source.h"
#include "features/authentication/data/datasources/auth_remote_data_source.h"
#include "features/authentication/data/repositories/auth_repository.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/authentication/presentation/state/user_cubits.h"
#include "features/backup/data/repositories/backup_repository.h"
#include "features/backup/presentation/state/backup_cubits.h"
#include "features/backup/presentation/state/backup_monitor.h"
#include "features/client_display/data/services/client_display_service.h"
#include "features/company_settings/data/repositories/company_settings_repository.h"
#include "features/company_settings/presentation/state/company_settings_cubits.h"
#include "features/farmers/data/repositories/farmer_repository.h"
#include "features/farmers/presentation/state/farmer_cubits.h"
#include "features/home/data/repositories/home_repository.h"
#include "features/home/presentation/state/home_cubit.h"
#include "features/parametrages/data/repositories/parametrages_repository.h"
#include "features/parametrages/presentation/state/weighing_form_fields_cubit.h"
#include "features/products/data/repositories/product_repository.h"
#include "features/products/presentation/state/product_cubits.h"
#include "features/serial_port_settings/data/repositories/serial_port_settings_repository.h"
#include "features/serial_port_settings/data/services/serial_port_service.h"
#include "features/serial_port_settings/presentation/state/serial_port_settings_cubits.h"
#include "features/serial_port_settings/presentation/state/test_serial_port_cubit.h"
#include "features/statistics/data/repositories/statistics_repository.h"
#include "features/statistics/data/repositories/weighings_list_repository.h"
#include "features/statistics/presentation/state/statistics_cubit.h"
#include "features/sync/presentation/state/sync_service.h"
#include "features/ticket/presentation/state/weighing_ticket_cubit.h"
#include "features/weighing_containers/data/repositories/weighing_container_repository.h"
#include "features/weighing_containers/presentation/state/weighing_container_cubits.h"
#include "features/weighings/data/repositories/weighing_repository.h"
#include "features/weighings/presentation/state/cancel_weighing_cubit.h"
#include "features/weighings/presentation/state/complete_weighing_cubit.h"
#include "features/weighings/presentation/state/create_weighing_cubit.h"
#include "features/weighings/presentation/state/get_pending_weighings_cubit.h"
#include "features/weight/data/services/weight_stream_service.h"
#include "features/weight/presentation/state/weight_cubit.h"
#include "support/test_environment.h"

#include <QTest>

#include <functional>
#include <typeindex>

using namespace tarvola;
using Lifetime = ServiceLocator::Lifetime;

namespace {

// Short names keep each row of the table on one line.
constexpr Lifetime LS = Lifetime::LazySingleton;
constexpr Lifetime F = Lifetime::Factory;

// One row of the table: `type` is compared with the locator's registration order, `name` labels
// failures and data rows, `lifetime` is the expected one, and `registeredLifetime` asks the
// locator what it actually holds.
struct Registration {
    std::type_index type;
    QString name;
    Lifetime lifetime;
    std::function<Lifetime()> registeredLifetime;
    // Resolves twice; true when both are built and shared exactly as the
    // lifetime says.
    std::function<bool()> resolvesAsDeclared;
};

// Builds a row for T. Both lambdas call the global locator when invoked, not when the row is
// built, so a row can be built before initDependancies and used after.
template <class T> Registration row(const char *name, Lifetime lifetime)
{
    return Registration{std::type_index(typeid(T)), QString::fromLatin1(name), lifetime,
                        [] { return sl.lifetimeOf<T>(); },
                        [lifetime] {
                            const std::shared_ptr<T> first = sl.get<T>();
                            const std::shared_ptr<T> second = sl.get<T>();
                            // Both resolutions must be non-null, and sharing must match the
                            // lifetime. For LS the two pointers must be equal; for F they must
                            // differ. A factory returning the same pointer twice gives (true ==
                            // false), so the row fails.
                            return first && second && ((first == second) == (lifetime == LS));
                        }};
}

// Stringizes the type as written, so a row's name is its spelling in the table, namespace
// included, such as "sync::SyncService".
#define ROW(Type, lifetime) row<Type>(#Type, lifetime)

// In registration order.
QList<Registration> expectedRegistrations()
{
    // Position matters: everyEntryIsRegisteredInOrder compares index by index, so a row must sit
    // where initDependancies registers that type. Moving a registration means moving its row.
    return {
        ROW(PreferencesStore, LS),
        ROW(Clock, LS),
        ROW(ApiClient, LS),
        ROW(AppDatabase, LS),
        ROW(AppMenuCubit, F),
        ROW(IAuthLocalDataSource, LS),
        ROW(AuthRemoteDataSource, LS),
        ROW(IAuthRepo, LS),
        ROW(AuthCubit, LS),
        ROW(CreateLocalUserUseCase, LS),
        ROW(GetUsersUseCase, LS),
        ROW(UpdateUserUseCase, LS),
        ROW(DeleteUserUseCase, LS),
        ROW(CreateUserCubit, F),
        ROW(GetUsersCubit, F),
        ROW(UpdateUserCubit, F),
        ROW(DeleteUserCubit, F),
        ROW(IParametragesLocalDataSource, LS),
        ROW(IParametragesRepository, LS),
        ROW(WeighingFormFieldsCubit, F),
        ROW(IProductLocalDataSource, LS),
        ROW(IProductRepository, LS),
        ROW(GetProductsUseCase, LS),
        ROW(CreateProductUseCase, LS),
        ROW(UpdateProductUseCase, LS),
        ROW(DeleteProductUseCase, LS),
        ROW(GetProductsCubit, F),
        ROW(CreateProductCubit, F),
        ROW(UpdateProductCubit, F),
        ROW(DeleteProductCubit, F),
        ROW(IFarmerLocalDataSource, LS),
        ROW(IFarmerRepository, LS),
        ROW(GetFarmersUseCase, LS),
        ROW(SearchFarmersUseCase, LS),
        ROW(CreateFarmerUseCase, LS),
        ROW(UpdateFarmerUseCase, LS),
        ROW(DeleteFarmerUseCase, LS),
        ROW(GetFarmersCubit, F),
        ROW(CreateFarmerCubit, F),
        ROW(UpdateFarmerCubit, F),
        ROW(DeleteFarmerCubit, F),
        ROW(ICompanySettingsLocalDataSource, LS),
        ROW(ICompanySettingsRepository, LS),
        ROW(GetCompanySettingsUseCase, LS),
        ROW(UpdateCompanySettingsUseCase, LS),
        ROW(GetCompanySettingsCubit, F),
        ROW(UpdateCompanySettingsCubit, F),
        ROW(IWeighingContainerLocalDataSource, LS),
        ROW(IWeighingContainerRepository, LS),
        ROW(GetWeighingContainersUseCase, LS),
        ROW(CreateWeighingContainerUseCase, LS),
        ROW(UpdateWeighingContainerUseCase, LS),
        ROW(DeleteWeighingContainerUseCase, LS),
        ROW(GetWeighingContainersCubit, F),
        ROW(CreateWeighingContainerCubit, F),
        ROW(UpdateWeighingContainerCubit, F),
        ROW(DeleteWeighingContainerCubit, F),
        ROW(ISerialPortSettingsLocalDataSource, LS),
        ROW(ISerialPortService, LS),
        ROW(ISerialPortSettingsRepository, LS),
        ROW(GetSerialPortSettingsUseCase, LS),
        ROW(UpdateSerialPortSettingsUseCase, LS),
        ROW(GetSerialPortSettingsCubit, F),
        ROW(UpdateSerialPortSettingsCubit, F),
        ROW(TestSerialPortCubit, F),
        ROW(WeightStreamService, LS),
        ROW(ClientDisplayService, LS),
        ROW(WeightCubit, LS),
        ROW(IWeighingLocalDataSource, LS),
        ROW(IWeighingRepository, LS),
        ROW(CreateWeighingUseCase, LS),
        ROW(GetPendingWeighingsUseCase, LS),
        ROW(CompleteWeighingUseCase, LS),
        ROW(GenerateWeighingCodeUseCase, LS),
        ROW(CreateWeighingCubit, F),
        ROW(GetPendingWeighingsCubit, F),
        ROW(CompleteWeighingCubit, F),
        ROW(CancelWeighingUseCase, LS),
        ROW(CancelWeighingCubit, F),
        ROW(IStatisticsLocalDataSource, LS),
        ROW(IStatisticsRepository, LS),
        ROW(IWeighingsListLocalDataSource, LS),
        ROW(IWeighingsListRepository, LS),
        ROW(GetStatisticsUseCase, LS),
        ROW(StatisticsCubit, F),
        ROW(IHomeLocalDataSource, LS),
        ROW(IHomeRepository, LS),
        ROW(HomeCubit, F),
        ROW(GetWeighingTicketUseCase, LS),
        ROW(GetWeighingTicketCubit, F),
        ROW(IBackupLocalDataSource, LS),
        ROW(IBackupRepository, LS),
        ROW(RunDailyBackupUseCase, LS),
        ROW(RefreshTodayBackupUseCase, LS),
        ROW(GetLastBackupTimeUseCase, LS),
        ROW(BackupNowUseCase, LS),
        ROW(InspectBackupUseCase, LS),
        ROW(RestoreBackupUseCase, LS),
        ROW(BackupMonitor, LS),
        ROW(GetLastBackupTimeCubit, F),
        ROW(BackupNowCubit, F),
        ROW(InspectBackupCubit, F),
        ROW(RestoreBackupCubit, F),
        ROW(IAboutRepository, LS),
        ROW(GetAboutInfoUseCase, LS),
        ROW(GetAboutInfoCubit, F),
        ROW(sync::SyncService, LS),
    };
}

} // namespace

// m_home lives as long as the test object; the locator is rebuilt around each test function and
// data row.
class RegistrationsTest : public QObject {
    Q_OBJECT

    testing::TemporaryHome m_home;

private slots:
    // QtTest runs init and cleanup around every test function and every data row, so each row
    // resolves from a fresh locator and a lazy singleton from an earlier row is never reused.
    void init() { initDependancies(); }
    void cleanup() { sl.reset(); }

    void everyEntryIsRegisteredInOrder()
    {
        const auto expected = expectedRegistrations();
        const auto order = sl.registrationOrder();
        // Runs to the longer of the two lists, so both a missing registration and an extra one are
        // reported. With 110 registered and 109 rows, index 109 passes the first check and fails
        // the second, naming the extra type.
        for (qsizetype index = 0; index < qMax(qsizetype(order.size()), expected.size()); ++index) {
            const QString wanted = index < expected.size() ? expected.at(index).name : QStringLiteral("(none)");
            // When the locator ran out first, the message names the table row that has no
            // registration.
            QVERIFY2(index < qsizetype(order.size()), qPrintable(QStringLiteral("missing: ") + wanted));
            QVERIFY2(index < expected.size(),
                     qPrintable(QStringLiteral("not in the table: ") + QString::fromLatin1(order.at(index).name())));
            // QVERIFY2 returns on the first failure, so only the first misplaced position is
            // reported in a run.
            QVERIFY2(order.at(index) == expected.at(index).type,
                     qPrintable(QStringLiteral("position %1: expected %2").arg(index).arg(wanted)));
        }
    }

    // One data row per table entry, named after the type, so each failure is reported under the
    // type it concerns.
    void everyEntryResolvesWithItsLifetime_data()
    {
        QTest::addColumn<int>("index");
        const auto expected = expectedRegistrations();
        for (int index = 0; index < expected.size(); ++index) {
            QTest::newRow(qPrintable(expected.at(index).name)) << index;
        }
    }
    void everyEntryResolvesWithItsLifetime()
    {
        QFETCH(int, index);
        // The table is rebuilt for each row and indexed by the fetched number, since the rows hold
        // lambdas and cannot be passed as test data.
        const Registration registration = expectedRegistrations().at(index);
        // Checks the declared lifetime first, then that resolving twice behaves as it promises.
        QCOMPARE(registration.registeredLifetime(), registration.lifetime);
        QVERIFY(registration.resolvesAsDeclared());
    }
};

// Runs with a QCoreApplication only, since nothing here builds a widget.
QTEST_GUILESS_MAIN(RegistrationsTest)
#include "tst_registrations.moc"
