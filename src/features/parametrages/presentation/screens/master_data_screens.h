#pragma once

#include "features/parametrages/presentation/screens/parametrages_screen.h"

namespace tarvola {

class ClientsScreen;

// Composition-root helpers: build the screens of this area with their state
// holders resolved from the service locator (each holder a new instance).
// The serial-port and operators tabs come from their own features.
ParametragesScreen *createParametragesScreen(ParametragesScreen::TabFactory serialPortTab,
                                             ParametragesScreen::TabFactory operatorsTab, QWidget *parent = nullptr);
ClientsScreen *createClientsScreen(QWidget *parent = nullptr);

} // namespace tarvola
