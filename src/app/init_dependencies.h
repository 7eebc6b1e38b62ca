#pragma once

#include "core/database/database_connection.h"

#include <memory>

namespace tarvola {

namespace head_office {
struct HeadOfficeSettings;
}

// Fills `sl` with every service, repository, use case and state holder of the
// main window, in the fixed order below. Called once per main-window start,
// before the main window is shown; nothing is built here (lazy singletons are
// built at first resolution).
void initDependancies();

// Registration groups, called by initDependancies in this order. Each lives
// in its own file next to this one.
void _initCore();     // clock and preferences store
void _initNetwork();  // ApiClient
void _initDatabase(); // AppDatabase
void _initAppNavigation();
void _initAuthFeature();
void _initParametrages();
void _initProductsFeature();
void _initFarmersFeature();
void _initCompanySettingsFeature();
void _initWeighingContainersFeature();
void _initSerialPortSettingsFeature();
void _initWeightFeature();
void _initWeighingsFeature();
void _initStatisticsFeature();
void _initHomeFeature();
// The station kit (init_station_kit.cpp): the farmer's ticket, the backups
// and the "À propos" screen.
void _initTicketFeature();
void _initBackupFeature();
void _initAboutFeature();
void _initSyncFeature();

// At the head office (after initDependancies): the sign-in and the reporting
// repositories replaced by the central database's (head_office_app.cpp).
void initHeadOfficeDependencies(const head_office::HeadOfficeSettings &settings);

// A connection to "tarvola.db" in the user's documents directory, not yet
// open: the first statement opens it (creating the directory and the file
// when missing) and brings the schema up to date.
std::shared_ptr<db::DatabaseConnection> _openConnection();

} // namespace tarvola
