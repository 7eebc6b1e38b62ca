#pragma once

// A station at the weighing screen, for the weighing screen's tests: the
// application's own main window over its real wiring and a real database
// file, a scale on a virtual serial port (the readings copied to a repeater:
// no customer window), and the first administrator signed in through the
// login screen on "Effectuer pesée". Each step is a function of its own, so
// a test adds its seeds, users and configuration between them. A step that
// fails records the failure: the caller checks QTest::currentTestFailed().
#include "app/app_windows.h"
#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/pesee/presentation/screens/pesee_screen.h"
#include "features/weight/data/services/weight_stream_service.h"
#include "support/serial/scale_simulator.h"
#include "support/serial/virtual_serial.h"
#include "support/sign_in.h"

#include <QAbstractButton>
#include <QTest>

#include <memory>

// Stops the calling test function when a step or helper it called failed.
#define CHECKED(...)                                                                                                   \
    do {                                                                                                               \
        __VA_ARGS__;                                                                                                   \
        if (QTest::currentTestFailed()) {                                                                              \
            return;                                                                                                    \
        }                                                                                                              \
    } while (false)

namespace tarvola::testing::station {

inline const QString kAdministrator = QStringLiteral("admin");
inline const QString kAdministratorPassword = QStringLiteral("motdepasse1");

// A new virtual serial pair in `scale` (replacing the one there), set as the
// station's active port with repeater output; with `simulator`, a scale
// simulator on its far end in it (nothing sent yet).
inline void plugScale(std::unique_ptr<VirtualSerialPair> &scale, std::unique_ptr<ScaleSimulator> *simulator = nullptr)
{
    if (simulator) {
        simulator->reset();
    }
    scale = std::make_unique<VirtualSerialPair>();
    QVERIFY2(scale->isReady(), qPrintable(scale->error()));
    if (simulator) {
#ifdef TARVOLA_SCALE_SIM
        *simulator = std::make_unique<ScaleSimulator>(QStringLiteral(TARVOLA_SCALE_SIM), scale->peerName());
#else
        QFAIL("the scale simulator is given to the tests added by tarvola_add_serial_test(... SIM)");
#endif
    }
    db::SerialPortSettingsCompanion port;
    port.portName = scale->portName();
    port.isActive = true;
    port.outputType = QStringLiteral("repeater");
    sl.get<AppDatabase>()->updateSerialPortSettings(port);
}

// The first administrator, made by the first-run step, then signed out.
inline void createAdministrator()
{
    auto auth = sl.get<AuthCubit>();
    auth->createFirstAdmin(kAdministrator, kAdministratorPassword);
    QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<AuthAuthenticated>(auth->state()), 20000);
    auth->logout();
}

// The main window of `size` in `window`, the administrator signed in
// through the login screen, "Effectuer pesée" chosen (its screen in
// `screen`) and the scale listened to.
template <class ScreenPointer>
void openWeighingScreen(std::unique_ptr<QWidget> &window, ScreenPointer &screen, const QSize &size)
{
    window = createMainApp();
    window->resize(size);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    signInThroughLoginScreen(window.get(), kAdministrator, kAdministratorPassword);
    if (QTest::currentTestFailed()) {
        return;
    }
    QTest::mouseClick(window->findChild<QAbstractButton *>(QStringLiteral("menuEntry1")), Qt::LeftButton);
    QTRY_VERIFY(screen = window->findChild<PeseeScreen *>());
    QTRY_VERIFY_WITH_TIMEOUT(sl.get<WeightStreamService>()->isRunning(), 10000);
}

} // namespace tarvola::testing::station
