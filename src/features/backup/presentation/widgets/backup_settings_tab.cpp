/*
 * Builds the backups tab. The constructor lays out the explanation, the folder, the last-backup
 * label and two buttons, and becomes the restore flow's owner. It then listens to the last-backup
 * and backup-now cubits and to the flow's busyChanged, and finally requests the last backup time.
 * One busy state combines a backup-now that is loading with a flow that is busy. _updateBusy
 * applies it: it disables both buttons, shows the spinner, and saves focus while the work runs,
 * giving it back afterwards. backupNow proposes a time-stamped file name in the last folder
 * chosen, which starts as the documents directory.
 */
#include "features/backup/presentation/widgets/backup_settings_tab.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/data_label.h"
#include "core/common/widgets/dialogs.h"
#include "core/common/widgets/loading_widget.h"
#include "core/common/widgets/working_area.h"
#include "core/platform/documents_directory.h"
#include "features/backup/domain/entities/backup_entities.h"
#include "features/backup/presentation/widgets/backup_restore_flow.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvola {

BackupSettingsTab::BackupSettingsTab(std::shared_ptr<GetLastBackupTimeCubit> lastBackup,
                                     std::shared_ptr<BackupNowCubit> backupNowCubit, BackupRestoreFlow *restoreFlow,
                                     QString backupDirectory, QWidget *parent)
    : QWidget(parent), m_lastBackup(std::move(lastBackup)), m_backupNow(std::move(backupNowCubit)),
      m_restoreFlow(restoreFlow), m_lastChosenDirectory(platform::documentsDirectory())
{
    setObjectName(QStringLiteral("backupSettingsTab"));
    if (m_restoreFlow) {
        // The flow's dialogs and notices then appear over this tab's window. As its parent, the
        // tab also destroys the flow with itself.
        m_restoreFlow->setOwner(this);
    }
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Sauvegardes"), this);
    title->setProperty("role", QStringLiteral("title"));
    layout->addWidget(title);
    // The counts come from kKeptDailyBackups and kKeptMonthlyBackups, so the text follows the
    // retention constants.
    auto *explanation = new QLabel(
        QStringLiteral("Chaque jour, au premier démarrage, Tarvola fait une copie vérifiée de la base de données, "
                       "puis la remet à jour à chaque déconnexion. Les %1 dernières copies quotidiennes et une copie "
                       "par mois sur %2 mois sont conservées dans le dossier :")
            .arg(kKeptDailyBackups)
            .arg(kKeptMonthlyBackups),
        this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    // Native separators show backslashes on Windows, matching the paths the user sees elsewhere.
    auto *folder = dataLabel(QDir::toNativeSeparators(backupDirectory), this);
    folder->setObjectName(QStringLiteral("backupFolderText"));
    // The path is selectable, so it can be copied into a file manager.
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folder->setProperty("role", QStringLiteral("strong"));
    layout->addWidget(folder);
    // Stays empty until _onLastBackup receives a success or a failure.
    m_lastBackupText = dataLabel(QString(), this);
    m_lastBackupText->setObjectName(QStringLiteral("lastBackupText"));
    layout->addWidget(m_lastBackupText);
    auto *advice = new QLabel(QStringLiteral("Ce dossier est sur le même disque que la base : gardez aussi une copie "
                                             "ailleurs (clé USB) avec « Sauvegarder maintenant »."),
                              this);
    advice->setWordWrap(true);
    advice->setProperty("role", QStringLiteral("subtitle"));
    layout->addWidget(advice);

    auto *row = new QHBoxLayout;
    m_backupButton = new AppPrimaryButton(
        QStringLiteral("Sauvegarder maintenant"), appIcon(AppIconKind::Save, AppTheme::primary),
        [this] { backupNow(); }, this);
    m_backupButton->setObjectName(QStringLiteral("backupNowButton"));
    row->addWidget(m_backupButton);
    m_restoreButton = new AppPrimaryButton(
        QStringLiteral("Restaurer une sauvegarde…"), appIcon(AppIconKind::Open, AppTheme::primary),
        [this] {
            // Without a flow, the restore button does nothing.
            if (m_restoreFlow) {
                m_restoreFlow->start();
            }
        },
        this);
    m_restoreButton->setObjectName(QStringLiteral("restoreBackupButton"));
    row->addWidget(m_restoreButton);
    m_busy = new LoadingWidget(AppTheme::primary, this);
    m_busy->setFixedSize(32, 32);
    m_busy->setAccessibleName(QStringLiteral("Opération en cours"));
    // Stays hidden until _updateBusy finds work in progress.
    m_busy->hide();
    row->addWidget(m_busy);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();

    m_lastBackup->listen(this, [this](const GetLastBackupTimeCubit::State &state) { _onLastBackup(state); });
    m_backupNow->listen(this, [this](const BackupNowCubit::State &state) { _onBackupNow(state); });
    if (m_restoreFlow) {
        // The flow's busy changes feed the same busy state as backup-now, so either one disables
        // both buttons.
        connect(m_restoreFlow, &BackupRestoreFlow::busyChanged, this, &BackupSettingsTab::_updateBusy);
    }
    // The request is made after listen, so its result reaches _onLastBackup.
    m_lastBackup->call();
}

BackupSettingsTab::~BackupSettingsTab()
{
    m_lastBackup->close();
    m_backupNow->close();
}

void BackupSettingsTab::backupNow()
{
    // While a copy is loading, a second request is ignored, even from a caller other than the
    // disabled button.
    if (std::holds_alternative<BackupNowCubit::Loading>(m_backupNow->state())) {
        return;
    }
    // The proposed name has the date and time down to the minute, ending like "_14-05.db", inside
    // the last folder chosen.
    const QString proposed = QDir(m_lastChosenDirectory)
                                 .filePath(QStringLiteral("tarvola-") +
                                           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm")) +
                                           QStringLiteral(".db"));
    QString path = FileDialogs::getSaveFileName(this, QStringLiteral("Sauvegarder maintenant"), proposed,
                                                QStringLiteral("Sauvegarde Tarvola (*.db)"));
    if (path.isEmpty()) {
        return;
    }
    // ".db" is added only when there is no suffix: "copy" becomes "copy.db", while "copy.bak" is
    // kept as it is.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".db");
    }
    // The folder is remembered for later saves from this tab.
    m_lastChosenDirectory = QFileInfo(path).absolutePath();
    m_backupNow->call(path);
}

