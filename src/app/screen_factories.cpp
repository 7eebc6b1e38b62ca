/*
 * Builds each screen and settings tab of the application, handing every one the state holders it
 * needs through its constructor. Most holders are wrapped in lambdas, so `sl.get` runs only when a
 * tab or view is actually built rather than when its factory is made. The weighings list tab is a
 * pair of functions sharing one WeighingsListCubit: the first builds the tab and loads the list on
 * first use, and the second reloads it once it has loaded. Both the home screen and the list tab
 * open tickets through openWeighingTicket. The restore flow logs the user out after a restore
 * unless the caller gives it another callback.
 */
#include "app/screen_factories.h"

#include "core/common/widgets/app_notice.h"
#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "core/platform/preferences_store.h"
#include "features/about/presentation/screens/about_screen.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/authentication/presentation/state/user_cubits.h"
#include "features/authentication/presentation/widgets/operators_tab.h"
#include "features/backup/data/datasources/backup_local_data_source.h"
#include "features/backup/presentation/widgets/backup_restore_flow.h"
#include "features/backup/presentation/widgets/backup_settings_tab.h"
#include "features/clients/presentation/screens/clients_screen.h"
#include "features/company_settings/domain/usecases/company_settings_use_cases.h"
#include "features/company_settings/presentation/widgets/company_settings_form.h"
#include "features/home/presentation/state/home_cubit.h"
#include "features/parametrages/presentation/widgets/config_pesee_form.h"
#include "features/pesee/presentation/screens/pesee_screen.h"
#include "features/products/presentation/widgets/product_infos_config.h"
#include "features/serial_port_settings/presentation/state/serial_port_settings_cubits.h"
#include "features/serial_port_settings/presentation/state/test_serial_port_cubit.h"
#include "features/serial_port_settings/presentation/widgets/serial_port_config.h"
#include "features/statistics/presentation/state/statistics_cubit.h"
#include "features/statistics/presentation/widgets/weighings_list_tab.h"
#include "features/sync/presentation/screens/network_settings_tab.h"
#include "features/sync/presentation/state/sync_service.h"
#include "features/ticket/presentation/widgets/weighing_ticket_buttons.h"
#include "features/weighing_containers/presentation/widgets/weighing_containers_config.h"
#include "features/weight/data/services/weight_stream_service.h"
#include "features/weight/domain/recognition/frame_family.h"

#include <QPointer>

