#include "app/app_windows.h"
#include "core/dependencies/init_dependencies.h"
#include "core/dependencies/service_locator.h"
#include "core/utils/window_arguments.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The toolkit comes first: standard paths and the preferences store are
    // reachable only once it exists.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarvola"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarvola"));
    // The installed desktop entry, so the desktop matches the window to its
    // menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tarvola.Tarvola"));
    tarvola::applyApplicationLook();

    const tarvola::WindowStart start = tarvola::windowStartFor(QApplication::arguments());
    if (start.kind == tarvola::WindowKind::ClientDisplay) {
        // No registry and no database in this window context.
        auto window = tarvola::createClientDisplayWindow(start.windowArguments);
        window->show();
        return app.exec();
    }

    tarvola::initDependancies();
    int status = 0;
    {
        auto window = tarvola::createMainApp();
        window->show();
        status = app.exec();
    }
    // Release singletons (state holders, services, the database thread)
    // while the application object still exists.
    tarvola::sl.reset();
    return status;
}
