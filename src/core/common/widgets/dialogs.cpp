/*
 * Wraps the modal dialogs in test seams. Each entry point first checks for a one-shot answer
 * queued in file-local state, returns it and clears it, and opens a real dialog only when nothing
 * is queued. Confirmations and file dialogs keep separate queues, so a queued file name never
 * answers a confirmation.
 */
#include "core/common/widgets/dialogs.h"

#include "core/common/screens/menu_icons.h"
#include "core/common/widgets/app_theme.h"
#include "core/platform/documents_directory.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tarvola {

namespace {
// Each holds at most one answer: a second set before the next call replaces the first, and the
// reset after use makes the following call show a real dialog.
std::optional<bool> g_nextAnswer;
std::optional<QString> g_nextFileName;
QString g_lastQuestion;
} // namespace

bool ConfirmationDialog::ask(QWidget *parent, const QString &title, const QString &text, const QString &confirmLabel,
                             const QString &cancelLabel, bool destructive)
{
    // Recorded before the queued answer is checked, so a test that answered in advance can still
    // read what was asked.
    g_lastQuestion = text;
    if (g_nextAnswer) {
        const bool answer = *g_nextAnswer;
        g_nextAnswer.reset();
        return answer;
    }
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText); // the question may quote a typed name
    box.setText(text);
    // The theme's own sign, not the platform's speech bubble.
    box.setIconPixmap(menuIcon(AppMenuIcon::Information, destructive ? AppTheme::error : AppTheme::primary)
                          .pixmap(QSize(40, 40), box.devicePixelRatioF()));
    auto *cancel = box.addButton(cancelLabel, QMessageBox::RejectRole);
    auto *confirm = box.addButton(confirmLabel, QMessageBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    if (destructive) {
        AppTheme::setStyleProperty(confirm, "variant", QStringLiteral("danger"));
    }
    // Cancel is both the default and the escape button, so Enter or Esc never confirms without a
    // deliberate choice of the confirm action.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Any way of closing other than the confirm button returns false.
    return box.clickedButton() == confirm;
}

void ConfirmationDialog::setNextAnswer(bool answer)
{
    g_nextAnswer = answer;
}

QString ConfirmationDialog::lastQuestion()
{
    return g_lastQuestion;
}

QString FileDialogs::getSaveFileName(QWidget *parent, const QString &caption, const QString &proposedName,
                                     const QString &filter)
{
    if (g_nextFileName) {
        const QString name = *g_nextFileName;
        g_nextFileName.reset();
        return name;
    }
    return QFileDialog::getSaveFileName(parent, caption, initialPath(proposedName), filter);
}

QString FileDialogs::getOpenFileName(QWidget *parent, const QString &caption, const QString &filter,
                                     const QString &directory)
{
    if (g_nextFileName) {
        const QString name = *g_nextFileName;
        g_nextFileName.reset();
        return name;
    }
    return QFileDialog::getOpenFileName(parent, caption, directory.isEmpty() ? initialPath(QString()) : directory,
                                        filter);
}

QString FileDialogs::initialPath(const QString &proposedName)
{
    // An absolute name is used as given; "report.pdf" becomes that name inside the documents
    // folder, and an empty name opens the folder itself.
    if (QDir::isAbsolutePath(proposedName)) {
        return proposedName;
    }
    const QString documents = platform::documentsDirectory();
    return proposedName.isEmpty() ? documents : QDir(documents).filePath(proposedName);
}

void FileDialogs::setNextFileName(const QString &fileName)
{
    g_nextFileName = fileName;
}

} // namespace tarvola
