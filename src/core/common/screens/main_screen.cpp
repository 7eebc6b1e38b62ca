/*
 * The root widget that shows one of four panes according to AuthCubit's state: a progress ring,
 * setup, login, or the working layout of menu and content. The constructor starts listening, shows
 * progress and then asks for the auth status. _showView replaces the current pane with deferred
 * deletion, or updates the working pane in place when it is announced again. Cleanup runs at most
 * once, from aboutToQuit or from the destructor.
 */
#include "core/common/screens/main_screen.h"

#include "core/common/app_menu_state/app_menu_cubit.h"
#include "core/common/screens/left_side.h"
#include "core/common/screens/main_left_side_content.h"
#include "core/common/screens/top_right_side_content.h"
#include "core/common/widgets/loading_widget.h"
#include "features/authentication/presentation/screens/login_screen.h"
#include "features/authentication/presentation/screens/setup_screen.h"
#include "features/authentication/presentation/state/auth_cubit.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarvola {

MainScreen::MainScreen(std::shared_ptr<AuthCubit> authCubit, std::shared_ptr<AppMenuCubit> menuCubit,
                       ContentFactory contentFactory, std::function<void()> onSignedIn, std::function<void()> onCleanup,
                       QWidget *parent)
    : QWidget(parent), m_auth(std::move(authCubit)), m_menu(std::move(menuCubit)),
      m_contentFactory(std::move(contentFactory)), m_onSignedIn(std::move(onSignedIn)),
      m_onCleanup(std::move(onCleanup))
{
    setObjectName(QStringLiteral("mainScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The application is being torn down while this screen still exists.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &MainScreen::_cleanup);

    // m_authResolved is set by the first state that decides a view; from then on, any state not
    // matched below shows login instead of the progress ring.
    m_auth->listen(this, [this](const AuthState &state) {
        if (const auto *signedIn = std::get_if<AuthAuthenticated>(&state)) {
            m_authResolved = true;
            // Runs before the working pane is built for this user.
            if (m_onSignedIn) {
                m_onSignedIn();
            }
            _showView(View::Working, &signedIn->user);
        } else if (std::holds_alternative<AuthNeedsSetup>(state)) {
            m_authResolved = true;
            _showView(View::Setup, nullptr);
        } else if (std::holds_alternative<AuthUnauthenticated>(state) ||
                   std::holds_alternative<AuthFailureState>(state)) {
            m_authResolved = true;
            _showView(View::Login, nullptr);
        } else {
            _showView(m_authResolved ? View::Login : View::Progress, nullptr);
        }
    });
    // Progress is shown before the status check, so the screen has a pane whatever the check
    // answers.
    _showView(View::Progress, nullptr);
    m_auth->checkAuthStatus();
}

MainScreen::~MainScreen()
{
    // m_cleanedUp makes this call do nothing when aboutToQuit has already run the cleanup.
    _cleanup();
    // Every pane (also those awaiting deferred deletion) listens to the
    // state holders held by this object's members: they go first.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    m_menu->close();
}

void MainScreen::_cleanup()
{
    if (m_cleanedUp) {
        return;
    }
    m_cleanedUp = true;
    if (m_onCleanup) {
        m_onCleanup();
    }
}

void MainScreen::_showView(View view, const UserEntity *user)
{
    // Re-announcing the current view keeps its pane; only Working with a user updates the menu's
    // role and the top bar, and any other repeat is ignored.
    if (view == m_view && m_current) {
        if (view == View::Working && user) {
            // The signed-in user's record was read again: same layout,
            // menu derived from the new role, top bar refreshed.
            m_leftSide->menu()->setRole(user->role);
            m_rightSide->topBar()->setUser(*user);
        }
        return;
    }
    if (m_current) {
        // Deferred: a screen being replaced may still be telling its own
        // listeners about the state that replaces it.
        m_current->hide();
        m_current->deleteLater();
    }
    // Both pointers belonged to the replaced pane; only the Working case sets them again.
    m_leftSide = nullptr;
    m_rightSide = nullptr;
    m_view = view;

    QWidget *next = nullptr;
    switch (view) {
    // None and Progress both show the spinner.
    case View::None:
    case View::Progress: {
        next = new QWidget(this);
        next->setObjectName(QStringLiteral("loadingView"));
        auto *centre = new QVBoxLayout(next);
        auto *ring = new LoadingWidget(AppTheme::primary, next);
        ring->setObjectName(QStringLiteral("authProgress"));
        centre->addWidget(ring, 0, Qt::AlignCenter);
        break;
    }
    case View::Setup: {
        auto *setup = new SetupScreen(m_auth, this);
        // The hook, when set, receives the new screen before it is shown; the login and top-bar
        // hooks work the same way.
        if (m_setupScreenHook) {
            m_setupScreenHook(setup);
        }
        next = setup;
        break;
    }
    case View::Login: {
        auto *login = new LoginScreen(m_auth, this);
        if (m_loginScreenHook) {
            m_loginScreenHook(login);
        }
        next = login;
        break;
    }
    case View::Working: {
        next = new QWidget(this);
        next->setObjectName(QStringLiteral("workingLayout"));
        auto *row = new QHBoxLayout(next);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // The menu pane first: it selects "Accueil" before the working pane
        // reads the menu state.
        m_leftSide = new LeftSide(user ? std::optional(user->role) : std::nullopt, m_menu.get(), next);
        auto auth = m_auth;
        m_rightSide = new RightSide(
            m_menu.get(), m_contentFactory, [auth] { auth->logout(); }, next);
        m_rightSide->topBar()->setUser(user ? std::optional(*user) : std::nullopt);
        if (m_topBarHook) {
            m_topBarHook(m_rightSide->topBar());
        }
        RightSide *rightSide = m_rightSide;
        // Captures the right side as a raw pointer; it and the menu belong to the same pane,
        // `next`, and are deleted with it.
        m_leftSide->menu()->setLeaveGuard([rightSide] { return rightSide->mayLeaveContent(); });
        row->addWidget(m_leftSide);
        row->addWidget(m_rightSide, 1);
        break;
    }
    }
    m_current = next;
    layout()->addWidget(next);
    next->show();
    // Only the login and setup panes take keyboard focus when shown.
    if (view == View::Login || view == View::Setup) {
        next->setFocus();
    }
}

} // namespace tarvola
