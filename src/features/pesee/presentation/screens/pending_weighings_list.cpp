/*
 * Shows the in-progress weighings fetched through a cubit, filtered once at construction by the
 * user id that the auth cubit returns when the signed-in user is an operator. A stacked layout
 * switches between a loading page, a failure page with a retry button, an empty message, the
 * table, and a blank page shown until the first state arrives. A row opens its second weighing
 * through the `onSecondWeighing` callback, or voids the weighing through a reason dialog, a
 * confirmation and the cancel cubit. The outcome of a void shows a notice and reloads the list.
 * The current row drives an action strip under the table that repeats its actions for the
 * keyboard.
 */
#include "features/pesee/presentation/screens/pending_weighings_list.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/centred_message.h"
#include "core/common/widgets/data_label.h"
#include "core/common/widgets/dialogs.h"
#include "core/common/widgets/loading_widget.h"
#include "core/common/widgets/working_area.h"
#include "core/constants/glossary.h"
#include "core/errors/failure.h"
#include "features/pesee/presentation/widgets/cancel_weighing_dialog.h"

#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvola {

// Formats a weight with a fixed number of decimals, or a dash when it is absent, and always adds "
// kg": 1234.56 with 1 decimal gives "1234.6 kg", and no value gives "- kg".
QString weightWithDecimals(std::optional<double> kilograms, int decimals)
{
    return (kilograms ? QString::number(*kilograms, 'f', decimals) : QStringLiteral("-")) + QStringLiteral(" kg");
}

