#pragma once

#include "features/weighings/domain/entities/weighing_entity.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvola {

// Asks why a pending weighing is voided. "Continuer" stays disabled until
// the reason, trimmed, has at least three characters; the caller then asks
// for the confirmation and stores it.
class CancelWeighingDialog : public QDialog {
    Q_OBJECT
public:
    explicit CancelWeighingDialog(const WeighingEntity &weighing, QWidget *parent = nullptr);

    QString reason() const; // trimmed

    // The reason typed and confirmed with "Continuer", or none when the user
    // went back. A test queues the next answer with setNextReason, and the
    // dialog is then not shown.
    static std::optional<QString> ask(QWidget *parent, const WeighingEntity &weighing);
    static void setNextReason(std::optional<QString> reason);

private:
    void _updateState();

    QLineEdit *m_reason;
    QPushButton *m_continue;
};

} // namespace tarvola
