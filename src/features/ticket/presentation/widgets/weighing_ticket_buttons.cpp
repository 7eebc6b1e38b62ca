/*
 * Two buttons that each fetch a weighing's ticket through their own cubit, then print it or save
 * it as PDF. A press goes through _start, which notes the pending action and calls the cubit.
 * _onState disables the buttons and holds the focus while loading, then runs the noted action once
 * on success or shows the failure. A process-wide file path can send the next print to a PDF with
 * no dialog.
 */
#include "features/ticket/presentation/widgets/weighing_ticket_buttons.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/data_label.h"
#include "core/common/widgets/loading_widget.h"
#include "core/common/widgets/working_area.h"
#include "core/platform/documents_directory.h"
#include "features/ticket/presentation/widgets/weighing_ticket_document.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvola {

namespace {
// Shared by every instance and used up by the first print that follows setNextPrintToFile.
std::optional<QString> g_nextPrintFile;
} // namespace

WeighingTicketButtons::WeighingTicketButtons(WeighingTicketCubitFactory makeCubit, qint64 weighingId, QWidget *parent)
    : QWidget(parent), m_cubit(makeCubit()), m_weighingId(weighingId)
{
    setObjectName(QStringLiteral("weighingTicketButtons"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_print = new AppPrimaryButton(
        QStringLiteral("Imprimer le bon"), appIcon(AppIconKind::Print, AppTheme::primary), [this] { print(); }, this);
    m_print->setObjectName(QStringLiteral("printTicketButton"));
    layout->addWidget(m_print);
    m_save = new AppPrimaryButton(
        QStringLiteral("Enregistrer en PDF"), appIcon(AppIconKind::Save, AppTheme::primary), [this] { savePdf(); },
        this);
    m_save->setObjectName(QStringLiteral("saveTicketPdfButton"));
    layout->addWidget(m_save);
    // Enter presses the focused one, as in a dialog.
    m_print->setAutoDefault(true);
    m_save->setAutoDefault(true);
    m_loading = new LoadingWidget(AppTheme::primary, this);
    m_loading->setFixedSize(28, 28);
    m_loading->hide();
    layout->addWidget(m_loading);
    m_cubit->listen(this, [this](const GetWeighingTicketCubit::State &state) { _onState(state); });
}

WeighingTicketButtons::~WeighingTicketButtons()
{
    // Each widget made its own cubit through makeCubit, so it closes that cubit here.
    m_cubit->close();
}

void WeighingTicketButtons::print()
{
    _start(Action::Print);
}

void WeighingTicketButtons::savePdf()
{
    _start(Action::SavePdf);
}

void WeighingTicketButtons::setNextPrintToFile(const QString &pdfPath)
{
    g_nextPrintFile = pdfPath;
}

void WeighingTicketButtons::_start(Action action)
{
    // A second press while a read is running is ignored, so one read never serves two actions.
    if (m_pending != Action::None) {
        return;
    }
    m_pending = action;
    m_cubit->call(m_weighingId);
}

void WeighingTicketButtons::_onState(const GetWeighingTicketCubit::State &state)
{
    const bool loading = std::holds_alternative<GetWeighingTicketCubit::Loading>(state);
    if (loading) {
        // The focus holder is taken when loading starts. It is given back once the result arrives,
        // before any dialog or notice.
        m_focusBack = holdFocus(this);
    }
    m_print->setEnabled(!loading);
    m_save->setEnabled(!loading);
    m_loading->setVisible(loading);
    if (loading) {
        return;
    }
    passFocusOn(this, m_focusBack);
    // exchange clears the pending action before acting on it, so a later state without a press
    // does nothing. States other than Failed and Success end here.
    const Action action = std::exchange(m_pending, Action::None);
    if (const auto *failure = std::get_if<GetWeighingTicketCubit::Failed>(&state)) {
        AppNotice::showFailure(this, failure->failure);
    } else if (const auto *success = std::get_if<GetWeighingTicketCubit::Success>(&state)) {
        if (action == Action::Print) {
            _print(success->value);
        } else if (action == Action::SavePdf) {
            _savePdf(success->value);
        }
    }
}

void WeighingTicketButtons::_print(const WeighingTicket &ticket)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(ticket.title + QStringLiteral(" ") + ticket.weighingCode);
    printer.setCreator(QStringLiteral("Tarvola"));
    // The A5 layout is set before the dialog, so the dialog opens with it.
    setUpTicketPage(printer);
    if (g_nextPrintFile) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(*g_nextPrintFile);
        // Reset after one use, so only the next print goes to the file.
        g_nextPrintFile.reset();
    } else {
        QPrintDialog dialog(&printer, this);
        dialog.setWindowTitle(QStringLiteral("Imprimer le bon ") + ticket.weighingCode);
        // A cancelled dialog returns without a notice.
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
    }
    if (const auto problem = paintWeighingTicket(ticket, printer)) {
        AppNotice::show(
            this, errorText(QStringLiteral("impression du bon %1 impossible : %2").arg(ticket.weighingCode, *problem)),
            AppNotice::Kind::Error);
        return;
    }
    AppNotice::show(this, QStringLiteral("Bon de pesée %1 envoyé à l'impression").arg(ticket.weighingCode),
                    AppNotice::Kind::Success);
}

void WeighingTicketButtons::_savePdf(const WeighingTicket &ticket)
{
    const QString directory = platform::documentsDirectory();
    // mkpath creates the directory when it is missing. An empty path from documentsDirectory, or a
    // failed mkpath, stops before anything is written.
    if (directory.isEmpty() || !QDir().mkpath(directory)) {
        AppNotice::show(this, errorText(QStringLiteral("dossier des documents introuvable")), AppNotice::Kind::Error);
        return;
    }
    // The name comes from the weighing code, so saving the same weighing again replaces the
    // earlier file.
    const QString path = QDir(directory).filePath(ticket.pdfFileName());
    if (const auto problem = saveWeighingTicketPdf(ticket, path)) {
        AppNotice::show(this, errorText(*problem), AppNotice::Kind::Error);
        return;
    }
    AppNotice::show(this, QStringLiteral("Bon enregistré : ") + QDir::toNativeSeparators(path),
                    AppNotice::Kind::Success);
}

void showWeighingTicketDialog(QWidget *parent, const WeighingTicketCubitFactory &makeCubit, qint64 weighingId,
                              const QString &weighingCode)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("weighingTicketDialog"));
    // Deleted on close, which also destroys the buttons and so closes their cubit.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Bon de pesée ") + weighingCode);
    auto *layout = new QVBoxLayout(dialog);
    auto *title = dataLabel(QStringLiteral("Bon de pesée ") + weighingCode, dialog);
    title->setProperty("role", QStringLiteral("title"));
    layout->addWidget(title);
    auto *buttons = new WeighingTicketButtons(makeCubit, weighingId, dialog);
    layout->addWidget(buttons);
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    close->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fermer"));
    QObject::connect(close, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(close);
    // Shown without exec, so the call returns at once; the print button takes the focus after
    // show.
    dialog->show();
    buttons->printButton()->setFocus();
}

} // namespace tarvola
