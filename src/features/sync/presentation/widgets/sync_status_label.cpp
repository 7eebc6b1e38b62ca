/*
 * Shows the sync service's status as one plain-text caption. The constructor needs a non-null
 * service, paints its current status and then repaints on each statusChanged signal.
 */
#include "features/sync/presentation/widgets/sync_status_label.h"

#include "core/common/widgets/app_theme.h"
#include "features/sync/presentation/state/sync_service.h"

namespace tarvola::sync {

SyncStatusLabel::SyncStatusLabel(SyncService *service, QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("syncStatusLabel"));
    setTextFormat(Qt::PlainText);
    setProperty("role", QStringLiteral("caption"));
    showStatus(service->status());
    connect(service, &SyncService::statusChanged, this, &SyncStatusLabel::showStatus);
}

void SyncStatusLabel::showStatus(const SyncStatus &status)
{
    const QString text = syncStatusText(status);
    setText(text);
    setToolTip(syncStatusToolTip(status));
    setAccessibleName(text);
    setAccessibleDescription(syncStatusToolTip(status));
    // The error colour is used only for a known status that is unreachable or carries an error; an
    // unknown status keeps the default colour.
    const bool warning = status.known && (!status.reachable || !status.lastError.isEmpty());
    setStyleSheet(warning ? QStringLiteral("color: %1;").arg(AppTheme::error.name()) : QString());
    setVisible(!text.isEmpty());
}

} // namespace tarvola::sync