namespace tarvola {

// Each tab not passed in is a lambda that ParametragesScreen calls with the tab's parent, so a
// form and its holders are created only when that tab is built; the serial-port and operators
// factories are the caller's and are moved in unchanged.
ParametragesScreen *createParametragesScreen(ParametragesScreen::TabFactory serialPortTab,
                                             ParametragesScreen::TabFactory operatorsTab, QWidget *parent)
{
    ParametragesScreen::Tabs tabs;
    tabs.companySettings = [](QWidget *tabParent) -> QWidget * {
        return new CompanySettingsForm(sl.get<GetCompanySettingsCubit>(), sl.get<UpdateCompanySettingsCubit>(),
                                       tabParent);
    };
    tabs.formFields = [](QWidget *tabParent) -> QWidget * {
        return new ConfigPeseeForm(sl.get<WeighingFormFieldsCubit>(), tabParent);
    };
    tabs.products = [](QWidget *tabParent) -> QWidget * {
        return new ProductInfosConfig(sl.get<GetProductsCubit>(), sl.get<CreateProductCubit>(),
                                      sl.get<UpdateProductCubit>(), sl.get<DeleteProductCubit>(), tabParent);
    };
    tabs.containers = [](QWidget *tabParent) -> QWidget * {
        return new WeighingContainersConfig(
            sl.get<GetWeighingContainersCubit>(), sl.get<CreateWeighingContainerCubit>(),
            sl.get<UpdateWeighingContainerCubit>(), sl.get<DeleteWeighingContainerCubit>(), tabParent);
    };
    tabs.serialPort = std::move(serialPortTab);
    tabs.operators = std::move(operatorsTab);
    // Delegates to createBackupSettingsTab, which also builds the restore flow under the same
    // parent; a restore started from this tab therefore ends the session.
    tabs.backups = [](QWidget *tabParent) -> QWidget * { return createBackupSettingsTab(tabParent); };
    tabs.network = [](QWidget *tabParent) -> QWidget * {
        return new sync::NetworkSettingsTab(sl.get<AppDatabase>(), sl.get<PreferencesStore>(),
                                            sl.get<sync::SyncService>().get(), tabParent);
    };
    return new ParametragesScreen(tabs, parent);
}

// The choices follow the order of familyChoices(), each keyed by familyKey and shown with
// familyLabel; recognisedFormat is stored as a function and only evaluated when the caller invokes
// it.
SerialPortConfig::FrameFormatOptions frameFormatOptions()
{
    SerialPortConfig::FrameFormatOptions options;
    // Emptied first, so the choices hold exactly the frame families whatever the struct starts
    // with.
    options.choices.clear();
    for (const FrameFamily family : familyChoices()) {
        options.choices.append({familyKey(family), familyLabel(family)});
    }
    // Reads the current WeightStreamService on every call and gives one of three answers: not
    // connected, the label of the recognised family, or, when connected without recognition, a
    // text that depends on whether a weight was ever read.
    options.recognisedFormat = [] {
        const auto acquisition = sl.get<WeightStreamService>();
        if (!acquisition->isConnected()) {
            return QStringLiteral("balance non connectée");
        }
        const std::optional<FrameFamily> family = acquisition->recognisedFamily();
        if (family) {
            return familyLabel(*family);
        }
        // A lastWeight() that converts to true means frames arrived but no family was recognised;
        // otherwise nothing was received at all.
        return acquisition->lastWeight() ? QStringLiteral("aucun (trames illisibles)")
                                         : QStringLiteral("aucune trame reçue");
    };
    return options;
}

QWidget *createSerialPortConfigTab(QWidget *parent)
{
    // The test cubit is given as a factory, so it is resolved each time the dialog runs a test
    // rather than once when the tab is built.
    return new SerialPortConfig(
        sl.get<GetSerialPortSettingsCubit>(), sl.get<UpdateSerialPortSettingsCubit>(), sl.get<ISerialPortService>(),
        [] { return sl.get<TestSerialPortCubit>(); }, parent, frameFormatOptions());
}

OperatorsTab *createOperatorsTab(QWidget *parent)
{
    return new OperatorsTab(sl.get<GetUsersCubit>(), sl.get<CreateUserCubit>(), sl.get<UpdateUserCubit>(),
                            sl.get<DeleteUserCubit>(), sl.get<AuthCubit>(), parent);
}

ClientsScreen *createClientsScreen(QWidget *parent)
{
    return new ClientsScreen(sl.get<GetFarmersCubit>(), sl.get<CreateFarmerCubit>(), sl.get<UpdateFarmerCubit>(),
                             sl.get<DeleteFarmerCubit>(), parent);
}

// Returns silently without a widget to open over or without an id, as for a weighing that was
// never stored. A refusal from ticketRefusal is shown as a failure notice. Otherwise the dialog
// opens with the id and the weighing code.
void openWeighingTicket(QWidget *over, const WeighingEntity &weighing)
{
    if (!over || !weighing.id) {
        return;
    }
    if (const auto refusal = ticketRefusal(weighing)) {
        AppNotice::showFailure(over, *refusal);
        return;
    }
    // The ticket cubit is resolved only when the dialog asks for it.
    showWeighingTicketDialog(
        over, [] { return sl.get<GetWeighingTicketCubit>(); }, *weighing.id, weighing.weighingCode);
}

// Only the auth cubit, the weight cubit and the farmer search are resolved now; every other holder
// is a lambda the screen calls when the view that uses it opens.
PeseeScreen *createPeseeScreen(QWidget *parent)
{
    return new PeseeScreen(PeseeDependencies{
                               sl.get<AuthCubit>(),
                               sl.get<WeightCubit>(),
                               sl.get<SearchFarmersUseCase>(),
                               [] { return sl.get<GetPendingWeighingsCubit>(); },
                               [] { return sl.get<CreateWeighingCubit>(); },
                               [] { return sl.get<CompleteWeighingCubit>(); },
                               [] { return sl.get<WeighingFormFieldsCubit>(); },
                               [] { return sl.get<GetProductsCubit>(); },
                               [] { return sl.get<GetWeighingContainersCubit>(); },
                               [] { return sl.get<CancelWeighingCubit>(); },
                               [] { return sl.get<GetWeighingTicketCubit>(); },
                           },
                           parent);
}

BackupRestoreFlow *createBackupRestoreFlow(QWidget *owner, std::function<void()> onRestored)
{
    // An empty callback becomes a logout, because a restore replaces the data the current session
    // was built on.
    if (!onRestored) {
        onRestored = [] { sl.get<AuthCubit>()->logout(); };
    }
    // The backup directory is read once, here, and is fixed for the whole life of this flow.
    return new BackupRestoreFlow(sl.get<InspectBackupCubit>(), sl.get<RestoreBackupCubit>(),
                                 sl.get<IBackupLocalDataSource>()->backupDirectory(), std::move(onRestored), owner);
}

BackupSettingsTab *createBackupSettingsTab(QWidget *parent)
{
    // The restore flow is built with the default callback, so a restore from this tab logs the
    // user out.
    auto *tab = new BackupSettingsTab(sl.get<GetLastBackupTimeCubit>(), sl.get<BackupNowCubit>(),
                                      createBackupRestoreFlow(parent),
                                      sl.get<IBackupLocalDataSource>()->backupDirectory(), parent);
    return tab;
}

AboutScreen *createAboutScreen(QWidget *parent)
{
    return new AboutScreen(sl.get<GetAboutInfoCubit>(), parent);
}

StatisticsScreen *createStatisticsScreen(QWidget *parent)
{
    return new StatisticsScreen(sl.get<StatisticsCubit>(), sl.get<AuthCubit>(), createWeighingsListTab(), parent);
}

// Each call makes a new WeighingsListCubit over the repository and adds the ticket row action; the
// statistics screen uses this form.
StatisticsScreen::ListTab createWeighingsListTab()
{
    return createWeighingsListTab(std::make_shared<WeighingsListCubit>(sl.get<IWeighingsListRepository>()),
                                  WeighingsListActions::Tickets);
}

// Both returned functions capture the same cubit shared pointer, which keeps the cubit alive as
// long as the screen keeps them; `build` can run again and still find the loaded list and its
// filter.
StatisticsScreen::ListTab createWeighingsListTab(std::shared_ptr<WeighingsListCubit> cubit,
                                                 WeighingsListActions actions)
{
    // The list's holder lives as long as the screen keeps these functions.
    // It reads the weighings only once the tab is first shown: the dashboard
    // beside it has its own read, and most visits never open the list.
    auto auth = sl.get<AuthCubit>();
    auto clock = sl.get<Clock>();
    // True while the cubit is still in WeighingsListInitial, meaning no load has been requested
    // since it was created.
    const auto neverLoaded = [cubit] { return std::holds_alternative<WeighingsListInitial>(cubit->state()); };
    return StatisticsScreen::ListTab{
        [cubit, auth, clock, neverLoaded, actions](QWidget *parent) -> QWidget * {
            // Only the first build loads, restricted to the signed-in user's id when that user is
            // an operator; later builds reuse the cubit's current state.
            if (neverLoaded()) {
                cubit->loadWeighings(auth->currentUserIdIfOperator());
            }
            // A new export service is made for every tab build, sharing the same clock.
            WeighingsExportService exports(clock);
            // The documents name the station (read off the UI thread).
            exports.setCompanyName([companySettings = sl.get<GetCompanySettingsUseCase>()] {
                const auto settings = companySettings->call();
                // The station name, or an empty QString when the call gives no result or no
                // settings are stored yet.
                return settings && settings->has_value() ? (*settings)->name : QString();
            });
            auto *tab = new WeighingsListTab(cubit, std::move(exports), clock, parent);
            // A completed weighing's ticket, again: the row's context menu
            // or Ctrl+P on the current row.
            if (actions == WeighingsListActions::Tickets) {
                // QPointer turns into null once the tab is destroyed, and openWeighingTicket then
                // returns without doing anything.
                const QPointer<QWidget> owner = tab;
                tab->addRowAction(QStringLiteral("Imprimer le bon"), QKeySequence::Print,
                                  [owner](const WeighingEntity &weighing) { openWeighingTicket(owner, weighing); });
            }
            return tab;
        },
        [cubit, auth, neverLoaded] {
            // Skipped until the first load, so a reload never reads the list before the tab has
            // been shown; when it runs, it uses the restriction of whoever is signed in now.
            if (!neverLoaded()) {
                cubit->refresh(auth->currentUserIdIfOperator());
            }
        },
    };
}

// Overwrites the caller's makeCreateFarmerCubit and openTicket whatever they held; the remaining
// quick actions pass through unchanged.
HomeScreen *createHomeScreen(HomeScreen::QuickActions actions, QWidget *parent, std::shared_ptr<HomeCubit> home)
{
    actions.makeCreateFarmerCubit = [] { return sl.get<CreateFarmerCubit>(); };
    // The ticket dialog opens over the screen, known once it is built.
    auto screen = std::make_shared<QPointer<HomeScreen>>();
    actions.openTicket = [screen](const WeighingEntity &weighing) { openWeighingTicket(*screen, weighing); };
    auto *homeScreen =
        new HomeScreen(home ? std::move(home) : sl.get<HomeCubit>(), sl.get<AuthCubit>(), std::move(actions), parent);
    *screen = homeScreen;
    return homeScreen;
}

} // namespace tarvola
