// The customer display as the application starts it ("multi_window <id>
// <arguments JSON>"), for the tests that check what the customer sees: the
// same window as the application's own executable builds, which in addition
// writes its shown state (ClientDisplayScreen::stateSnapshot(), JSON) to the
// file named by TARVOLA_CLIENT_DISPLAY_STATE_FILE after each update.
#include "app/app_windows.h"
#include "core/utils/window_arguments.h"
#include "features/client_display/presentation/screens/client_display_screen.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QScreen>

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
                // Beside what it shows, where the window is and whether it
                // may take the keyboard.
                QJsonObject state = screen->stateSnapshot();
                const QRect frame = screen->frameGeometry();
                state.insert(QStringLiteral("frame"), QJsonArray{frame.x(), frame.y(), frame.width(), frame.height()});
                const QRect available = screen->screen()->availableGeometry();
                state.insert(QStringLiteral("screen"),
                             QJsonArray{available.x(), available.y(), available.width(), available.height()});
                state.insert(QStringLiteral("takesFocus"),
                             !screen->testAttribute(Qt::WA_ShowWithoutActivating) ||
                                 !screen->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
                file.write(QJsonDocument(state).toJson(QJsonDocument::Compact));
                file.commit();
            }
        });
    }
    window->show();
    return app.exec();
}
