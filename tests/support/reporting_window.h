#pragma once

// The application's own main window over its real wiring and a real
// database file, for the reporting screens' tests: every rule that reads
// "now" sees Friday 15 March 2024 at 10:00; the first administrator "admin"
// (password "motdepasse1") and operators (password "motdepasse2") exist.
#include "app/app_windows.h"
#include "app/init_dependencies.h"
#include "core/common/screens/main_screen.h"
#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "features/authentication/domain/usecases/create_local_user_use_case.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "support/test_environment.h"

#include <QLabel>
#include <QTest>

namespace tarvola::testing {

inline QDateTime march2024(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute));
}

class ReportingWindow {
public:
    // Before the window: the registrations, the clock, the users.
    void setUp(const QStringList &operators)
    {
        initDependancies();
        auto clock = std::make_shared<FakeClock>(march2024(15, 10));
        sl.registerLazySingleton<Clock>([clock] { return clock; });
        auto auth = sl.get<AuthCubit>();
        auth->createFirstAdmin(QStringLiteral("admin"), QStringLiteral("motdepasse1"));
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<AuthAuthenticated>(auth->state()), 20000);
        for (const QString &username : operators) {
            UserEntity user;
            user.username = username;
            user.passwordHash = QStringLiteral("motdepasse2");
            QVERIFY(sl.get<CreateLocalUserUseCase>()->call(user).has_value());
        }
    }

    void open()
    {
        m_window = createMainApp();
        m_window->resize(1280, 800);
        m_window->show();
    }

    void tearDown()
    {
        m_window.reset();
        sl.reset();
    }

    // Signs out, then in: the working layout shows "Accueil".
    void signIn(const QString &username, const QString &password)
    {
        auto auth = sl.get<AuthCubit>();
        auth->logout();
        auth->login(username, password);
        auto *main = m_window->findChild<MainScreen *>();
        QTRY_COMPARE_WITH_TIMEOUT(main->currentView()->objectName(), QStringLiteral("workingLayout"), 20000);
    }

    QWidget *window() const { return m_window.get(); }
    AppDatabase &database() { return *sl.get<AppDatabase>(); }
    qint64 userId(const QString &username) { return database().getUserByUsername(username)->id; }

    template <class T = QLabel> T *find(const QString &name) const { return m_window->findChild<T *>(name); }

    // The text of a label, or a text that says it is missing.
    QString text(const QString &name) const
    {
        auto *label = find(name);
        return label ? label->text() : QStringLiteral("<absent %1>").arg(name);
    }

private:
    TemporaryHome m_home;
    std::unique_ptr<QWidget> m_window;
};

} // namespace tarvola::testing
