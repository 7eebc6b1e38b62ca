#pragma once

#include "features/backup/presentation/state/backup_cubits.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace tarvola {

class BackupRestoreFlow;
class LoadingWidget;

// The "Sauvegardes" tab of the settings screen (administrators): where the
// daily copies go and when the last one was made, "Sauvegarder maintenant"
// (a verified copy where the administrator chooses, e.g. a USB key) and
// "Restaurer une sauvegarde…". The buttons are disabled while one runs.
class BackupSettingsTab : public QWidget {
    Q_OBJECT
public:
    BackupSettingsTab(std::shared_ptr<GetLastBackupTimeCubit> lastBackup,
                      std::shared_ptr<BackupNowCubit> backupNowCubit, BackupRestoreFlow *restoreFlow,
                      QString backupDirectory, QWidget *parent = nullptr);
    ~BackupSettingsTab() override;

    void backupNow();

private:
    void _updateBusy();
    void _onLastBackup(const GetLastBackupTimeCubit::State &state);
    void _onBackupNow(const BackupNowCubit::State &state);

    std::shared_ptr<GetLastBackupTimeCubit> m_lastBackup;
    std::shared_ptr<BackupNowCubit> m_backupNow;
    BackupRestoreFlow *m_restoreFlow;
    QString m_lastChosenDirectory;
    QLabel *m_lastBackupText;
    QPushButton *m_backupButton;
    QPushButton *m_restoreButton;
    LoadingWidget *m_busy;
    QPointer<QWidget> m_focusBack; // the control that had the focus before the work
};

} // namespace tarvola
