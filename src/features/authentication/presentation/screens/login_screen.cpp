/*
 * Builds the sign-in form inside an AuthCardFrame: a subtitle, a user name field and a password
 * field with a visibility toggle. Keyboard and button events lead to submit. submit validates both
 * fields and passes the trimmed name and the untouched password to AuthCubit::login. The frame
 * follows the cubit's sign-in state, which can disable the button. submit checks that the button
 * is enabled, so neither Enter nor a click starts a second sign-in while one runs.
 * addOptionalField and setSubtitle adjust the form after construction.
 */
#include "features/authentication/presentation/screens/login_screen.h"

#include "core/common/widgets/app_text_input.h"
#include "core/common/widgets/app_theme.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/authentication/presentation/widgets/auth_card_frame.h"
#include "features/authentication/presentation/widgets/auth_icons.h"
#include "features/authentication/presentation/widgets/password_visibility.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvola {

LoginScreen::LoginScreen(std::shared_ptr<AuthCubit> authCubit, QWidget *parent)
    : QWidget(parent), m_auth(std::move(authCubit))
{
    setObjectName(QStringLiteral("loginScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new AuthCardFrame(400, QStringLiteral("Se connecter"), QStringLiteral("loginButton"), this);
    layout->addWidget(m_frame);

    m_subtitle = new QLabel(QStringLiteral("Système de gestion des pesées"));
    m_subtitle->setObjectName(QStringLiteral("loginSubtitle"));
    // Plain text, so a subtitle given through setSubtitle is never read as rich text.
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setProperty("role", QStringLiteral("subtitle"));
    m_frame->content()->addWidget(m_subtitle);
    m_frame->content()->addSpacing(12);

    m_username = new AppTextInput(QStringLiteral("Nom d'utilisateur"));
    m_username->setObjectName(QStringLiteral("usernameInput"));
    m_username->lineEdit()->setObjectName(QStringLiteral("usernameEdit"));
    m_username->lineEdit()->addAction(authIcon(AuthIconKind::Person, AppTheme::primary), QLineEdit::LeadingPosition);
    m_username->setValidationRule([](const QString &text) {
        // Only blank after trimming counts as empty, matching the trimmed name that submit sends.
        return text.trimmed().isEmpty() ? QStringLiteral("Veuillez entrer votre nom d'utilisateur") : QString();
    });
    m_frame->content()->addWidget(m_username);

    m_password = new AppTextInput(QStringLiteral("Mot de passe"));
    m_password->setObjectName(QStringLiteral("passwordInput"));
    m_password->lineEdit()->setObjectName(QStringLiteral("passwordEdit"));
    m_password->lineEdit()->addAction(authIcon(AuthIconKind::Lock, AppTheme::primary), QLineEdit::LeadingPosition);
    addPasswordVisibilityToggle(m_password->lineEdit(), QStringLiteral("passwordVisibilityToggle"));
    m_password->setValidationRule([](const QString &text) {
        // Not trimmed: a password of spaces is accepted and sent as typed.
        return text.isEmpty() ? QStringLiteral("Veuillez entrer votre mot de passe") : QString();
    });
    m_frame->content()->addWidget(m_password);

    // Enter in the name field moves to the password instead of submitting.
    connect(m_username->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { m_password->lineEdit()->setFocus(Qt::TabFocusReason); });
    connect(m_password->lineEdit(), &QLineEdit::returnPressed, this, &LoginScreen::submit);
    connect(m_frame->submitButton(), &QPushButton::clicked, this, &LoginScreen::submit);
    setTabOrder(m_username->lineEdit(), m_password->lineEdit());
    setTabOrder(m_password->lineEdit(), m_frame->submitButton());

    m_frame->followSignIn(m_auth);
    m_frame->setInitialFocus(m_username->lineEdit());
    // Focusing the screen itself places the cursor in the user name field.
    setFocusProxy(m_username->lineEdit());
}

void LoginScreen::addOptionalField(AppTextInput *field)
{
    m_frame->content()->addWidget(field);
    connect(field->lineEdit(), &QLineEdit::returnPressed, this, &LoginScreen::submit);
    // Inserts the field into the Tab chain between the password and the button, replacing their
    // direct link.
    setTabOrder(m_password->lineEdit(), field->lineEdit());
    setTabOrder(field->lineEdit(), m_frame->submitButton());
}

void LoginScreen::setSubtitle(const QString &text)
{
    m_subtitle->setText(text);
}

void LoginScreen::submit()
{
    // The button is the busy flag: while the frame keeps it disabled, neither Enter nor a click
    // starts a second sign-in.
    if (!m_frame->submitButton()->isEnabled()) {
        return;
    }
    // Both are validated before testing either, so both fields show their messages at once.
    const bool usernameValid = m_username->validate();
    const bool passwordValid = m_password->validate();
    if (!usernameValid || !passwordValid) {
        return;
    }
    m_auth->login(m_username->text().trimmed(), m_password->text());
}

} // namespace tarvola
