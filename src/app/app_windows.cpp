#include "app/app_windows.h"

#include "app/screen_factories.h"
#include "core/common/app_menu_state/app_menu_cubit.h"
#include "core/common/app_menu_state/app_menu_item.h"
#include "core/common/screens/main_screen.h"
#include "core/common/screens/top_right_side_content.h"
#include "core/common/widgets/app_theme.h"
#include "core/dependencies/service_locator.h"
#include "core/utils/async.h"
#include "features/about/presentation/screens/about_screen.h"
#include "features/authentication/presentation/screens/login_screen.h"
#include "features/authentication/presentation/screens/setup_screen.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/authentication/presentation/widgets/auth_icons.h"
#include "features/authentication/presentation/widgets/operators_tab.h"
#include "features/backup/data/datasources/backup_local_data_source.h"
#include "features/backup/presentation/state/backup_monitor.h"
#include "features/backup/presentation/widgets/backup_alert_presenter.h"
#include "features/backup/presentation/widgets/backup_restore_flow.h"
#include "features/client_display/data/services/client_display_service.h"
#include "features/client_display/data/services/client_display_window_channel.h"
#include "features/client_display/presentation/screens/client_display_screen.h"
#include "features/client_display/presentation/widgets/client_display_placer.h"
#include "features/clients/presentation/screens/clients_screen.h"
#include "features/company_settings/domain/usecases/company_settings_use_cases.h"
#include "features/home/presentation/screens/home_screen.h"
#include "features/home/presentation/state/home_cubit.h"
#include "features/pesee/presentation/screens/pesee_screen.h"
#include "features/serial_port_settings/domain/usecases/get_serial_port_settings_use_case.h"
#include "features/statistics/presentation/screens/statistics_screen.h"
#include "features/sync/presentation/state/sync_service.h"
#include "features/sync/presentation/widgets/network_password_input.h"
#include "features/sync/presentation/widgets/sync_status_label.h"
#include "features/weight/data/services/weight_stream_service.h"
#include "features/weight/presentation/state/scale_listening_starter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTranslator>
#include <QVBoxLayout>

namespace tarvola {

void applyApplicationLook()
{
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    auto *translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
    } else {
        delete translator;
    }
    AppTheme::apply(*qApp);
}

namespace {
// The step after navigating to "Effectuer pesée" for a new weighing.
void showNewWeighingIn(QWidget *content)
{
    if (auto *weighing = qobject_cast<PeseeScreen *>(content)) {
        weighing->showNewWeighing();
    }
}
} // namespace

QWidget *createMenuContent(int menuIndex, QWidget *parent, const MenuNavigation &navigate, const HomeHolder &home)
{
    switch (menuIndex) {
    case AppMenuIndex::Home: {
        HomeScreen::QuickActions actions;
        if (navigate) {
            actions.newWeighing = [navigate] { navigate(AppMenuIndex::Weighing, showNewWeighingIn); };
            actions.showStatistics = [navigate] { navigate(AppMenuIndex::Statistics, {}); };
        }
        return createHomeScreen(std::move(actions), parent, home ? home() : nullptr);
    }
    case AppMenuIndex::Statistics:
        return createStatisticsScreen(parent);
    case AppMenuIndex::Weighing:
        return createPeseeScreen(parent);
    case AppMenuIndex::Clients:
        return createClientsScreen(parent);
    case AppMenuIndex::Settings:
        return createParametragesScreen([](QWidget *tabParent) { return createSerialPortConfigTab(tabParent); },
                                        [](QWidget *tabParent) -> QWidget * { return createOperatorsTab(tabParent); },
                                        parent);
    case AppMenuIndex::About:
        return createAboutScreen(parent);
    default:
        return nullptr;
    }
}

void placeMainWindow(QWidget &window)
{
    // 1280x800 where the screen has room. On a smaller station screen
    // (1024x600) the window opens maximised: the window manager then fits it
    // with its title bar into what the desktop leaves (a plain resize to the
    // available size would put the title bar on top of it, off the screen).
    QSize size(1280, 800);
    bool maximised = false;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize available = screen->availableGeometry().size();
        maximised = available.width() < size.width() || available.height() < size.height();
        size = size.boundedTo(available);
    }
    window.resize(size); // the size to come back to; a resize clears the maximised state
    if (maximised) {
        window.setWindowState(Qt::WindowMaximized);
    }
}

