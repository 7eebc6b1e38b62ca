/*
 * Turns one SyncStatus snapshot into the French wording of the top bar, the longer tooltip behind
 * it, and the choice of whether the sign-in screen asks for the network password. The short text
 * and the tooltip test the same states in the same order (not configured, first round not yet
 * ended, server unreachable, account refused, weighings pending), so both always describe the same
 * case. The tooltip then adds lines for the last success, refused weighings and the last error.
 * The three functions only read the status and keep nothing between calls.
 */
#include "features/sync/domain/sync_status.h"

namespace tarvola::sync {

namespace {
// Hours and minutes only, e.g. 14:32; the date is dropped, so an outage that runs past midnight
// shows only the clock time.
QString hourOf(const QDateTime &time)
{
    return time.toString(QStringLiteral("HH:mm"));
}
QString pendingText(int count)
{
    return count == 1 ? QStringLiteral("1 pesée en attente d'envoi")
                      : QStringLiteral("%1 pesées en attente d'envoi").arg(count);
}
} // namespace

QString syncStatusText(const SyncStatus &status)
{
    if (!status.configured) {
        return {};
    }
    // Before the first round ends, reachable and accountRefused still hold their defaults, so they
    // are not read yet.
    if (!status.known) {
        return QStringLiteral("Connexion au serveur…");
    }
    if (!status.reachable) {
        return QStringLiteral("Serveur injoignable depuis %1").arg(hourOf(status.unreachableSince));
    }
    // Tested only after reachability: a refused account means the server did answer.
    if (status.accountRefused) {
        return status.passwordMissing ? QStringLiteral("Mot de passe réseau manquant")
                                      : QStringLiteral("Mot de passe réseau refusé");
    }
    // A round that ended with an error is never reported as "Synchronisé", even with nothing
    // pending; the pending count is shown instead.
    if (status.pendingWeighings > 0 || !status.lastError.isEmpty()) {
        return pendingText(status.pendingWeighings);
    }
    return QStringLiteral("Synchronisé à %1").arg(hourOf(status.lastSuccess));
}

QString syncStatusToolTip(const SyncStatus &status)
{
    if (!status.configured) {
        return {};
    }
    QStringList lines;
    if (!status.known) {
        lines << QStringLiteral("Connexion au serveur du siège en cours.");
    } else if (!status.reachable) {
        lines << QStringLiteral("Le serveur du siège ne répond pas depuis %1. Les pesées restent enregistrées sur ce "
                                "poste et partiront dès qu'il répondra.")
                     .arg(hourOf(status.unreachableSince));
        lines << pendingText(status.pendingWeighings) + QLatin1Char('.');
    } else if (status.accountRefused) {
        lines << (status.passwordMissing
                      ? QStringLiteral("Le serveur du siège demande le mot de passe réseau de ce poste, qui n'a pas "
                                       "été saisi.")
                      : QStringLiteral("Le serveur du siège a refusé l'utilisateur ou le mot de passe réseau de ce "
                                       "poste."));
        lines << QStringLiteral("Les pesées restent enregistrées sur ce poste et partiront dès que le bon mot de passe "
                                "sera saisi : à la prochaine connexion, ou par un administrateur dans Paramétrages, "
                                "onglet « Réseau ».");
        lines << pendingText(status.pendingWeighings) + QLatin1Char('.');
    } else if (status.pendingWeighings > 0) {
        lines << QStringLiteral("Envoi en cours vers le serveur du siège : %1.")
                     .arg(pendingText(status.pendingWeighings));
    } else {
        lines << QStringLiteral("Toutes les pesées de ce poste sont au siège (dernière synchronisation à %1).")
                     .arg(hourOf(status.lastSuccess));
    }
    // Added only while the server is not reachable, because the reachable branches either name the
    // hour themselves or do not need it.
    if (status.lastSuccess.isValid() && !status.reachable) {
        lines << QStringLiteral("Dernière synchronisation réussie à %1.").arg(hourOf(status.lastSuccess));
    }
    if (status.refusedWeighings > 0) {
        lines << (status.refusedWeighings == 1
                      ? QStringLiteral("1 pesée refusée par le serveur : une modification la renverra.")
                      : QStringLiteral("%1 pesées refusées par le serveur : une modification les renverra.")
                            .arg(status.refusedWeighings));
    }
    // A refused account already has its own explanation above, so its error text is not repeated.
    if (!status.lastError.isEmpty() && !status.accountRefused) {
        lines << QStringLiteral("Dernière erreur : %1").arg(status.lastError);
    }
    return lines.join(QLatin1Char('\n'));
}

// Once the server has answered, only a refusal asks. Before that, or while it is unreachable, a
// missing password asks, so the sign-in screen can ask before any connection. Example: known and
// reachable, not refused, passwordMissing true gives false, because the server took the connection
// without a password.
bool asksForNetworkPassword(const SyncStatus &status)
{
    if (!status.configured) {
        return false;
    }
    if (status.known && status.reachable) {
        return status.accountRefused;
    }
    return status.passwordMissing;
}

} // namespace tarvola::sync
