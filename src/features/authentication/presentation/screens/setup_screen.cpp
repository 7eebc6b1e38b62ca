/*
 * Builds the first-run form that creates the station's administrator inside an AuthCardFrame. The
 * constructor adds the sections in card order, then the keyboard wiring. The three field pointers
 * must exist before _connectKeyboard and any later offerRestore link them. submit validates all
 * three fields and hands the trimmed name and the untouched password to
 * AuthCubit::createFirstAdmin. The frame follows the cubit's sign-in state, which can disable the
 * button; submit checks it. offerRestore can add, once, a band offering to restore a backup
 * through a caller-supplied function.
 */
#include "features/authentication/presentation/screens/setup_screen.h"

#include "core/common/widgets/app_text_input.h"
#include "core/common/widgets/app_theme.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/authentication/presentation/widgets/auth_card_frame.h"
#include "features/authentication/presentation/widgets/auth_icons.h"
#include "features/authentication/presentation/widgets/password_visibility.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvola {

SetupScreen::SetupScreen(std::shared_ptr<AuthCubit> authCubit, QWidget *parent)
    : QWidget(parent), m_auth(std::move(authCubit))
{
    setObjectName(QStringLiteral("setupScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new AuthCardFrame(450, QStringLiteral("Créer le compte"), QStringLiteral("createAccountButton"), this);
    layout->addWidget(m_frame);

    // The order sets the sections' places in the card, and _connectKeyboard needs the fields these
    // calls create.
    _addWelcome();
    _addUsernameInput();
    _addPasswordInputs();
    _addAdministratorNote();
    _connectKeyboard();

    // Lets the frame track the cubit's sign-in state, including disabling the button that submit
    // checks.
    m_frame->followSignIn(m_auth);
    m_frame->setInitialFocus(m_username->lineEdit());
    setFocusProxy(m_username->lineEdit());
}

// The card's sections, top to bottom, added to the card in this order.

// "Configuration initiale" and the welcome line.
void SetupScreen::_addWelcome()
{
    auto *subtitle = new QLabel(QStringLiteral("Configuration initiale"));
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setProperty("role", QStringLiteral("heading"));
    m_frame->content()->addWidget(subtitle);
    auto *welcome =
        new QLabel(QStringLiteral("Bienvenue ! Veuillez créer votre compte administrateur pour commencer."));
    welcome->setAlignment(Qt::AlignCenter);
    welcome->setWordWrap(true);
    welcome->setProperty("role", QStringLiteral("subtitle"));
    m_frame->content()->addWidget(welcome);
    m_frame->content()->addSpacing(8);
}

// The administrator's login name: three characters at least.
void SetupScreen::_addUsernameInput()
{
    m_username = new AppTextInput(QStringLiteral("Nom d'utilisateur"));
    m_username->setObjectName(QStringLiteral("usernameInput"));
    m_username->lineEdit()->setObjectName(QStringLiteral("usernameEdit"));
    m_username->lineEdit()->addAction(authIcon(AuthIconKind::Person, AppTheme::primary), QLineEdit::LeadingPosition);
    m_username->setValidationRule([](const QString &text) {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty()) {
            return QStringLiteral("Veuillez entrer un nom d'utilisateur");
        }
        // Counts UTF-16 units after trimming: "  ab " becomes "ab", two long, and is refused.
        if (trimmed.size() < 3) {
            return QStringLiteral("Le nom d'utilisateur doit contenir au moins 3 caractères");
        }
        return QString();
    });
    m_frame->content()->addWidget(m_username);
}

// The password (four characters at least) and its confirmation, each
// with its visibility toggle.
void SetupScreen::_addPasswordInputs()
{
    m_password = new AppTextInput(QStringLiteral("Mot de passe"));
    m_password->setObjectName(QStringLiteral("passwordInput"));
    m_password->lineEdit()->setObjectName(QStringLiteral("passwordEdit"));
    m_password->lineEdit()->addAction(authIcon(AuthIconKind::Lock, AppTheme::primary), QLineEdit::LeadingPosition);
    addPasswordVisibilityToggle(m_password->lineEdit(), QStringLiteral("passwordVisibilityToggle"));
    m_password->setValidationRule([](const QString &text) {
        if (text.isEmpty()) {
            return QStringLiteral("Veuillez entrer un mot de passe");
        }
        // The password is not trimmed, so spaces count: "   a" is four characters and accepted.
        if (text.size() < 4) {
            return QStringLiteral("Le mot de passe doit contenir au moins 4 caractères");
        }
        return QString();
    });
    m_frame->content()->addWidget(m_password);

    m_confirmation = new AppTextInput(QStringLiteral("Confirmer le mot de passe"));
    m_confirmation->setObjectName(QStringLiteral("confirmationInput"));
    m_confirmation->lineEdit()->setObjectName(QStringLiteral("confirmationEdit"));
    m_confirmation->lineEdit()->addAction(authIcon(AuthIconKind::LockOutline, AppTheme::primary),
                                          QLineEdit::LeadingPosition);
    addPasswordVisibilityToggle(m_confirmation->lineEdit(), QStringLiteral("confirmationVisibilityToggle"));
    // Compares with the password as it stands when validated, so editing the password later is
    // only caught at the next submit.
    m_confirmation->setValidationRule([this](const QString &text) {
        if (text.isEmpty()) {
            return QStringLiteral("Veuillez confirmer le mot de passe");
        }
        if (text != m_password->text()) {
            return QStringLiteral("Les mots de passe ne correspondent pas");
        }
        return QString();
    });
    m_frame->content()->addWidget(m_confirmation);
}

// The note that this account is the main administrator's.
void SetupScreen::_addAdministratorNote()
{
    // Created without a parent; adding it to the card's layout makes the card own it.
    auto *note = new QFrame;
    note->setObjectName(QStringLiteral("setupNote"));
    note->setProperty("role", QStringLiteral("band"));
    auto *noteLayout = new QHBoxLayout(note);
    auto *noteIcon = new QLabel;
    noteIcon->setPixmap(authIcon(AuthIconKind::Info, AppTheme::primary).pixmap(20, 20));
    noteLayout->addWidget(noteIcon, 0, Qt::AlignTop);
    auto *noteText = new QLabel(QStringLiteral("Ce compte sera le compte administrateur principal. Vous pourrez "
                                               "ensuite créer d'autres utilisateurs."));
    noteText->setWordWrap(true);
    noteText->setProperty("role", QStringLiteral("bandText"));
    noteLayout->addWidget(noteText, 1);
    m_frame->content()->addWidget(note);
}

// Enter moves from field to field and submits from the last; Tab walks
// them in the same order, then reaches the button.
void SetupScreen::_connectKeyboard()
{
    connect(m_username->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { m_password->lineEdit()->setFocus(Qt::TabFocusReason); });
    connect(m_password->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { m_confirmation->lineEdit()->setFocus(Qt::TabFocusReason); });
    connect(m_confirmation->lineEdit(), &QLineEdit::returnPressed, this, &SetupScreen::submit);
    connect(m_frame->submitButton(), &QPushButton::clicked, this, &SetupScreen::submit);
    setTabOrder(m_username->lineEdit(), m_password->lineEdit());
    setTabOrder(m_password->lineEdit(), m_confirmation->lineEdit());
    setTabOrder(m_confirmation->lineEdit(), m_frame->submitButton());
}

void SetupScreen::offerRestore(std::function<void(QWidget *)> start)
{
    // Only the first call builds the band; later calls are ignored and their functions dropped.
    if (std::exchange(m_restoreOffered, true)) {
        return;
    }
    auto *offer = new QFrame;
    offer->setObjectName(QStringLiteral("restoreOffer"));
    offer->setProperty("role", QStringLiteral("band"));
    auto *offerLayout = new QVBoxLayout(offer);
    auto *text = new QLabel(QStringLiteral("Des sauvegardes de Tarvola se trouvent sur cet ordinateur. Si le disque a "
                                           "été remplacé ou la base de données effacée, restaurez la dernière plutôt "
                                           "que de repartir d'une station vide."));
    text->setObjectName(QStringLiteral("restoreOfferText"));
    text->setWordWrap(true);
    text->setProperty("role", QStringLiteral("bandText"));
    offerLayout->addWidget(text);
    auto *restore = new QPushButton(QStringLiteral("Restaurer une sauvegarde…"));
    restore->setObjectName(QStringLiteral("restoreFromSetupButton"));
    offerLayout->addWidget(restore);
    // Appended at the end of the card content, after the administrator note.
    m_frame->content()->addWidget(offer);
    connect(restore, &QPushButton::clicked, this, [this, start = std::move(start)] {
        // An empty function leaves the button without effect; otherwise it receives this screen.
        if (start) {
            start(this);
        }
    });
    // Tab follows the card from top to bottom: the offer stands above the
    // main button.
    setTabOrder(m_confirmation->lineEdit(), restore);
    setTabOrder(restore, m_frame->submitButton());
}

void SetupScreen::submit()
{
    // Ignores Enter and clicks while the frame keeps the button disabled, so no second creation
    // starts.
    if (!m_frame->submitButton()->isEnabled()) {
        return;
    }
    // All three are validated before any is tested, so every invalid field shows its message at
    // once.
    const bool usernameValid = m_username->validate();
    const bool passwordValid = m_password->validate();
    const bool confirmationValid = m_confirmation->validate();
    if (!usernameValid || !passwordValid || !confirmationValid) {
        return;
    }
    // The name is sent trimmed, as its rule checked it; the password is sent as typed, as the
    // confirmation compared it.
    m_auth->createFirstAdmin(m_username->text().trimmed(), m_password->text());
}

} // namespace tarvola