MenuNavigation menuNavigation(std::shared_ptr<AppMenuCubit> menu, std::shared_ptr<AuthCubit> auth,
                              std::shared_ptr<std::function<void(QWidget *)>> nextStep, QObject *context)
{
    const std::weak_ptr<AppMenuCubit> weakMenu = menu;
    return [weakMenu, auth, nextStep, context](int menuIndex, std::function<void(QWidget *)> then) {
        QMetaObject::invokeMethod(
            context,
            [weakMenu, auth, nextStep, menuIndex, then = std::move(then)] {
                const auto menuCubit = weakMenu.lock();
                const auto &user = auth->signedInUser();
                if (!menuCubit || menuCubit->isClosed() || !user) {
                    return;
                }
                for (const AppMenuItem &item : getMenuItemsForRole(user->role)) {
                    if (item.index == menuIndex) {
                        if (nextStep) {
                            *nextStep = then;
                        }
                        menuCubit->changeAppMenu(item);
                        if (nextStep) {
                            *nextStep = nullptr;
                        }
                        return;
                    }
                }
            },
            Qt::QueuedConnection);
    };
}

std::unique_ptr<QWidget> createMainApp()
{
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("mainApp"));
    window->setWindowTitle(QStringLiteral("Tarvola"));
    placeMainWindow(*window);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);

    // Starts the scale after each sign-in; the company name (read off the UI
    // thread) titles the customer display in screen mode.
    auto companySettings = sl.get<GetCompanySettingsUseCase>();
    auto *scaleStarter = new ScaleListeningStarter(
        sl.get<GetSerialPortSettingsUseCase>(),
        [companySettings]() -> std::optional<QString> {
            const auto settings = companySettings->call();
            if (!settings || !settings->has_value()) {
                return std::nullopt;
            }
            return (*settings)->name;
        },
        sl.get<WeightCubit>(), sl.get<ClientDisplayService>(), window.get());

    // The customer display is placed away from this window's controls.
    const QPointer<QWidget> mainWindow = window.get();
    sl.get<ClientDisplayService>()->setMainWindowFrame(
        [mainWindow] { return mainWindow && mainWindow->isVisible() ? mainWindow->frameGeometry() : QRect(); });

    // Built before the first sign-in state so that the daily backup starts as
    // soon as the sign-in screen is decided (never before: the backup's
    // statements must not delay it), and problems reach the administrator.
    auto backupMonitor = sl.get<BackupMonitor>();
    QWidget *windowPointer = window.get();
    // A restore started from a dialog or a screen that has no flow of its
    // own: the flow lives until it is done.
    const auto runRestoreFlow = [](QWidget *owner, std::function<void()> onRestored) {
        auto *flow = createBackupRestoreFlow(owner, std::move(onRestored));
        QObject::connect(flow, &BackupRestoreFlow::busyChanged, flow, [flow](bool busy) {
            if (!busy) {
                flow->deleteLater();
            }
        });
        flow->start();
        if (!flow->isBusy()) {
            flow->deleteLater(); // no file chosen
        }
    };
    new BackupAlertPresenter(
        backupMonitor, sl.get<AuthCubit>(), [windowPointer, runRestoreFlow] { runRestoreFlow(windowPointer, {}); },
        windowPointer);

    // Navigation asked by a screen goes through the menu state, so the menu
    // pane marks the new entry; the step for the new content waits in
    // `nextStep` while the content factory builds it.
    auto menu = sl.get<AppMenuCubit>();
    auto auth = sl.get<AuthCubit>();
    auto nextStep = std::make_shared<std::function<void(QWidget *)>>();
    const MenuNavigation navigate = menuNavigation(menu, auth, nextStep, window.get());
    // "Accueil" keeps its figures between visits within a session: one
    // holder from a sign-in to the sign-out, none of it carried into the
    // next session (the holder also reads again for another user or scope,
    // after any write to the data, and on another day).
    auto sessionHome = std::make_shared<std::shared_ptr<HomeCubit>>();
    auth->listen(window.get(), [sessionHome](const AuthState &state) {
        if (!std::holds_alternative<AuthAuthenticated>(state) && *sessionHome) {
            (*sessionHome)->close();
            sessionHome->reset();
        }
    });
    const HomeHolder home = [sessionHome] {
        if (!*sessionHome) {
            *sessionHome = sl.get<HomeCubit>();
        }
        return *sessionHome;
    };
    auto contentFactory = [navigate, nextStep, home](int menuIndex, QWidget *parent) {
        QWidget *content = createMenuContent(menuIndex, parent, navigate, home);
        if (content && *nextStep) {
            const auto step = std::exchange(*nextStep, nullptr);
            step(content);
        }
        return content;
    };

    auto *mainScreen = new MainScreen(
        auth, menu, contentFactory, [scaleStarter] { scaleStarter->startScaleListening(); },
        [] {
            // Closing the main window closes the customer display and ends
            // the scale reader; neither is waited for.
            sl.get<ClientDisplayService>()->closeWindow();
            sl.get<WeightStreamService>()->dispose();
            // The round under way ends (bounded by the connect time-out);
            // what it did not confirm is sent at the next start.
            sl.get<sync::SyncService>()->stop();
        },
        window.get());
    // No user: a new station, or one whose disk was replaced or whose
    // database was deleted. When copies of its data exist, the setup screen
    // offers to restore one (then the sign-in follows) beside creating a new
    // administrator. The folder is looked at off the UI thread.
    mainScreen->setSetupScreenHook([auth, runRestoreFlow](SetupScreen *setup) {
        const auto backups = sl.get<IBackupLocalDataSource>();
        runThenDeliver(
            setup, [backups] { return backups->hasCopies(); },
            [setup, auth, runRestoreFlow](bool hasCopies) {
                if (hasCopies) {
                    setup->offerRestore([auth, runRestoreFlow](QWidget *owner) {
                        runRestoreFlow(owner, [auth] { auth->checkAuthStatus(); });
                    });
                }
            });
    });
    // The sender to the head office runs from the sign-in screen on; its
    // status line sits in the top bar of every working layout.
    auto syncService = sl.get<sync::SyncService>();
    syncService->start();
    // Without a keyring (or with nothing, or a refused password, in it) the
    // login screen asks for the network password; it reaches the sender
    // only once the local sign-in succeeded.
    mainScreen->setLoginScreenHook([auth, syncService](LoginScreen *login) {
        auto *field = new sync::NetworkPasswordInput(syncService.get());
        field->lineEdit()->addAction(authIcon(AuthIconKind::LockOutline, AppTheme::primary),
                                     QLineEdit::LeadingPosition);
        login->addOptionalField(field);
        auth->listen(field, [field](const AuthState &state) {
            if (std::holds_alternative<AuthAuthenticated>(state)) {
                field->handOver();
            }
        });
    });
    mainScreen->setTopBarHook([syncService](TopRightSideContent *topBar) {
        topBar->addStatusWidget(new sync::SyncStatusLabel(syncService.get()));
    });
    // Ctrl+N from every screen of the working layout: the first weighing form
    // (leaving a screen with unsaved input asks first, as the menu does).
    auto *newWeighingKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), window.get());
    newWeighingKey->setContext(Qt::WindowShortcut);
    QObject::connect(newWeighingKey, &QShortcut::activated, mainScreen, [mainScreen, navigate] {
        RightSide *pane = mainScreen->workingPane();
        if (!pane) {
            return;
        }
        if (auto *weighing = qobject_cast<PeseeScreen *>(pane->content())) {
            weighing->startNewWeighing();
            return;
        }
        if (pane->mayLeaveContent()) {
            navigate(AppMenuIndex::Weighing, showNewWeighingIn);
        }
    });
    layout->addWidget(mainScreen);
    return window;
}

