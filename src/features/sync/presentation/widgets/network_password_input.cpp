/*
 * Keeps an optional sign-in password field in step with the sync service. The constructor hides
 * it, applies the current status once, then follows each statusChanged signal through _follow.
 * handOver empties the field and passes any non-empty text on.
 */
#include "features/sync/presentation/widgets/network_password_input.h"

#include "features/sync/presentation/state/sync_service.h"

namespace tarvola::sync {

namespace {
const QString kExplanation =
    QStringLiteral("Mot de passe du serveur du siège pour ce poste. Il reste en mémoire jusqu'à la fermeture du "
                   "programme et n'est écrit nulle part. Sans lui, le poste travaille seul et garde ses pesées.");
}

NetworkPasswordInput::NetworkPasswordInput(SyncService *service, QWidget *parent)
    : AppTextInput(QStringLiteral("Mot de passe réseau (facultatif)"), 0, parent), m_service(service)
{
    setObjectName(QStringLiteral("networkPasswordInput"));
    lineEdit()->setObjectName(QStringLiteral("networkPasswordSignInEdit"));
    lineEdit()->setEchoMode(QLineEdit::Password);
    lineEdit()->setPlaceholderText(QStringLiteral("Envoi des pesées au siège"));
    lineEdit()->setAccessibleDescription(kExplanation);
    lineEdit()->setToolTip(kExplanation);
    hide();
    if (m_service) {
        _follow(m_service->status());
        connect(m_service, &SyncService::statusChanged, this, &NetworkPasswordInput::_follow);
    }
}

void NetworkPasswordInput::_follow(const SyncStatus &status)
{
    if (asksForNetworkPassword(status)) {
        // The error text appears only when the account was refused while a password was present;
        // in every other case it is cleared.
        setErrorText(status.accountRefused && !status.passwordMissing
                         ? QStringLiteral("Le serveur du siège a refusé le dernier mot de passe réseau.")
                         : QString());
        show();
    } else if (lineEdit()->text().isEmpty() && !lineEdit()->hasFocus()) {
        // Hides only when the field is empty and unfocused, so a status change never removes text
        // being typed.
        hide();
    }
}

void NetworkPasswordInput::handOver()
{
    const QString typed = lineEdit()->text();
    // Cleared before the hand-over, so the text leaves the field even when nothing is sent.
    lineEdit()->clear();
    if (!typed.isEmpty() && m_service) {
        m_service->setSessionPassword(typed);
    }
}

} // namespace tarvola::sync
