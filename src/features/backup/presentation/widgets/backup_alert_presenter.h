#pragma once

#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/backup/presentation/state/backup_monitor.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QMessageBox;

namespace tarvola {

// Tells the administrator, once, that an automatic backup had a problem, or
// that it found the clock looking wrong or the disk nearly full: as soon as
// both an administrator is signed in and something is known, a dialog
// ("Sauvegarde" for a problem of the backup, "À vérifier" otherwise) gives
// the reason and the date of the last good copy, the dates that make the
// clock look wrong, the space left; when the database itself is damaged it
// offers "Restaurer une sauvegarde…" (`startRestore`). Operators are never
// shown it.
class BackupAlertPresenter : public QObject {
    Q_OBJECT
public:
    BackupAlertPresenter(std::shared_ptr<BackupMonitor> monitor, std::shared_ptr<AuthCubit> authCubit,
                         std::function<void()> startRestore, QWidget *window);

    // The text of the dialog for `report`.
    static QString alertText(const DailyBackupReport &report);

private:
    void _showPending();

    std::shared_ptr<BackupMonitor> m_monitor;
    std::shared_ptr<AuthCubit> m_authCubit;
    std::function<void()> m_startRestore;
    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_dialog;
};

} // namespace tarvola
