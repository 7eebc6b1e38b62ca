/*
 * Shows the backup monitor's pending problem in a dialog. A change in the monitor's state, or any
 * sign-in, schedules _showPending for a later turn of the event loop. _showPending then asks the
 * monitor through takeProblemToShow, which hands a report over once and only to an administrator,
 * so a report that was taken is not shown twice. alertText builds the message from up to three
 * independent paragraphs: the failure, the clock doubt and the low disk space. m_dialog holds the
 * open dialog so that only one is shown at a time.
 */
#include "features/backup/presentation/widgets/backup_alert_presenter.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace tarvola {

BackupAlertPresenter::BackupAlertPresenter(std::shared_ptr<BackupMonitor> monitor, std::shared_ptr<AuthCubit> authCubit,
                                           std::function<void()> startRestore, QWidget *window)
    : QObject(window), m_monitor(std::move(monitor)), m_authCubit(std::move(authCubit)),
      m_startRestore(std::move(startRestore)), m_window(window)
{
    // Deferred: never inside another holder's publication.
    const auto later = [this] { QTimer::singleShot(0, this, &BackupAlertPresenter::_showPending); };
    // Every state the monitor publishes schedules a check, including the one published by
    // takeProblemToShow itself. That check returns early while the dialog is open or once nothing
    // is left, so it does not loop.
    m_monitor->listen(this, [later](const BackupMonitorState &) { later(); });
    // Only a sign-in matters here: the monitor keeps a problem until an administrator is signed
    // in, and no other auth state can make it available.
    m_authCubit->listen(this, [later](const AuthState &state) {
        if (std::holds_alternative<AuthAuthenticated>(state)) {
            later();
        }
    });
}

QString BackupAlertPresenter::alertText(const DailyBackupReport &report)
{
    // Each part is added only when its field is set. For example, a failed backup that also found
    // a clock doubt gives two paragraphs separated by a blank line.
    QStringList paragraphs;
    if (report.isProblem()) {
        QString text;
        // A damaged database puts the report's own message first, then explains why the day's copy
        // was skipped. Every other problem puts a generic sentence before the message.
        if (report.status == DailyBackupStatus::DatabaseDamaged) {
            text = report.message +
                   QStringLiteral("\nLa sauvegarde du jour n'a pas été faite, pour ne pas remplacer une bonne "
                                  "copie par celle d'une base endommagée.");
        } else {
            text = QStringLiteral("La sauvegarde automatique n'a pas pu être faite : ") + report.message;
        }
        text += QStringLiteral("\n\n");
        // Gives the date of the last good copy, or says that none exists yet.
        text += report.lastGoodBackup
                    ? QStringLiteral("Dernière sauvegarde valide : ") +
                          report.lastGoodBackup->toString(QStringLiteral("dd/MM/yyyy à HH:mm")) + QStringLiteral(".")
                    : QStringLiteral("Aucune sauvegarde valide n'existe encore.");
        if (report.status == DailyBackupStatus::DatabaseDamaged) {
            text += QStringLiteral("\nVous pouvez restaurer une sauvegarde maintenant ou depuis Paramétrages, onglet "
                                   "« Sauvegardes ».");
        }
        paragraphs << text;
    }
    if (report.clockDoubt) {
        // The file is named through dailyBackupFileName from the newest copy's date, so the
        // administrator can find it in the backups folder.
        const QString newestName = dailyBackupFileName(report.clockDoubt->newestCopy);
        paragraphs << QStringLiteral("La date de l'ordinateur semble fausse : il indique le %1, mais la sauvegarde la "
                                     "plus récente est datée du %2. Réglez la date et l'heure de l'ordinateur.\n"
                                     "Les copies datées après aujourd'hui sont gardées telles quelles. Si la date de "
                                     "l'ordinateur est juste, « %3 » a été faite quand elle était fausse : retirez-la "
                                     "du dossier des sauvegardes.")
                          .arg(report.clockDoubt->today.toString(QStringLiteral("dd/MM/yyyy")),
                               report.clockDoubt->newestCopy.toString(QStringLiteral("dd/MM/yyyy")), newestName);
    }
    if (report.lowDiskSpaceBytes) {
        // Integer division truncates: 52428800 bytes shows as 50 Mo, and 1048575 bytes shows as 0.
        const qint64 megabytes = *report.lowDiskSpaceBytes / (1024 * 1024);
        paragraphs << QStringLiteral("Le disque de la base de données est presque plein : il reste %1 Mo. Libérez de "
                                     "la place sur ce disque ; quand il sera plein, les pesées ne pourront plus être "
                                     "enregistrées. « Sauvegarder maintenant » (Paramétrages, onglet « Sauvegardes ») "
                                     "copie les données sur une clé USB.")
                          .arg(megabytes);
    }
    return paragraphs.join(QStringLiteral("\n\n"));
}

void BackupAlertPresenter::_showPending()
{
    // If the window is gone, or a dialog is still open, the problem is left in the monitor rather
    // than taken and lost.
    if (!m_window || m_dialog) {
        return;
    }
    // Taking the problem clears it in the monitor and records its key, so the same report is not
    // offered again.
    const std::optional<DailyBackupReport> problem = m_monitor->takeProblemToShow();
    if (!problem) {
        return;
    }
    auto *box = new QMessageBox(m_window);
    box->setObjectName(QStringLiteral("backupAlertDialog"));
    // The box deletes itself when closed, which makes the QPointer m_dialog null and lets the next
    // problem be shown.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(problem->isProblem() ? QStringLiteral("Sauvegarde") : QStringLiteral("À vérifier"));
    // The critical icon is used only for a damaged database; failures, clock doubts and disk
    // warnings all get the warning icon.
    box->setIcon(problem->status == DailyBackupStatus::DatabaseDamaged ? QMessageBox::Critical : QMessageBox::Warning);
    // Plain text, so a message taken from the report is never read as rich text.
    box->setTextFormat(Qt::PlainText);
    box->setText(alertText(*problem));
    auto *close = box->addButton(QStringLiteral("Fermer"), QMessageBox::RejectRole);
    close->setObjectName(QStringLiteral("closeAlertButton"));
    // A restore is offered only for a damaged database, and only when a callback was given.
    if (problem->status == DailyBackupStatus::DatabaseDamaged && m_startRestore) {
        auto *restore = box->addButton(QStringLiteral("Restaurer une sauvegarde…"), QMessageBox::AcceptRole);
        restore->setObjectName(QStringLiteral("restoreFromAlertButton"));
        // The restore starts on a later turn of the event loop, after the click and the dialog's
        // own closing have been handled, rather than inside the button's signal.
        connect(restore, &QPushButton::clicked, this,
                [this] { QTimer::singleShot(0, this, [this] { m_startRestore(); }); });
    }
    // Enter and Escape both close the box, so a stray keystroke never starts a restore.
    box->setDefaultButton(close);
    box->setEscapeButton(close);
    m_dialog = box;
    // open() is window-modal and returns at once, so _showPending does not block the event loop.
    box->open();
}

} // namespace tarvola
