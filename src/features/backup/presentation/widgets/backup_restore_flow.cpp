/*
 * Runs a restore in three asynchronous steps. start lets the user pick a file and hands it to the
 * inspect cubit; _onInspected asks for confirmation on success and hands the path to the restore
 * cubit; _onRestored finishes the run. m_busy is set in start and cleared at every end (inspection
 * failed, confirmation declined, restore failed or succeeded). start refuses a new run while it is
 * set. busyChanged reports each change.
 */
#include "features/backup/presentation/widgets/backup_restore_flow.h"
#include "core/utils/french_count.h"

#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace tarvola {

BackupRestoreFlow::BackupRestoreFlow(std::shared_ptr<InspectBackupCubit> inspect,
                                     std::shared_ptr<RestoreBackupCubit> restore, QString startDirectory,
                                     std::function<void()> onRestored, QWidget *owner)
    : QObject(owner), m_inspect(std::move(inspect)), m_restore(std::move(restore)),
      m_startDirectory(std::move(startDirectory)), m_onRestored(std::move(onRestored)), m_owner(owner)
{
    // The listeners receive every state, including Loading, which both handlers let pass without
    // effect.
    m_inspect->listen(this, [this](const InspectBackupCubit::State &state) { _onInspected(state); });
    m_restore->listen(this, [this](const RestoreBackupCubit::State &state) { _onRestored(state); });
}

BackupRestoreFlow::~BackupRestoreFlow()
{
    m_inspect->close();
    m_restore->close();
}

QString BackupRestoreFlow::confirmationText(const BackupFileInfo &info)
{
    // fileName keeps only the name, so "C:/copies/a.db" shows as "a.db".
    QString text =
        QStringLiteral("Restaurer la sauvegarde « %1 » du %2 ?\n")
            .arg(QFileInfo(info.path).fileName(), info.savedAt.toString(QStringLiteral("dd/MM/yyyy à HH:mm")));
    text += QStringLiteral("Elle contient ") + weighingsCount(info.weighingCount);
    // The last weighing is named only when the file has one.
    if (info.lastWeighingAt) {
        text += QStringLiteral(" (la dernière du %1)")
                    .arg(info.lastWeighingAt->toString(QStringLiteral("dd/MM/yyyy à HH:mm")));
    }
    text += QStringLiteral(".\n\nLes données actuelles seront d'abord copiées dans le dossier des sauvegardes, puis "
                           "remplacées par celles de ce fichier. Il faudra ensuite vous reconnecter.");
    return text;
}

void BackupRestoreFlow::setOwner(QWidget *owner)
{
    // Reparenting means the new owner deletes the flow; m_owner is where dialogs and notices now
    // appear.
    setParent(owner);
    m_owner = owner;
}

void BackupRestoreFlow::start()
{
    // One run at a time. Without an owner there is nothing to show the dialogs on.
    if (m_busy || !m_owner) {
        return;
    }
    const QString path = FileDialogs::getOpenFileName(
        m_owner, QStringLiteral("Restaurer une sauvegarde"),
        QStringLiteral("Sauvegardes Tarvola (*.db);;Tous les fichiers (*)"), m_startDirectory);
    // A cancelled file dialog gives an empty path, and the flow never becomes busy.
    if (path.isEmpty()) {
        return;
    }
    // Busy is set before the call, so a second start is refused while the inspection runs.
    _setBusy(true);
    m_inspect->call(path);
}

void BackupRestoreFlow::_setBusy(bool busy)
{
    // busyChanged is emitted only on a change, so a repeated false emits nothing.
    if (m_busy != busy) {
        m_busy = busy;
        emit busyChanged(busy);
    }
}

void BackupRestoreFlow::_onInspected(const InspectBackupCubit::State &state)
{
    if (const auto *failure = std::get_if<InspectBackupCubit::Failed>(&state)) {
        _setBusy(false);
        if (m_owner) {
            AppNotice::showFailure(m_owner, failure->failure, 8000);
        }
    } else if (const auto *success = std::get_if<InspectBackupCubit::Success>(&state)) {
        // If the owner is gone or the user declines, busy is cleared and the restore is never
        // called.
        if (!m_owner || !ConfirmationDialog::ask(m_owner, QStringLiteral("Restaurer une sauvegarde"),
                                                 confirmationText(success->value), QStringLiteral("Restaurer"),
                                                 QStringLiteral("Annuler"), true)) {
            _setBusy(false);
            return;
        }
        // Busy stays set through the restore and is cleared only in _onRestored.
        m_restore->call(success->value.path);
    }
}

void BackupRestoreFlow::_onRestored(const RestoreBackupCubit::State &state)
{
    if (const auto *failure = std::get_if<RestoreBackupCubit::Failed>(&state)) {
        _setBusy(false);
        if (m_owner) {
            AppNotice::showFailure(m_owner, failure->failure, 8000);
        }
    } else if (const auto *success = std::get_if<RestoreBackupCubit::Success>(&state)) {
        // Busy is cleared before onRestored runs, so anything that reacts to the restore sees the
        // flow idle.
        _setBusy(false);
        // Over the whole window, not the owner's area: what comes next (the
        // sign-in screen) replaces the owner, and the notice must stay seen.
        const QPointer<QWidget> window = m_owner ? m_owner->window() : nullptr;
        // The text and the window are captured before onRestored, which may replace the owner. The
        // QPointer then tells whether the window survived.
        const QString text =
            QStringLiteral("Sauvegarde restaurée. Les données précédentes sont conservées dans « %1 ». "
                           "Connectez-vous.")
                .arg(QFileInfo(success->value.previousDataCopy).fileName());
        if (m_onRestored) {
            m_onRestored();
        }
        // The notice is shown after onRestored, so it sits over the screen that replaced the
        // owner.
        if (window) {
            AppNotice::show(window, text, AppNotice::Kind::Success, kRestoredNoticeMs);
        }
    }
}

} // namespace tarvola
