// The customer display as the application starts it ("multi_window <id>
// <arguments JSON>"), for the tests that check what the customer sees: the
// same window as the application's own executable builds, which in addition
// writes its shown state (ClientDisplayScreen::stateSnapshot(), JSON) to the
// file named by TARVOLA_CLIENT_DISPLAY_STATE_FILE after each update.
#include "app/app_windows.h"
#include "core/utils/window_arguments.h"
#include "features/client_display/presentation/screens/client_display_screen.h"

#include <QApplication>
#include <QJsonDocument>
#include <QSaveFile>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarvola"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarvola"));
    tarvola::applyApplicationLook();

    const tarvola::WindowStart start = tarvola::windowStartFor(QApplication::arguments());
    if (start.kind != tarvola::WindowKind::ClientDisplay) {
        return 2;
    }
    auto window = tarvola::createClientDisplayWindow(start.windowArguments);
    auto *screen = qobject_cast<tarvola::ClientDisplayScreen *>(window.get());
    if (!screen) {
        return 3;
    }
    const QString stateFile = qEnvironmentVariable("TARVOLA_CLIENT_DISPLAY_STATE_FILE");
    if (!stateFile.isEmpty()) {
        QObject::connect(screen, &tarvola::ClientDisplayScreen::displayStateChanged, screen, [screen, stateFile] {
            QSaveFile file(stateFile);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(QJsonDocument(screen->stateSnapshot()).toJson(QJsonDocument::Compact));
                file.commit();
            }
        });
    }
    window->show();
    return app.exec();
}
