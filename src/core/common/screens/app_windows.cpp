/*
 * Sets up the French locale, Qt's own French translations and the theme. It builds the top-level
 * window that holds MainScreen, and an empty, titled window for the client display.
 */
#include "core/common/screens/app_windows.h"

#include "core/common/app_menu_state/app_menu_cubit.h"
#include "core/common/screens/main_screen.h"
#include "core/common/widgets/app_theme.h"
#include "core/dependencies/service_locator.h"
#include "features/authentication/presentation/state/auth_cubit.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QVBoxLayout>

namespace tarvola {

void applyApplicationLook()
{
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // Parented to qApp so it lasts as long as the application; if loading fails it is deleted
    // right away instead of being installed.
    auto *translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
    } else {
        delete translator;
    }
    AppTheme::apply(*qApp);
}

std::unique_ptr<QWidget> createMainApp()
{
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("mainApp"));
    window->setWindowTitle(QStringLiteral("Tarvola"));
    window->resize(1280, 800);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // MainScreen receives an empty content factory and two empty callbacks; it checks both
    // callbacks before calling either one.
    layout->addWidget(new MainScreen(sl.get<AuthCubit>(), sl.get<AppMenuCubit>(), {}, {}, {}, window.get()));
    return window;
}

std::unique_ptr<QWidget> createClientDisplayWindow(const QJsonObject &windowArguments)
{
    // The arguments are ignored, and the window has no content of its own.
    Q_UNUSED(windowArguments);
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("clientDisplay"));
    window->setWindowTitle(QStringLiteral("Affichage client"));
    return window;
}

} // namespace tarvola
