#include "core/common/widgets/catalogue_view.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/data_label.h"
#include "core/common/widgets/loading_widget.h"
#include "core/errors/failure.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvola {

QString catalogueName(const QString &name, bool archived)
{
    return archived ? name + QStringLiteral(" (archivé)") : name;
}

CatalogueView::CatalogueView(CatalogueTexts texts, QWidget *parent)
    : QWidget(parent), m_texts(std::move(texts)), m_body(new QStackedWidget(this))
{
    auto *layout = new QVBoxLayout(this);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(m_texts.title, this);
    title->setObjectName(QStringLiteral("catalogueTitle"));
    title->setProperty("role", QStringLiteral("title"));
    header->addWidget(title);
    header->addStretch();
    auto *newButton = new AppPrimaryButton(
        m_texts.newLabel, appIcon(AppIconKind::Add, AppTheme::primary), [this] { emit createRequested(); }, this);
    newButton->setObjectName(QStringLiteral("newButton"));
    header->addWidget(newButton);
    layout->addLayout(header);
    layout->addWidget(m_body, 1);

    m_nothing = new QWidget(m_body);
    m_body->addWidget(m_nothing);

    m_loading = new LoadingWidget(AppTheme::primary, m_body);
    m_loading->setObjectName(QStringLiteral("loadingIndicator"));
    m_body->addWidget(m_loading);

    m_errorPage = new QWidget(m_body);
    auto *errorLayout = new QVBoxLayout(m_errorPage);
    errorLayout->addStretch();
    m_errorLabel = dataLabel(QString(), m_errorPage);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setProperty("role", QStringLiteral("error"));
    errorLayout->addWidget(m_errorLabel);
    auto *retry = new AppPrimaryButton(
        m_texts.retryLabel, appIcon(AppIconKind::Refresh, AppTheme::primary), [this] { emit retryRequested(); },
        m_errorPage);
    retry->setObjectName(QStringLiteral("retryButton"));
    errorLayout->addWidget(retry, 0, Qt::AlignCenter);
    errorLayout->addStretch();
    m_body->addWidget(m_errorPage);

    m_emptyLabel = new QLabel(m_texts.emptyText, m_body);
    m_emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_emptyLabel);

    QStringList headers = m_texts.columns;
    headers << QStringLiteral("Actions");
    m_table = new QTableWidget(0, int(headers.size()), m_body);
    m_table->setObjectName(QStringLiteral("catalogueTable"));
    m_table->setAccessibleName(m_texts.title);
    m_table->setHorizontalHeaderLabels(headers);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(int(headers.size()) - 1, QHeaderView::ResizeToContents);
    m_body->addWidget(m_table);

    // The row actions sit in cell widgets that the table's own Tab handling
    // skips, so the selected row also answers the keyboard: Enter edits it,
    // Delete asks to delete it. A double click edits too.
    auto rowShortcut = [this](QKeySequence keys, void (CatalogueView::*signal)(int)) {
        auto *shortcut = new QShortcut(keys, m_table, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, signal] {
            if (m_table->currentRow() >= 0) {
                emit(this->*signal)(m_table->currentRow());
            }
        });
    };
    rowShortcut(QKeySequence(Qt::Key_Return), &CatalogueView::editRequested);
    rowShortcut(QKeySequence(Qt::Key_Enter), &CatalogueView::editRequested);
    rowShortcut(QKeySequence(QKeySequence::Delete), &CatalogueView::deleteRequested);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { emit editRequested(row); });

    m_body->setCurrentWidget(m_nothing);
}

void CatalogueView::showNothing()
{
    m_body->setCurrentWidget(m_nothing);
}

void CatalogueView::showLoading()
{
    m_body->setCurrentWidget(m_loading);
}

void CatalogueView::showError(const QString &message)
{
    m_errorLabel->setText(errorText(message));
    m_body->setCurrentWidget(m_errorPage);
}

void CatalogueView::showRows(const QList<QList<CatalogueCell>> &rows)
{
    m_table->clearContents();
    m_table->setRowCount(0);
    if (rows.isEmpty()) {
        m_body->setCurrentWidget(m_emptyLabel);
        return;
    }
    m_table->setRowCount(int(rows.size()));
    const int actionsColumn = int(m_texts.columns.size());
    for (int row = 0; row < rows.size(); ++row) {
        const auto &cells = rows.at(row);
        for (int column = 0; column < cells.size() && column < actionsColumn; ++column) {
            const auto &cell = cells.at(column);
            auto *item = new QTableWidgetItem;
            if (cell.activeMark) {
                const bool active = *cell.activeMark;
                item->setIcon(appIcon(active ? AppIconKind::Check : AppIconKind::Cancel,
                                      active ? AppTheme::success : AppTheme::error));
                item->setData(Qt::AccessibleTextRole, active ? QStringLiteral("Oui") : QStringLiteral("Non"));
                item->setData(Qt::UserRole, active);
            } else {
                item->setText(cell.text);
            }
            m_table->setItem(row, column, item);
        }
        auto *actions = new QWidget(m_table);
        auto *actionsLayout = new QHBoxLayout(actions);
        actionsLayout->setContentsMargins(4, 0, 4, 0);
        auto *edit = new AppIconButton(AppIconKind::Edit, AppTheme::primary, QStringLiteral("Modifier"),
                                       QStringLiteral("editButton"), actions);
        auto *remove = new AppIconButton(AppIconKind::Delete, AppTheme::error, QStringLiteral("Supprimer"),
                                         QStringLiteral("deleteButton"), actions);
        connect(edit, &QToolButton::clicked, this, [this, row] { emit editRequested(row); });
        connect(remove, &QToolButton::clicked, this, [this, row] { emit deleteRequested(row); });
        actionsLayout->addWidget(edit);
        actionsLayout->addWidget(remove);
        m_table->setCellWidget(row, actionsColumn, actions);
    }
    m_body->setCurrentWidget(m_table);
}

} // namespace tarvola
