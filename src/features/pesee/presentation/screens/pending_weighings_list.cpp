#include "features/pesee/presentation/screens/pending_weighings_list.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/data_label.h"
#include "core/common/widgets/loading_widget.h"
#include "core/common/widgets/working_area.h"
#include "core/constants/glossary.h"
#include "core/errors/failure.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvola {

QString weightWithDecimals(std::optional<double> kilograms, int decimals)
{
    return (kilograms ? QString::number(*kilograms, 'f', decimals) : QStringLiteral("-")) + QStringLiteral(" kg");
}

namespace {
QWidget *centredMessage(QWidget *parent, const QIcon &iconImage, QLabel *label, QWidget *extra = nullptr)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->addStretch();
    auto *icon = new QLabel(box);
    icon->setPixmap(iconImage.pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    if (extra) {
        layout->addWidget(extra, 0, Qt::AlignCenter);
    }
    layout->addStretch();
    return box;
}
} // namespace

PendingWeighingsList::PendingWeighingsList(const PeseeDependencies &dependencies,
                                           std::function<void(const WeighingEntity &)> onSecondWeighing,
                                           QWidget *parent)
    : QWidget(parent), m_cubit(dependencies.makeGetPendingWeighingsCubit()),
      m_userFilter(dependencies.authCubit->currentUserIdIfOperator()), m_onSecondWeighing(std::move(onSecondWeighing))
{
    setObjectName(QStringLiteral("pendingWeighingsList"));
    m_stack = new QStackedLayout(this);

    m_loading = new LoadingWidget(AppTheme::primary, this);
    m_stack->addWidget(m_loading);

    m_failureText = dataLabel(QString(), this);
    m_failureText->setObjectName(QStringLiteral("pendingFailureText"));
    m_failureText->setProperty("role", QStringLiteral("error"));
    auto *retry = new AppPrimaryButton(
        QStringLiteral("Réessayer"), appIcon(AppIconKind::Refresh, AppTheme::primary), [this] { reload(); }, this);
    retry->setObjectName(QStringLiteral("retryButton"));
    m_failure = centredMessage(this, appIcon(AppIconKind::Cancel, AppTheme::error), m_failureText, retry);
    m_stack->addWidget(m_failure);

    auto *emptyText = new QLabel(QStringLiteral("Aucune pesée en attente"), this);
    emptyText->setObjectName(QStringLiteral("pendingEmptyText"));
    m_empty = centredMessage(this, appIcon(AppIconKind::Open, AppTheme::disabledText), emptyText);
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
    m_table->horizontalHeader()->setSectionResizeMode(5, QHeaderView::ResizeToContents);
    // One Tab stop for the whole list: arrows move between rows, Enter (or
    // a double click) opens the second weighing of the selected row.
    m_table->setTabKeyNavigation(false);
    connect(m_table, &QTableWidget::activated, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() < m_weighings.size()) {
            m_onSecondWeighing(m_weighings.at(index.row()));
        }
    });
    listLayout->addWidget(m_table);
    // The list comes first for the keyboard, the refresh icon after it.
    QWidget::setTabOrder(m_table, refresh);
    m_stack->addWidget(m_list);

    auto *nothingYet = new QWidget(this); // before the first state arrives
    m_stack->addWidget(nothingYet);
    m_stack->setCurrentWidget(nothingYet);

    m_cubit->listen(this, [this](const GetPendingWeighingsCubit::State &state) { _render(state); });
    reload();
}

PendingWeighingsList::~PendingWeighingsList()
{
    m_cubit->close();
}

void PendingWeighingsList::reload()
{
    m_cubit->call(m_userFilter);
}

void PendingWeighingsList::_render(const GetPendingWeighingsCubit::State &state)
{
    if (std::holds_alternative<GetPendingWeighingsLoading>(state)) {
        m_stack->setCurrentWidget(m_loading);
    } else if (const auto *failure = std::get_if<GetPendingWeighingsFailure>(&state)) {
        m_failureText->setText(errorText(failure->failure));
        m_stack->setCurrentWidget(m_failure);
        passFocusOn(this);
    } else if (const auto *success = std::get_if<GetPendingWeighingsSuccess>(&state)) {
        const QList<WeighingEntity> &weighings = success->value;
        m_weighings = weighings;
        if (weighings.isEmpty()) {
            m_stack->setCurrentWidget(m_empty);
            passFocusOn(this);
            return;
        }
        m_header->setText(QStringLiteral("Pesées en attente (%1)").arg(weighings.size()));
        m_table->setRowCount(int(weighings.size()));
        for (int row = 0; row < weighings.size(); ++row) {
            const WeighingEntity &weighing = weighings.at(row);
            auto *code = new QTableWidgetItem(weighing.weighingCode);
            QFont bold = code->font();
            bold.setBold(true);
            code->setFont(bold);
            m_table->setItem(row, 0, code);
            m_table->setItem(row, 1, new QTableWidgetItem(weighing.farmerName.value_or(QStringLiteral("-"))));
            m_table->setItem(row, 2, new QTableWidgetItem(weighing.productName.value_or(QStringLiteral("-"))));
            m_table->setItem(row, 3, new QTableWidgetItem(weightWithDecimals(weighing.weight1, 1)));
            m_table->setItem(row, 4,
                             new QTableWidgetItem(weighing.weighingDate1
                                                      ? weighing.weighingDate1->toString(QStringLiteral("dd/MM HH:mm"))
                                                      : QStringLiteral("-")));
            auto *action = new QPushButton(QStringLiteral("2ème pesée"), m_table);
            action->setObjectName(QStringLiteral("secondWeighingButton_%1").arg(weighing.weighingCode));
            action->setAccessibleName(QStringLiteral("2ème pesée ") + weighing.weighingCode);
            action->setProperty("variant", QStringLiteral("compact"));
            // Reached from the keyboard by Enter on its row, not by Tab.
            action->setFocusPolicy(Qt::NoFocus);
            connect(action, &QPushButton::clicked, this, [this, weighing] { m_onSecondWeighing(weighing); });
            m_table->setCellWidget(row, 5, action);
        }
        m_stack->setCurrentWidget(m_list);
        if (m_table->currentRow() < 0 || m_table->currentRow() >= m_table->rowCount()) {
            m_table->selectRow(0);
        }
        passFocusOn(this, m_table);
    }
}

} // namespace tarvola