PendingWeighingsList::PendingWeighingsList(const PeseeDependencies &dependencies,
                                           std::function<void(const WeighingEntity &)> onSecondWeighing,
                                           QWidget *parent)
    : QWidget(parent), m_cubit(dependencies.makeGetPendingWeighingsCubit()),
      m_cancelCubit(dependencies.makeCancelWeighingCubit()), m_authCubit(dependencies.authCubit),
      m_userFilter(dependencies.authCubit->currentUserIdIfOperator()), m_onSecondWeighing(std::move(onSecondWeighing))
{
    setObjectName(QStringLiteral("pendingWeighingsList"));
    // Pages are only added here; `_render` and the blank page below decide which one is shown.
    m_stack = new QStackedLayout(this);

    m_loading = new LoadingWidget(AppTheme::primary, this);
    m_stack->addWidget(m_loading);

    m_failureText = dataLabel(QString(), this);
    m_failureText->setObjectName(QStringLiteral("pendingFailureText"));
    m_failureText->setProperty("role", QStringLiteral("error"));
    auto *retry = new AppPrimaryButton(
        QStringLiteral("Réessayer"), appIcon(AppIconKind::Refresh, AppTheme::primary), [this] { reload(); }, this);
    retry->setObjectName(QStringLiteral("retryButton"));
    m_failure = centredMessage(appIcon(AppIconKind::Cancel, AppTheme::error), m_failureText, retry, this);
    m_stack->addWidget(m_failure);

    auto *emptyText = new QLabel(QStringLiteral("Aucune pesée en attente"), this);
    emptyText->setObjectName(QStringLiteral("pendingEmptyText"));
    m_empty = centredMessage(appIcon(AppIconKind::Open, AppTheme::disabledText), emptyText, nullptr, this);
    m_stack->addWidget(m_empty);

    m_list = new QWidget(this);
    auto *listLayout = new QVBoxLayout(m_list);
    auto *headerRow = new QHBoxLayout;
    m_header = new QLabel(m_list);
    m_header->setObjectName(QStringLiteral("pendingHeader"));
    m_header->setProperty("role", QStringLiteral("title"));
    headerRow->addWidget(m_header);
    headerRow->addStretch();
    auto *refresh = new AppIconButton(AppIconKind::Refresh, AppTheme::primary, QStringLiteral("Actualiser"),
                                      QStringLiteral("refreshButton"), m_list);
    connect(refresh, &QToolButton::clicked, this, &PendingWeighingsList::reload);
    headerRow->addWidget(refresh);
    listLayout->addLayout(headerRow);
    // Six columns, the last holding a widget of buttons per row rather than text items.
    m_table = new QTableWidget(0, 6, m_list);
    m_table->setObjectName(QStringLiteral("pendingTable"));
    m_table->setAccessibleName(QStringLiteral("Pesées en attente"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Code"), glossary::client(), glossary::product(),
                                        QStringLiteral("Poids 1"), QStringLiteral("Date"), QStringLiteral("Actions")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(44);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The code, weight, date and actions are shown whole; the names take the rest.
    for (const int column : {0, 3, 4, 5}) {
        m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // One Tab stop for the whole list: arrows move between rows, Enter (or
    // a double click) opens the second weighing of the selected row.
    m_table->setTabKeyNavigation(false);
    // Delete voids the selected row, for the users who may void it.
    auto *voidShortcut = new QShortcut(QKeySequence::Delete, m_table, nullptr, nullptr, Qt::WidgetShortcut);
    // The shortcut works whatever buttons are visible, so it repeats the row bounds check and the
    // permission check that `_render` and `_showSelectedActions` use.
    connect(voidShortcut, &QShortcut::activated, this, [this] {
        const int row = m_table->currentRow();
        const auto &user = m_authCubit->signedInUser();
        if (row >= 0 && row < m_weighings.size() && user && canCancelWeighing(*user, m_weighings.at(row))) {
            cancelWeighing(m_weighings.at(row));
        }
    });
    // The row index is checked against `m_weighings` because the table may still hold rows from an
    // older answer while the list page is hidden.
    connect(m_table, &QTableWidget::activated, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() < m_weighings.size()) {
            m_onSecondWeighing(m_weighings.at(index.row()));
        }
    });
    listLayout->addWidget(m_table);
    auto *selectedRow = new QHBoxLayout;
    m_selectedLabel = new QLabel(m_list);
    m_selectedLabel->setObjectName(QStringLiteral("selectedPendingLabel"));
    m_selectedLabel->setTextFormat(Qt::PlainText);
    selectedRow->addWidget(m_selectedLabel);
    selectedRow->addStretch();
    m_selectedSecond = new QPushButton(glossary::secondWeighing(), m_list);
    m_selectedSecond->setObjectName(QStringLiteral("selectedSecondWeighingButton"));
    m_selectedSecond->setProperty("variant", QStringLiteral("compact"));
    m_selectedSecond->setToolTip(glossary::secondWeighing() + QStringLiteral(" (Entrée)"));
    connect(m_selectedSecond, &QPushButton::clicked, this, [this] {
        const int row = m_table->currentRow();
        if (row >= 0 && row < m_weighings.size()) {
            m_onSecondWeighing(m_weighings.at(row));
        }
    });
    selectedRow->addWidget(m_selectedSecond);
    m_selectedCancel = new QPushButton(QStringLiteral("Annuler la pesée"), m_list);
    m_selectedCancel->setObjectName(QStringLiteral("selectedCancelWeighingButton"));
    m_selectedCancel->setProperty("variant", QStringLiteral("compactCancel"));
    m_selectedCancel->setToolTip(QStringLiteral("Annuler la pesée (Suppr)"));
    connect(m_selectedCancel, &QPushButton::clicked, this, [this] {
        const int row = m_table->currentRow();
        if (row >= 0 && row < m_weighings.size()) {
            cancelWeighing(m_weighings.at(row));
        }
    });
    selectedRow->addWidget(m_selectedCancel);
    listLayout->addLayout(selectedRow);
    // Keeps the action strip in step with the current row, including selections made by the arrow
    // keys.
    connect(m_table, &QTableWidget::currentCellChanged, this, [this] { _showSelectedActions(); });
    // The list comes first for the keyboard, then the selected row's
    // actions, then the refresh icon.
    QWidget::setTabOrder(m_table, m_selectedSecond);
    QWidget::setTabOrder(m_selectedSecond, m_selectedCancel);
    QWidget::setTabOrder(m_selectedCancel, refresh);
    m_stack->addWidget(m_list);

    // A blank page avoids flashing an empty table or the empty message before the first load
    // starts.
    auto *nothingYet = new QWidget(this); // before the first state arrives
    m_stack->addWidget(nothingYet);
    m_stack->setCurrentWidget(nothingYet);

    // Listeners are attached before `reload()` so that the states produced by the first call reach
    // `_render`.
    m_cubit->listen(this, [this](const GetPendingWeighingsCubit::State &state) { _render(state); });
    m_cancelCubit->listen(this, [this](const CancelWeighingCubit::State &state) { _onCancelState(state); });
    reload();
}

PendingWeighingsList::~PendingWeighingsList()
{
    // Both cubits were made by this widget at construction and are closed with it.
    m_cubit->close();
    m_cancelCubit->close();
}

void PendingWeighingsList::cancelWeighing(const WeighingEntity &weighing)
{
    // While a void is in flight, further requests are ignored, so no second dialog opens and
    // `m_cancelling` is not overwritten before the first answer arrives.
    if (std::holds_alternative<CancelWeighingLoading>(m_cancelCubit->state())) {
        return;
    }
    const std::optional<QString> reason = CancelWeighingDialog::ask(this, weighing);
    // No reason means the operator left the reason dialog without confirming.
    if (!reason) {
        return;
    }
    const QString question = QStringLiteral("Annuler définitivement la pesée %1 ?\nMotif : %2\n\nElle quittera la "
                                            "liste des pesées en attente et ne pourra plus être terminée.")
                                 .arg(weighing.weighingCode, *reason);
    if (!ConfirmationDialog::ask(this, QStringLiteral("Annuler la pesée"), question, QStringLiteral("Annuler la pesée"),
                                 QStringLiteral("Retour"), true)) {
        return;
    }
    // The success notice reads the weighing code from here, since the cancel state it reacts to is
    // not shown carrying it.
    m_cancelling = weighing.weighingCode;
    // The void is sent with the chosen reason and whoever is signed in at this moment.
    m_cancelCubit->call(CancelWeighingParams{weighing, *reason, m_authCubit->signedInUser()});
}

void PendingWeighingsList::_onCancelState(const CancelWeighingCubit::State &state)
{
    if (std::holds_alternative<CancelWeighingSuccess>(state)) {
        AppNotice::show(this, QStringLiteral("Pesée %1 annulée").arg(m_cancelling), AppNotice::Kind::Success);
        // Reloading drops the voided weighing from the table.
        reload();
    } else if (const auto *failure = std::get_if<CancelWeighingFailure>(&state)) {
        AppNotice::showFailure(this, failure->failure);
        reload(); // the list may be stale (a weighing completed meanwhile)
    }
}

void PendingWeighingsList::reload()
{
    // Each reload reruns the same query, producing a loading state and then a success or failure
    // state for `_render`.
    m_cubit->call(m_userFilter);
}

void PendingWeighingsList::takeFocus()
{
    // The table takes focus only when the list page is showing; otherwise focus goes to the first
    // control of the current page, such as the retry button.
    if (m_stack->currentWidget() == m_list) {
        m_table->setFocus(Qt::OtherFocusReason);
    } else {
        focusFirstControl(this);
    }
}

void PendingWeighingsList::_render(const GetPendingWeighingsCubit::State &state)
{
    if (std::holds_alternative<GetPendingWeighingsLoading>(state)) {
        m_stack->setCurrentWidget(m_loading);
    } else if (const auto *failure = std::get_if<GetPendingWeighingsFailure>(&state)) {
        // The failure text is replaced on every failure, so a retry that fails again shows the
        // newest error.
        m_failureText->setText(errorText(failure->failure));
        m_stack->setCurrentWidget(m_failure);
        passFocusOn(this);
    } else if (const auto *success = std::get_if<GetPendingWeighingsSuccess>(&state)) {
        const QList<WeighingEntity> &weighings = success->value;
        // `m_weighings` is replaced before the table is rebuilt and stays the source every row
        // index is looked up in; on an empty answer the old table rows are left as they are but
        // hidden behind the empty message.
        m_weighings = weighings;
        if (weighings.isEmpty()) {
            m_stack->setCurrentWidget(m_empty);
            passFocusOn(this);
            return;
        }
        m_header->setText(QStringLiteral("Pesées en attente (%1)").arg(weighings.size()));
        // Existing rows are reused and each cell's item and action widget is replaced, so the row
        // count always matches `m_weighings` after a non-empty answer.
        m_table->setRowCount(int(weighings.size()));
        for (int row = 0; row < weighings.size(); ++row) {
            const WeighingEntity &weighing = weighings.at(row);
            auto *code = new QTableWidgetItem(weighing.weighingCode);
            QFont bold = code->font();
            bold.setBold(true);
            code->setFont(bold);
            m_table->setItem(row, 0, code);
            m_table->setItem(row, 1, new QTableWidgetItem(textOrDash(weighing.farmerName)));
            m_table->setItem(row, 2, new QTableWidgetItem(textOrDash(weighing.productName)));
            // One decimal in the table: a first weight of 12500 shows as "12500.0 kg".
            m_table->setItem(row, 3, new QTableWidgetItem(weightWithDecimals(weighing.weight1, 1)));
            m_table->setItem(row, 4,
                             new QTableWidgetItem(weighing.weighingDate1
                                                      ? weighing.weighingDate1->toString(QStringLiteral("dd/MM HH:mm"))
                                                      : QStringLiteral("-")));
            auto *actions = new QWidget(m_table);
            auto *actionsLayout = new QHBoxLayout(actions);
            actionsLayout->setContentsMargins(2, 0, 2, 0);
            auto *action = new QPushButton(glossary::secondWeighing(), actions);
            action->setObjectName(QStringLiteral("secondWeighingButton_%1").arg(weighing.weighingCode));
            action->setAccessibleName(glossary::secondWeighing() + QLatin1Char(' ') + weighing.weighingCode);
            action->setProperty("variant", QStringLiteral("compact"));
            // Reached from the keyboard by Enter on its row, not by Tab.
            action->setFocusPolicy(Qt::NoFocus);
            // The weighing is captured by value, so the button opens the entity of its own row
            // even after `m_weighings` is replaced by a later answer.
            connect(action, &QPushButton::clicked, this, [this, weighing] { m_onSecondWeighing(weighing); });
            actionsLayout->addWidget(action);
            const auto &user = m_authCubit->signedInUser();
            // Permission is checked per weighing when the row is built; a user who may not void
            // that weighing gets only the second-weighing button.
            if (user && canCancelWeighing(*user, weighing)) {
                auto *cancel = new QPushButton(QStringLiteral("Annuler la pesée"), actions);
                cancel->setObjectName(QStringLiteral("cancelWeighingButton_%1").arg(weighing.weighingCode));
                cancel->setAccessibleName(QStringLiteral("Annuler la pesée ") + weighing.weighingCode);
                cancel->setProperty("variant", QStringLiteral("compactCancel"));
                cancel->setToolTip(QStringLiteral("Annuler la pesée (Suppr)"));
                cancel->setFocusPolicy(Qt::NoFocus);
                connect(cancel, &QPushButton::clicked, this, [this, weighing] { cancelWeighing(weighing); });
                actionsLayout->addWidget(cancel);
            }
            m_table->setCellWidget(row, 5, actions);
        }
        m_stack->setCurrentWidget(m_list);
        // The current row is kept when it still exists; otherwise, for example on the first load
        // or when a reload returns fewer rows than before, the first row is selected.
        if (m_table->currentRow() < 0 || m_table->currentRow() >= m_table->rowCount()) {
            m_table->selectRow(0);
        }
        // Called explicitly because the strip must reflect the new `m_weighings` even when the
        // current row index itself did not change.
        _showSelectedActions();
        passFocusOn(this, m_table);
    }
}

void PendingWeighingsList::_showSelectedActions()
{
    // The strip reads the table's current row, which may be -1 when nothing is selected.
    const int row = m_table->currentRow();
    // `any` is false for no selection or a row past the end of `m_weighings`, which clears the
    // label and disables the second-weighing button.
    const bool any = row >= 0 && row < m_weighings.size();
    const QString code = any ? m_weighings.at(row).weighingCode : QString();
    m_selectedLabel->setText(any ? QStringLiteral("Pesée sélectionnée : ") + code : QString());
    m_selectedSecond->setEnabled(any);
    m_selectedSecond->setAccessibleName(glossary::secondWeighing() + QLatin1Char(' ') + code);
    const auto &user = m_authCubit->signedInUser();
    // Same rule as the row buttons and the Delete key: a signed-in user allowed by
    // `canCancelWeighing` for this weighing.
    const bool mayCancel = any && user && canCancelWeighing(*user, m_weighings.at(row));
    // The void button is hidden rather than disabled when not allowed, while the second-weighing
    // button stays visible and is only disabled without a selection.
    m_selectedCancel->setVisible(mayCancel);
    m_selectedCancel->setAccessibleName(QStringLiteral("Annuler la pesée ") + code);
}

} // namespace tarvola
