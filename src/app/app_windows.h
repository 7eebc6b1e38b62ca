#pragma once

#include <QJsonObject>
#include <QWidget>

#include <functional>
#include <memory>

namespace tarvola {

class AppMenuCubit;
class AuthCubit;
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

// The head office's main window (a computer whose settings say
// `mode=head-office`, after initHeadOfficeDependencies): the sign-in with the
// head office's account on the central database, then "Accueil" and
// "Statistiques" over every station's weighings, each under a station
// choice. No scale, customer display, backups or sender.
std::unique_ptr<QWidget> createHeadOfficeApp();
QWidget *createHeadOfficeMenuContent(int menuIndex, QWidget *parent, const MenuNavigation &navigate = {});

// A main window's size and state at its start: 1280x800 where the screen
// has room, maximised on a smaller one.
void placeMainWindow(QWidget &window);
// The navigation of a main window's menu (see MenuNavigation), queued on
// `context`'s thread. `nextStep`, when given, holds the `then` of a
// navigation while the new entry's content is built, for the content
// factory to run.
MenuNavigation menuNavigation(std::shared_ptr<AppMenuCubit> menu, std::shared_ptr<AuthCubit> auth,
                              std::shared_ptr<std::function<void(QWidget *)>> nextStep, QObject *context);

// Applies the toolkit-wide settings of a window context: French (France)
// locale, Qt's own French translations of its standard texts, and the theme.
void applyApplicationLook();

} // namespace tarvola