std::unique_ptr<QWidget> createClientDisplayWindow(const QJsonObject &windowArguments)
{
    auto screen = std::make_unique<ClientDisplayScreen>(windowArguments);
    screen->resize(800, 600);
    auto *placer = new ClientDisplayPlacer(screen.get(), ClientDisplayPlacer::defaultStateFilePath());
    // The window id (second argument) names the main window's local server.
    const QString windowId = QCoreApplication::arguments().value(2);
    auto *channel = new ClientDisplayWindowChannel(screen.get());
    ClientDisplayScreen *target = screen.get();
    channel->setMethodCallHandler([target](const QString &method, const QString &argument) {
        return target->handleMethodCall(method, argument);
    });
    QObject::connect(channel, &ClientDisplayWindowChannel::windowOperation, target,
                     [target, placer](const QString &operation, const QJsonObject &arguments) {
                         if (operation == QLatin1String("setTitle")) {
                             target->setWindowTitle(arguments.value(QStringLiteral("title")).toString());
                         } else if (operation == QLatin1String("setFrame")) {
                             placer->place(arguments);
                         } else if (operation == QLatin1String("show")) {
                             placer->show();
                         } else if (operation == QLatin1String("close")) {
                             QCoreApplication::quit();
                         }
                     });
    // Without its main window the display has nothing to show.
    QObject::connect(channel, &ClientDisplayWindowChannel::hostGone, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    channel->connectToHost(windowId);
    return screen;
}

} // namespace tarvola
