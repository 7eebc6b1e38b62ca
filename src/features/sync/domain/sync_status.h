#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace tarvola::sync {

// What the top bar says about the head office, as the sender last saw it.
struct SyncStatus {
    bool configured = false;
    // At least one round has ended since the program started.
    bool known = false;
    bool reachable = false;
    QDateTime lastSuccess;      // end of the last round that reached the server
    QDateTime unreachableSince; // first failed round of the current outage
    int pendingWeighings = 0;
    int refusedWeighings = 0;
    QString lastError; // French
    // No password at hand for the server: none in the keyring (or this
    // session's memory) and none typed at sign-in.
    bool passwordMissing = false;
    // The server answered but refused the account (no password, a wrong
    // one, or an unknown user).
    bool accountRefused = false;
    bool operator==(const SyncStatus &) const = default;
};

// "Synchronisé à 14:32", "12 pesées en attente d'envoi", "Serveur
// injoignable depuis 10:05"; empty for a station without the setting.
QString syncStatusText(const SyncStatus &status);
// The French sentence that explains it (the tooltip and the accessible
// description).
QString syncStatusToolTip(const SyncStatus &status);

// Whether the sign-in screen asks for the network password: the station is
// configured and the server refused the account, or no password is at hand
// and the server has not (yet) taken the connection without one. A server
// that accepts the station without a password (a local socket, ~/.pgpass)
// is never asked for one.
bool asksForNetworkPassword(const SyncStatus &status);

} // namespace tarvola::sync

Q_DECLARE_METATYPE(tarvola::sync::SyncStatus)
