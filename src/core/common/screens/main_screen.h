#pragma once

#include "core/common/screens/right_side.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace tarvola {

class AppMenuCubit;
class AuthCubit;
class LeftSide;
class RightSide;
class TopRightSideContent;
class SetupScreen;
class LoginScreen;
struct UserEntity;

// The main window's root: the authentication gate and the working layout.
//
// At creation it asks `authCubit` for the authentication status, then
// follows its states: a progress indicator until the first decisive state;
// the setup screen while no user exists; the login screen while nobody is
// signed in (also while a sign-in runs once a state was decided); the
// working layout (menu pane and working pane) once somebody is signed in.
// The working layout is built anew at every sign-in, so "Accueil" is
// selected again; a new publication of the signed-in user (after their own
// record changed) derives the menu again from the new role and keeps the
// selected content.
//
// Collaborators:
//  - `contentFactory` builds the content of a menu entry (by index) each
//    time it is selected; empty content when it is null or returns null;
//  - `onSignedIn` runs at every AuthAuthenticated publication, before the
//    layout is shown (the scale starts listening there);
//  - `onCleanup` runs once, when the application quits or this screen is
//    destroyed, whichever comes first (the client display and the weight
//    stream are released there).
// The menu state holder belongs to this screen and is closed with it; the
// authentication state holder is shared and never closed here.
class MainScreen : public QWidget {
    Q_OBJECT
public:
    using ContentFactory = RightSide::ContentFactory;

    MainScreen(std::shared_ptr<AuthCubit> authCubit, std::shared_ptr<AppMenuCubit> menuCubit,
               ContentFactory contentFactory = {}, std::function<void()> onSignedIn = {},
               std::function<void()> onCleanup = {}, QWidget *parent = nullptr);
    ~MainScreen() override;

    // Runs with the setup screen each time one is shown (the composition
    // root offers a restore there when copies of the data exist). Set it
    // right after construction: the first state arrives later.
    void setSetupScreenHook(std::function<void(SetupScreen *)> hook) { m_setupScreenHook = std::move(hook); }
    // Runs with the login screen each time one is shown (the composition
    // root adds the head office's network password there when it is
    // needed). Set it right after construction, like the setup hook.
    void setLoginScreenHook(std::function<void(LoginScreen *)> hook) { m_loginScreenHook = std::move(hook); }
    // Runs with the top bar of each new working layout (the composition root
    // adds the head office's status line there).
    void setTopBarHook(std::function<void(TopRightSideContent *)> hook) { m_topBarHook = std::move(hook); }
    // The widget on view: "loadingView", "setupScreen", "loginScreen" or
    // "workingLayout" (by objectName).
    QWidget *currentView() const { return m_current; }
    // The working pane while somebody is signed in, else null.
    RightSide *workingPane() const { return m_rightSide; }

private:
    enum class View { None, Progress, Setup, Login, Working };

    void _showView(View view, const UserEntity *user);
    void _cleanup();

    std::shared_ptr<AuthCubit> m_auth;
    std::shared_ptr<AppMenuCubit> m_menu;
    ContentFactory m_contentFactory;
    std::function<void()> m_onSignedIn;
    std::function<void()> m_onCleanup;
    std::function<void(SetupScreen *)> m_setupScreenHook;
    std::function<void(LoginScreen *)> m_loginScreenHook;
    std::function<void(TopRightSideContent *)> m_topBarHook;
    bool m_authResolved = false;
    bool m_cleanedUp = false;
    View m_view = View::None;
    QPointer<QWidget> m_current;
    LeftSide *m_leftSide = nullptr;
    RightSide *m_rightSide = nullptr;
};

} // namespace tarvola
