#pragma once

#include <QJsonObject>
#include <QWidget>

#include <memory>

namespace tarvola {

// The two kinds of top-level window the entry can start. Both are built
// after the QApplication exists; the main window after initDependancies().
std::unique_ptr<QWidget> createMainApp();
// The content of a menu entry (by its index), built anew at each selection;
// nullptr for an entry without content.
QWidget *createMenuContent(int menuIndex, QWidget *parent);
std::unique_ptr<QWidget> createClientDisplayWindow(const QJsonObject &windowArguments);

// Applies the toolkit-wide settings of a window context: French (France)
// locale, Qt's own French translations of its standard texts, and the theme.
void applyApplicationLook();

} // namespace tarvola
