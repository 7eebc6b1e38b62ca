/*
 * Builds a modal dialog that names the weighing by its code and farmer, explains what cancelling
 * does, and collects a reason of up to 500 characters. Each edit of the reason checks its length
 * again, and Continuer is enabled only once enough visible characters are typed. The static ask
 * either shows the dialog and returns the trimmed reason when it is accepted, or returns an answer
 * a test queued with setNextReason without showing anything.
 */
#include "features/pesee/presentation/widgets/cancel_weighing_dialog.h"

#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/data_label.h"
#include "features/weighings/domain/usecases/weighing_use_cases.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvola {

namespace {
// What the test seam answers next: unset = show the dialog; an empty
// optional inside = the user went back.
std::optional<std::optional<QString>> g_nextReason;
} // namespace

CancelWeighingDialog::CancelWeighingDialog(const WeighingEntity &weighing, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("cancelWeighingDialog"));
    setWindowTitle(QStringLiteral("Annuler la pesée"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Annuler la pesée"), this);
    title->setProperty("role", QStringLiteral("title"));
    layout->addWidget(title);
    // A weighing without a farmer shows "client inconnu" after its code.
    auto *what = dataLabel(weighing.weighingCode + QStringLiteral(" — ") +
                               weighing.farmerName.value_or(QStringLiteral("client inconnu")),
                           this);
    what->setObjectName(QStringLiteral("cancelledWeighingLabel"));
    layout->addWidget(what);
    auto *explanation = new QLabel(QStringLiteral("La pesée quittera la liste des pesées en attente et restera "
                                                  "visible comme « Annulée » dans les rapports."),
                                   this);
    explanation->setWordWrap(true);
    explanation->setProperty("role", QStringLiteral("subtitle"));
    layout->addWidget(explanation);

    auto *label = new QLabel(QStringLiteral("Motif de l'annulation"), this);
    label->setProperty("role", QStringLiteral("fieldLabel"));
    layout->addWidget(label);
    m_reason = new QLineEdit(this);
    m_reason->setObjectName(QStringLiteral("cancellationReasonEdit"));
    m_reason->setAccessibleName(QStringLiteral("Motif de l'annulation"));
    m_reason->setPlaceholderText(QStringLiteral("Ex. : camion reparti sans seconde pesée"));
    m_reason->setMaxLength(500);
    label->setBuddy(m_reason);
    layout->addWidget(m_reason);
    // The hint takes its number from the same constant that _updateState checks, so the two always
    // agree.
    auto *hint =
        new QLabel(QStringLiteral("Au moins %1 caractères visibles.").arg(kMinimumCancellationReasonLength), this);
    hint->setObjectName(QStringLiteral("cancellationReasonHint"));
    hint->setProperty("role", QStringLiteral("caption"));
    layout->addWidget(hint);

    auto *buttons = new QDialogButtonBox(this);
    auto *back = buttons->addButton(QStringLiteral("Retour"), QDialogButtonBox::RejectRole);
    back->setObjectName(QStringLiteral("cancelDialogBackButton"));
    m_continue = buttons->addButton(QStringLiteral("Continuer"), QDialogButtonBox::AcceptRole);
    m_continue->setObjectName(QStringLiteral("cancelDialogContinueButton"));
    // The button box has already polished it: set the look through the theme.
    AppTheme::setStyleProperty(m_continue, "variant", QStringLiteral("danger"));
    // Accept and reject follow the roles given to the two buttons above: Continuer accepts and
    // Retour rejects.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(m_reason, &QLineEdit::textChanged, this, &CancelWeighingDialog::_updateState);
    // Runs once here so that Continuer starts disabled while the reason is empty.
    _updateState();
    m_reason->setFocus();
}

QString CancelWeighingDialog::reason() const
{
    return m_reason->text().trimmed();
}

void CancelWeighingDialog::_updateState()
{
    // The count comes from visibleCharacterCount on the trimmed text, so spaces around the reason
    // never count toward the minimum.
    const bool enough = visibleCharacterCount(reason()) >= kMinimumCancellationReasonLength;
    m_continue->setEnabled(enough);
    // Continuer is the default button only while it is enabled.
    m_continue->setDefault(enough);
}

std::optional<QString> CancelWeighingDialog::ask(QWidget *parent, const WeighingEntity &weighing)
{
    if (g_nextReason) {
        const std::optional<QString> answer = *g_nextReason;
        // A queued answer serves one call only. The next call shows the dialog again unless
        // another answer is queued.
        g_nextReason.reset();
        return answer;
    }
    CancelWeighingDialog dialog(weighing, parent);
    // Retour, Escape and closing the window all end as a rejection and give no reason.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.reason();
}

void CancelWeighingDialog::setNextReason(std::optional<QString> reason)
{
    // Each call queues one answer: either a reason, or an empty optional meaning the user went
    // back.
    g_nextReason = std::move(reason);
}

} // namespace tarvola
