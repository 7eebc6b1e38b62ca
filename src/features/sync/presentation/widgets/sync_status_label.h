#pragma once

#include "features/sync/domain/sync_status.h"

#include <QLabel>

namespace tarvola::sync {

class SyncService;

// The top bar's line about the head office ("Synchronisé à 14:32", "12
// pesées en attente d'envoi", "Serveur injoignable depuis 10:05"), its
// French explanation in the tooltip and the accessible description. Never a
// dialog: a failure only changes the text. Hidden for a station without the
// network setting.
class SyncStatusLabel : public QLabel {
    Q_OBJECT
public:
    explicit SyncStatusLabel(SyncService *service, QWidget *parent = nullptr);
    void showStatus(const SyncStatus &status);
};

} // namespace tarvola::sync
