/*
 * Signs in once as an administrator through the real login screen, then opens each administrator
 * menu entry, each settings tab and the new-weighing form. For each view it records a label with
 * the main window's minimum size hint whenever that hint exceeds 1024x600. Empty labels from views
 * that fit are dropped before a single check, so one failure message names every oversized view.
 * initTestCase must run first: it creates the first administrator, logs out, then builds, sizes
 * and shows the window.
 */
#include "app/app_windows.h"
#include "app/init_dependencies.h"
#include "core/common/app_menu_state/app_menu_item.h"
#include "core/common/screens/main_screen.h"
#include "core/dependencies/service_locator.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/parametrages/presentation/screens/parametrages_screen.h"
#include "features/pesee/presentation/screens/pesee_screen.h"
#include "support/sign_in.h"
#include "support/test_environment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTabWidget>
#include <QTest>

using namespace tarvola;

// Every screen fits a small station display (1024x600) at the default font:
// the main window's minimum size, with each menu entry (each settings tab,
// the first weighing form) on view, never exceeds it.
class ScreenSizesTest : public QObject {
    Q_OBJECT

    testing::TemporaryHome m_home;
    std::unique_ptr<QWidget> m_window;

    // Returns an empty string when the minimum size hint fits within 1024 by 600, otherwise "what:
    // WxH". For example, with what = "X" and a hint of 1100x580, the width is over 1024, so the
    // result is "X: 1100x580".
    QString tooLarge(const QString &what) const
    {
        const QSize minimum = m_window->minimumSizeHint();
        if (minimum.width() <= 1024 && minimum.height() <= 600) {
            return {};
        }
        return QStringLiteral("%1: %2x%3").arg(what).arg(minimum.width()).arg(minimum.height());
    }

private slots:
    void initTestCase()
    {
        initDependancies();
        auto auth = sl.get<AuthCubit>();
        auth->createFirstAdmin(QStringLiteral("admin"), QStringLiteral("motdepasse1"));
        // QTRY retries until the cubit reaches AuthAuthenticated or 20 s pass; only then is the
        // logout issued, so the window opens on the login screen.
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<AuthAuthenticated>(auth->state()), 20000);
        auth->logout();
        m_window = createMainApp();
        m_window->resize(1024, 600);
        m_window->show();
        testing::signInThroughLoginScreen(m_window.get(), QStringLiteral("admin"), QStringLiteral("motdepasse1"));
    }

    void cleanupTestCase()
    {
        // The window is released before the service locator is reset.
        m_window.reset();
        sl.reset();
    }

    void everyScreenFitsTheSmallDisplay()
    {
        QStringList found;
        for (const AppMenuItem &item : getMenuItemsForRole(UserRole::Admin)) {
            auto *entry = m_window->findChild<QAbstractButton *>(QStringLiteral("menuEntry%1").arg(item.index));
            QVERIFY(entry);
            QTest::mouseClick(entry, Qt::LeftButton);
            QTest::qWait(200); // lists and forms fill in
            found << tooLarge(item.title);
            // Applies to every menu entry whose click leaves a ParametragesScreen among the
            // window's children; each tab is selected in turn and measured under its own tab text.
            if (auto *settings = m_window->findChild<ParametragesScreen *>()) {
                for (int tab = 0; tab < settings->tabBar()->count(); ++tab) {
                    settings->tabBar()->setCurrentIndex(tab);
                    QTest::qWait(100);
                    found << tooLarge(settings->tabBar()->tabText(tab));
                }
            }
            if (auto *weighing = m_window->findChild<PeseeScreen *>()) {
                weighing->showNewWeighing();
                QTest::qWait(300);
                found << tooLarge(QStringLiteral("Nouvelle pesée"));
                // Returns the weighing screen to its list after measuring, so the next entry
                // starts from the list view.
                weighing->showList();
            }
        }
        // Screens that fit produced empty strings; removing them leaves only the oversized views,
        // joined with "; " in the failure message.
        found.removeAll(QString());
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(ScreenSizesTest)
#include "tst_screen_sizes.moc"
