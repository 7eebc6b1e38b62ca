#pragma once

#include <QWidget>

namespace tarvola {

class OperatorsTab;

// Composition-root helper: the accounts tab with its state holders resolved
// from the service locator (new ones for the tab, the shared session).
OperatorsTab *createOperatorsTab(QWidget *parent = nullptr);

} // namespace tarvola
