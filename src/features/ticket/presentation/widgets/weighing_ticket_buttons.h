#pragma once

#include "features/ticket/presentation/state/weighing_ticket_cubit.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;

namespace tarvola {

class LoadingWidget;

// Makes a fresh holder that reads one weighing's ticket.
using WeighingTicketCubitFactory = std::function<std::shared_ptr<GetWeighingTicketCubit>()>;

// "Imprimer le bon" and "Enregistrer en PDF" for one completed weighing.
// Each press reads the stored weighing again (so the ticket shows what was
// saved), then opens the print dialog or writes "bon_<code>.pdf" into the
// documents directory through QSaveFile, replacing a file of that name. The
// outcome is a notice; the buttons are disabled while the ticket is read.
class WeighingTicketButtons : public QWidget {
    Q_OBJECT
public:
    WeighingTicketButtons(WeighingTicketCubitFactory makeCubit, qint64 weighingId, QWidget *parent = nullptr);
    ~WeighingTicketButtons() override;

    QPushButton *printButton() const { return m_print; }
    QPushButton *savePdfButton() const { return m_save; }
    void print();
    void savePdf();

    // Test seam for what a test cannot click: the next print goes to this
    // PDF file instead of the print dialog and the printer.
    static void setNextPrintToFile(const QString &pdfPath);

private:
    enum class Action { None, Print, SavePdf };
    void _start(Action action);
    void _onState(const GetWeighingTicketCubit::State &state);
    void _print(const WeighingTicket &ticket);
    void _savePdf(const WeighingTicket &ticket);

    std::shared_ptr<GetWeighingTicketCubit> m_cubit;
    qint64 m_weighingId;
    Action m_pending = Action::None;
    QPushButton *m_print;
    QPushButton *m_save;
    LoadingWidget *m_loading;
    QPointer<QWidget> m_focusBack; // the control that had the focus before the work
};

// A small dialog titled "Bon de pesée <code>" with the two actions and
// "Fermer", for lists that show completed weighings.
void showWeighingTicketDialog(QWidget *parent, const WeighingTicketCubitFactory &makeCubit, qint64 weighingId,
                              const QString &weighingCode);

} // namespace tarvola
