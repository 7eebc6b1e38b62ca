#include "app/app_windows.h"
#include "app/init_dependencies.h"
#include "core/dependencies/service_locator.h"
#include "core/platform/single_instance.h"
#include "core/utils/window_arguments.h"
#include "features/head_office/data/central_session.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>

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

    // One main window per user: a second start shows the first one and ends.
    const QString lockFile = tarvola::SingleInstance::defaultLockFilePath();
    auto claim = tarvola::SingleInstance::claim(lockFile);
    if (claim.outcome == tarvola::SingleInstance::Outcome::AlreadyRunning) {
        tarvola::SingleInstance::askRunningInstanceToShow(lockFile);
        QMessageBox box(QMessageBox::Information, QStringLiteral("Tarvola"),
                        tarvola::SingleInstance::alreadyRunningMessage());
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 0;
    }
    if (claim.outcome == tarvola::SingleInstance::Outcome::Unavailable) {
        // Said in French, with the reason (a read-only or full disk); the
        // station starts all the same (an administrator may still save the
        // data to a USB key), and the database says what it can do.
        qWarning().noquote() << "Instance unique non garantie:" << claim.error;
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Tarvola"),
                        tarvola::SingleInstance::unavailableMessage(claim));
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }

    tarvola::initDependancies();
    // A head office's computer reads every station's weighings from the
    // central database instead of weighing.
    const tarvola::head_office::HeadOfficeSettings headOffice = tarvola::head_office::readHeadOfficeSettings();
    if (headOffice.isHeadOffice) {
        tarvola::initHeadOfficeDependencies(headOffice);
    }
    int status = 0;
    {
        auto window = headOffice.isHeadOffice ? tarvola::createHeadOfficeApp() : tarvola::createMainApp();
        if (claim.instance) {
            QWidget *shown = window.get();
            claim.instance->setShowRequestHandler([shown] {
                shown->showNormal();
                shown->raise();
                shown->activateWindow();
            });
        }
        window->show();
        status = app.exec();
        if (claim.instance) {
            claim.instance->setShowRequestHandler({});
        }
    }
    // Release singletons (state holders, services, the database thread)
    // while the application object still exists.
    tarvola::sl.reset();
    return status;
}
