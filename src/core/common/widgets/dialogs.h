#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace tarvola {

// Seams for what a test cannot click: modal confirmations and the desktop's
// native file dialogs. In production they open real dialogs; a test queues
// the next answer first, and the dialog is then not shown at all.
struct ConfirmationDialog {
    // Shows `text` under `title` with a cancel action and a confirm action;
    // true when the user confirms. `destructive` paints the confirm action red.
    static bool ask(QWidget *parent, const QString &title, const QString &text, const QString &confirmLabel,
                    const QString &cancelLabel = QStringLiteral("Annuler"), bool destructive = false);

    static void setNextAnswer(bool answer);
    // The question of the last ask(), for tests.
    static QString lastQuestion();
};

struct FileDialogs {
    // Empty string when the user cancels.
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &proposedName,
                                   const QString &filter);
    // `directory`: where the dialog opens (the current one when empty).
    static QString getOpenFileName(QWidget *parent, const QString &caption, const QString &filter,
                                   const QString &directory = QString());

    // Where the dialogs open: the user's documents folder (with the proposed
    // name, for a save), never the program's working directory.
    static QString initialPath(const QString &proposedName);

    // The next call returns `fileName` without showing a dialog ("" = cancel).
    static void setNextFileName(const QString &fileName);
};

} // namespace tarvola
