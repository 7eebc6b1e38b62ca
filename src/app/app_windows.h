#pragma once

#include <QJsonObject>
#include <QWidget>

#include <functional>
#include <memory>

namespace tarvola {

class HomeCubit;

// The two kinds of top-level window the entry can start. Both are built
// after the QApplication exists; the main window after initDependancies().
std::unique_ptr<QWidget> createMainApp();
// Selects another entry of the main screen's menu, as a click on it would,
// when the signed-in user's role has it; `then` (may be empty) runs on the
// entry's new content once it is built. Runs after the caller returns, so a
// screen may ask for its own replacement.
using MenuNavigation = std::function<void(int menuIndex, std::function<void(QWidget *content)> then)>;

// The home screen's state holder: the main window keeps one for each
// session, so that going back to "Accueil" does not read everything again.
using HomeHolder = std::function<std::shared_ptr<HomeCubit>()>;

// The content of a menu entry (by its index), built anew at each selection;
// nullptr for an entry without content. `navigate` serves the screens that
// lead to other entries (the home screen's quick actions); without it they
// offer no such action. `home` gives the home screen's holder; without it
// each home screen has a new one.
QWidget *createMenuContent(int menuIndex, QWidget *parent, const MenuNavigation &navigate = {},
                           const HomeHolder &home = {});
std::unique_ptr<QWidget> createClientDisplayWindow(const QJsonObject &windowArguments);

// Applies the toolkit-wide settings of a window context: French (France)
// locale, Qt's own French translations of its standard texts, and the theme.
void applyApplicationLook();

} // namespace tarvola
