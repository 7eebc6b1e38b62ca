#pragma once

#include "core/common/screens/main_screen.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QtTest>

namespace tarvola::testing {

// Signs in through the main window's login screen as a station's staff
// would: waits for the login screen, types the name and the password, presses
// Enter and waits for the working layout.
inline void signInThroughLoginScreen(QWidget *window, const QString &username, const QString &password)
{
    auto *main = window->findChild<MainScreen *>();
    QVERIFY(main);
    QTRY_COMPARE_WITH_TIMEOUT(main->currentView()->objectName(), QStringLiteral("loginScreen"), 20000);
    auto *user = window->findChild<QLineEdit *>(QStringLiteral("usernameEdit"));
    auto *secret = window->findChild<QLineEdit *>(QStringLiteral("passwordEdit"));
    QVERIFY(user && secret);
    user->clear();
    secret->clear();
    QTest::keyClicks(user, username);
    QTest::keyClicks(secret, password);
    QTest::keyClick(secret, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(main->currentView()->objectName(), QStringLiteral("workingLayout"), 20000);
}

} // namespace tarvola::testing
