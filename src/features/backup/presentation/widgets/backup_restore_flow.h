#pragma once

#include "features/backup/presentation/state/backup_cubits.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace tarvola {

// "Restaurer une sauvegarde…" from start to end: the file chosen (in the
// folder of the daily copies), its checks run in the background (a bad file
// is refused with the reason, nothing else happens), a confirmation naming
// its date and its number of weighings, then the restore, after which
// `onRestored` runs (the session ends, or the setup screen gives way to the
// sign-in: the data behind them changed). Every outcome is a notice; the
// notice of a restore covers the whole window, so it is still seen on the
// sign-in screen that follows. One run at a time.
class BackupRestoreFlow : public QObject {
    Q_OBJECT
public:
    BackupRestoreFlow(std::shared_ptr<InspectBackupCubit> inspect, std::shared_ptr<RestoreBackupCubit> restore,
                      QString startDirectory, std::function<void()> onRestored, QWidget *owner);
    ~BackupRestoreFlow() override;

    void start();
    bool isBusy() const { return m_busy; }
    // The widget whose window shows the dialogs and notices; it also owns
    // the flow.
    void setOwner(QWidget *owner);

    // The confirmation's question for `info`.
    static QString confirmationText(const BackupFileInfo &info);
    // How long the notice of a restore stays: it is read on the sign-in
    // screen that follows.
    static constexpr int kRestoredNoticeMs = 15000;

signals:
    void busyChanged(bool busy);

private:
    void _setBusy(bool busy);
    void _onInspected(const InspectBackupCubit::State &state);
    void _onRestored(const RestoreBackupCubit::State &state);

    std::shared_ptr<InspectBackupCubit> m_inspect;
    std::shared_ptr<RestoreBackupCubit> m_restore;
    QString m_startDirectory;
    std::function<void()> m_onRestored;
    QPointer<QWidget> m_owner;
    bool m_busy = false;
};

} // namespace tarvola