void BackupSettingsTab::_updateBusy()
{
    const bool busy = std::holds_alternative<BackupNowCubit::Loading>(m_backupNow->state()) ||
                      (m_restoreFlow && m_restoreFlow->isBusy());
    // Focus is saved only when busy begins, while the button is still enabled, so a second busy
    // update does not overwrite the saved control.
    if (busy && m_backupButton->isEnabled()) {
        m_focusBack = holdFocus(this);
    }
    m_backupButton->setEnabled(!busy);
    m_restoreButton->setEnabled(!busy);
    m_busy->setVisible(busy);
    if (!busy) {
        // When the work ends, focus goes back through passFocusOn with the control saved at the
        // start.
        passFocusOn(this, m_focusBack);
    }
}

void BackupSettingsTab::_onLastBackup(const GetLastBackupTimeCubit::State &state)
{
    if (const auto *success = std::get_if<GetLastBackupTimeCubit::Success>(&state)) {
        // When no daily copy exists yet, the label says so instead of showing a date.
        m_lastBackupText->setText(success->value ? QStringLiteral("Dernière sauvegarde quotidienne : ") +
                                                       success->value->toString(QStringLiteral("dd/MM/yyyy à HH:mm"))
                                                 : QStringLiteral("Aucune sauvegarde quotidienne pour l'instant."));
    } else if (const auto *failure = std::get_if<GetLastBackupTimeCubit::Failed>(&state)) {
        // A failure shows its error text in place of the date.
        m_lastBackupText->setText(errorText(failure->failure));
    }
}

void BackupSettingsTab::_onBackupNow(const BackupNowCubit::State &state)
{
    // Runs for every state, including Loading, so the buttons are disabled when the copy starts
    // and enabled again when it ends.
    _updateBusy();
    if (const auto *success = std::get_if<BackupNowCubit::Success>(&state)) {
        // On success, the notice gives the full chosen path with native separators.
        AppNotice::show(this, QStringLiteral("Sauvegarde enregistrée : ") + QDir::toNativeSeparators(success->value),
                        AppNotice::Kind::Success, 8000);
    } else if (const auto *failure = std::get_if<BackupNowCubit::Failed>(&state)) {
        AppNotice::showFailure(this, failure->failure, 8000);
    }
}

} // namespace tarvola
