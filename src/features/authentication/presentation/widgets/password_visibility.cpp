/*
 * Gives a password field an eye action that switches its echo mode between hidden and plain,
 * keeping the icon and wording in step with the current mode.
 */
#include "features/authentication/presentation/widgets/password_visibility.h"

#include "core/common/widgets/app_theme.h"
#include "features/authentication/presentation/widgets/auth_icons.h"

#include <QAction>
#include <QLineEdit>

namespace tarvola {

void addPasswordVisibilityToggle(QLineEdit *edit, const QString &objectName)
{
    edit->setEchoMode(QLineEdit::Password);
    auto *toggle = edit->addAction(authIcon(AuthIconKind::EyeCrossed, AppTheme::primary), QLineEdit::TrailingPosition);
    toggle->setObjectName(objectName);
    // Derives the icon and wording from the field's current echo mode rather than tracking a flag,
    // so it must run after every mode change.
    const auto refresh = [edit, toggle] {
        const bool hidden = edit->echoMode() == QLineEdit::Password;
        toggle->setIcon(authIcon(hidden ? AuthIconKind::EyeCrossed : AuthIconKind::Eye, AppTheme::primary));
        toggle->setToolTip(hidden ? QStringLiteral("Afficher le mot de passe")
                                  : QStringLiteral("Masquer le mot de passe"));
        toggle->setText(toggle->toolTip());
    };
    refresh();
    // With `edit` as the context object, the connection ends when the field is destroyed.
    QObject::connect(toggle, &QAction::triggered, edit, [edit, refresh] {
        edit->setEchoMode(edit->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
        refresh();
    });
}

} // namespace tarvola
