#include "app/app_windows.h"

#include "app/screen_factories.h"
#include "core/common/app_menu_state/app_menu_cubit.h"
#include "core/common/app_menu_state/app_menu_item.h"
#include "core/common/screens/main_screen.h"
#include "core/common/widgets/app_theme.h"
#include "core/dependencies/service_locator.h"
#include "features/about/presentation/screens/about_screen.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/authentication/presentation/widgets/operators_tab.h"
#include "features/backup/presentation/state/backup_monitor.h"
#include "features/backup/presentation/widgets/backup_alert_presenter.h"
#include "features/backup/presentation/widgets/backup_restore_flow.h"
#include "features/client_display/data/services/client_display_service.h"
#include "features/client_display/data/services/client_display_window_channel.h"
#include "features/client_display/presentation/screens/client_display_screen.h"
#include "features/clients/presentation/screens/clients_screen.h"
#include "features/company_settings/domain/usecases/company_settings_use_cases.h"
#include "features/pesee/presentation/screens/pesee_screen.h"
#include "features/serial_port_settings/domain/usecases/get_serial_port_settings_usecase.h"
#include "features/weight/data/services/weight_stream_service.h"
#include "features/weight/presentation/state/scale_listening_starter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QLibraryInfo>
#include <QLocale>
#include <QSaveFile>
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

QWidget *createMenuContent(int menuIndex, QWidget *parent)
{
    switch (menuIndex) {
    case AppMenuIndex::Weighing:
        return new PeseeScreen(peseeDependenciesFromLocator(), parent);
    case AppMenuIndex::Clients:
        return createClientsScreen(parent);
    case AppMenuIndex::Settings:
        return createParametragesScreen([](QWidget *tabParent) { return createSerialPortConfigTab(tabParent); },
                                        [](QWidget *tabParent) -> QWidget * { return createOperatorsTab(tabParent); },
                                        parent);
    case AppMenuIndex::About:
        return createAboutScreen(parent);
    default:
        // "Accueil" and "Statistiques" have no content yet.
        return nullptr;
    }
}

std::unique_ptr<QWidget> createMainApp()
{
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("mainApp"));
    window->setWindowTitle(QStringLiteral("Tarvola"));
    window->resize(1280, 800);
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

    // Built before the first sign-in state so that the daily backup starts as
    // soon as the sign-in screen is decided (never before: the backup's
    // statements must not delay it), and problems reach the administrator.
    auto backupMonitor = sl.get<BackupMonitor>();
    QWidget *windowPointer = window.get();
    new BackupAlertPresenter(
        backupMonitor, sl.get<AuthCubit>(),
        [windowPointer] {
            auto *flow = createBackupRestoreFlow(windowPointer);
            QObject::connect(flow, &BackupRestoreFlow::busyChanged, flow, [flow](bool busy) {
                if (!busy) {
                    flow->deleteLater();
                }
            });
            flow->start();
            if (!flow->isBusy()) {
                flow->deleteLater(); // no file chosen
            }
        },
        windowPointer);

    layout->addWidget(new MainScreen(
        sl.get<AuthCubit>(), sl.get<AppMenuCubit>(), &createMenuContent,
        [scaleStarter] { scaleStarter->startScaleListening(); },
        [] {
            // Closing the main window closes the customer display and ends
            // the scale reader; neither is waited for.
            sl.get<ClientDisplayService>()->closeWindow();
            sl.get<WeightStreamService>()->dispose();
        },
        window.get()));
    return window;
}

std::unique_ptr<QWidget> createClientDisplayWindow(const QJsonObject &windowArguments)
{
    auto screen = std::make_unique<ClientDisplayScreen>(windowArguments);
    screen->resize(800, 600);
    // The window id (second argument) names the main window's local server.
    const QString windowId = QCoreApplication::arguments().value(2);
    auto *channel = new ClientDisplayWindowChannel(screen.get());
    ClientDisplayScreen *target = screen.get();
    channel->setMethodCallHandler([target](const QString &method, const QString &argument) {
        return target->handleMethodCall(method, argument);
    });
    QObject::connect(channel, &ClientDisplayWindowChannel::windowOperation, target,
                     [target](const QString &operation, const QJsonObject &arguments) {
                         if (operation == QLatin1String("setTitle")) {
                             target->setWindowTitle(arguments.value(QStringLiteral("title")).toString());
                         } else if (operation == QLatin1String("setFrame")) {
                             target->setGeometry(arguments.value(QStringLiteral("x")).toInt(),
                                                 arguments.value(QStringLiteral("y")).toInt(),
                                                 arguments.value(QStringLiteral("width")).toInt(800),
                                                 arguments.value(QStringLiteral("height")).toInt(600));
                         } else if (operation == QLatin1String("show")) {
                             target->show();
                             target->raise();
                             target->activateWindow();
                         } else if (operation == QLatin1String("close")) {
                             QCoreApplication::quit();
                         }
                     });
    // Without its main window the display has nothing to show.
    QObject::connect(channel, &ClientDisplayWindowChannel::hostGone, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // Support seam: where TARVOLA_CLIENT_DISPLAY_STATE_FILE names a file, the
    // shown state is written there after each update, so what the customer
    // sees can be checked without looking at the screen.
    const QString stateFile = qEnvironmentVariable("TARVOLA_CLIENT_DISPLAY_STATE_FILE");
    if (!stateFile.isEmpty()) {
        QObject::connect(target, &ClientDisplayScreen::displayStateChanged, target, [target, stateFile] {
            QSaveFile file(stateFile);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(QJsonDocument(target->stateSnapshot()).toJson(QJsonDocument::Compact));
                file.commit();
            }
        });
    }
    channel->connectToHost(windowId);
    return screen;
}

} // namespace tarvola
