#pragma once

#include "features/home/presentation/screens/home_screen.h"
#include "features/parametrages/presentation/screens/parametrages_screen.h"
#include "features/statistics/presentation/screens/statistics_screen.h"
#include "features/statistics/presentation/state/weighings_list_cubit.h"
#include "features/weighings/domain/entities/weighing_entity.h"

#include <QWidget>

#include <functional>

namespace tarvola {

class AboutScreen;
class BackupRestoreFlow;
class BackupSettingsTab;
class ClientsScreen;
class OperatorsTab;
class PeseeScreen;

// Composition root: each function builds one screen (or tab) with its state
// holders resolved from the service locator, new ones for that screen and
// the shared session and scale holders. Nothing under features/ reaches the
// locator; the screens receive what they need through their constructors.

// The settings screen; the serial-port and operators tabs are given so that
// a test can replace them.
ParametragesScreen *createParametragesScreen(ParametragesScreen::TabFactory serialPortTab,
                                             ParametragesScreen::TabFactory operatorsTab, QWidget *parent = nullptr);
QWidget *createSerialPortConfigTab(QWidget *parent = nullptr);
OperatorsTab *createOperatorsTab(QWidget *parent = nullptr);
ClientsScreen *createClientsScreen(QWidget *parent = nullptr);
// "Effectuer pesée": the pending list and both forms, each view's holders
// made when it opens.
PeseeScreen *createPeseeScreen(QWidget *parent = nullptr);
// The ticket dialog of a completed weighing over `over` (the home screen's
// last completed, the weighings list); a notice for any other weighing.
void openWeighingTicket(QWidget *over, const WeighingEntity &weighing);
// "Sauvegardes" tab and the restore flow it shares with the backup alert
// and the setup screen: a restore ends the session (the data behind it
// changed), or runs `onRestored` when given.
BackupSettingsTab *createBackupSettingsTab(QWidget *parent = nullptr);
BackupRestoreFlow *createBackupRestoreFlow(QWidget *owner, std::function<void()> onRestored = {});
AboutScreen *createAboutScreen(QWidget *parent = nullptr);
// "Statistiques": the dashboard and the weighings list tab.
StatisticsScreen *createStatisticsScreen(QWidget *parent = nullptr);
// "Accueil": `actions` gives the navigating quick actions; the farmer
// action is filled here. Over `home` when given (the session's holder),
// else over a new holder.
HomeScreen *createHomeScreen(HomeScreen::QuickActions actions, QWidget *parent = nullptr,
                             std::shared_ptr<HomeCubit> home = nullptr);

// The statistics screen's "Liste des pesées" tab: its WeighingsListCubit is
// made here and held by both functions. `build` makes the tab over it (the
// filter stays with the holder when the tab is built again) and, the first
// time, loads it with the signed-in operator's restriction; `reload` loads
// again with the restriction of whoever is signed in, once it was loaded.
StatisticsScreen::ListTab createWeighingsListTab();
// What a list tab offers on a row beside the exports: the farmer's ticket
// (a station's own weighings), or nothing (the head office's).
enum class WeighingsListActions { Tickets, None };
StatisticsScreen::ListTab createWeighingsListTab(std::shared_ptr<WeighingsListCubit> cubit,
                                                 WeighingsListActions actions);

} // namespace tarvola
