/*
 * Catalogue page: a title bar with a New button, a search box, and a stack of pages shown one at a
 * time (blank, loading, error with retry, empty, table, no match). The screen above drives it
 * through showLoading, showError and showRows. The search box narrows the rows through a filter
 * proxy over the table model, and _showBody picks the page from both row counts. Edit and delete
 * requests carry a source row: the position in the list last given to showRows, whether they come
 * from the row buttons, the keyboard or a double click. Row buttons exist only for the rows on
 * view. They are placed again whenever the table scrolls, resizes or its rows change.
 */
#include "core/common/widgets/catalogue_view.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/catalogue_model.h"
#include "core/common/widgets/data_label.h"
#include "core/common/widgets/loading_widget.h"
#include "core/errors/failure.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvola {

QString catalogueName(const QString &name, bool archived)
{
    // Example: "Dupont", archived, reads "Dupont (archivé)".
    return archived ? name + QStringLiteral(" (archivé)") : name;
}

CatalogueView::CatalogueView(CatalogueTexts texts, QWidget *parent)
    : QWidget(parent), m_texts(std::move(texts)), m_body(new QStackedWidget(this))
{
    auto *layout = new QVBoxLayout(this);

    // The search box, first in Tab order: the rows whose name (or phone)
    // holds what is typed.
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("catalogueSearchEdit"));
    m_search->setPlaceholderText(m_texts.searchHint);
    m_search->setAccessibleName(m_texts.searchHint);
    m_search->setClearButtonEnabled(true);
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
    layout->addWidget(m_search);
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

    // The model gets one header more than the data columns, so the actions column's index equals
    // the number of data columns.
    QStringList headers = m_texts.columns;
    headers << QStringLiteral("Actions");
    m_model = new CatalogueTableModel(headers, this);
    m_shown = new CatalogueSearchModel(m_texts.searchColumns, this);
    m_shown->setSourceModel(m_model);
    // Searching re-picks the page too: a search that hides every row shows the no-match page
    // rather than an empty table.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_shown->setSearchText(text);
        _showBody();
    });

    // A model and its view: the rows are drawn as they scroll into sight,
    // whatever their number; only the rows on view carry action buttons.
    m_table = new QTableView(m_body);
    m_table->setObjectName(QStringLiteral("catalogueTable"));
    m_table->setAccessibleName(m_texts.title);
    m_table->setModel(m_shown);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(40);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The actions column keeps a fixed 96 px for its two buttons, while the data columns share the
    // rest.
    m_table->horizontalHeader()->setSectionResizeMode(int(headers.size()) - 1, QHeaderView::Fixed);
    m_table->horizontalHeader()->resizeSection(int(headers.size()) - 1, 96);
    m_body->addWidget(m_table);
    m_noMatchLabel = new QLabel(QStringLiteral("Aucun résultat pour cette recherche"), m_body);
    m_noMatchLabel->setObjectName(QStringLiteral("noMatchLabel"));
    m_noMatchLabel->setAlignment(Qt::AlignCenter);
    m_noMatchLabel->setProperty("role", QStringLiteral("emptyText"));
    m_body->addWidget(m_noMatchLabel);
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, &CatalogueView::_placeRowActions);
    // Queued, so placement runs once the table has taken in the model's change and rowAt answers
    // for the new rows.
    connect(m_shown, &QAbstractItemModel::modelReset, this, &CatalogueView::_placeRowActions, Qt::QueuedConnection);
    connect(m_shown, &QAbstractItemModel::layoutChanged, this, &CatalogueView::_placeRowActions, Qt::QueuedConnection);
    connect(m_shown, &QAbstractItemModel::rowsRemoved, this, &CatalogueView::_placeRowActions, Qt::QueuedConnection);
    connect(m_shown, &QAbstractItemModel::rowsInserted, this, &CatalogueView::_placeRowActions, Qt::QueuedConnection);
    // A resize of the viewport changes which rows are on view; eventFilter answers it.
    m_table->viewport()->installEventFilter(this);

    // The row actions sit on the rows on view only, so the selected row
    // answers the keyboard: Enter edits it, Delete asks to delete it. A
    // double click edits too.
    auto rowShortcut = [this](QKeySequence keys, void (CatalogueView::*signal)(int)) {
        // WidgetWithChildrenShortcut: the keys act only while focus is in the table, so Delete in
        // the search box still edits its text.
        auto *shortcut = new QShortcut(keys, m_table, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, signal] {
            // A row is acted on only when one is current; with none, the keys do nothing.
            if (const int row = currentRow(); row >= 0) {
                emit(this->*signal)(row);
            }
        });
    };
    rowShortcut(QKeySequence(Qt::Key_Return), &CatalogueView::editRequested);
    // Key_Enter is the keypad key, Key_Return the main one.
    rowShortcut(QKeySequence(Qt::Key_Enter), &CatalogueView::editRequested);
    rowShortcut(QKeySequence(QKeySequence::Delete), &CatalogueView::deleteRequested);
    connect(m_table, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { emit editRequested(m_shown->mapToSource(index).row()); });
    // Down from the search box goes to the rows.
    m_search->installEventFilter(this);

    // Blank until the screen reports loading or a list.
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
    m_model->setRows(rows);
    _showBody();
}

int CatalogueView::currentRow() const
{
    const QModelIndex current = m_table->currentIndex();
    // -1 when no row is current; otherwise the row's place in the unfiltered list.
    return current.isValid() ? m_shown->mapToSource(current).row() : -1;
}

int CatalogueView::shownRowCount() const
{
    return m_shown->rowCount();
}

int CatalogueView::sourceRowOf(int shownRow) const
{
    // Column 0 suffices: every column of a shown row maps to the same source row.
    return m_shown->mapToSource(m_shown->index(shownRow, 0)).row();
}

void CatalogueView::_showBody()
{
    // An empty list wins over an empty search result: with no rows at all, the empty text shows
    // whatever is typed.
    if (m_model->rowCount() == 0) {
        m_body->setCurrentWidget(m_emptyLabel);
    } else if (m_shown->rowCount() == 0) {
        m_body->setCurrentWidget(m_noMatchLabel);
    } else {
        m_body->setCurrentWidget(m_table);
        _placeRowActions();
    }
}

bool CatalogueView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table->viewport() && event->type() == QEvent::Resize) {
        // Queued: the resize is still under way here, and placement needs the viewport's new
        // height.
        QMetaObject::invokeMethod(this, &CatalogueView::_placeRowActions, Qt::QueuedConnection);
    } else if (watched == m_search && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down && m_shown->rowCount() > 0) {
        m_table->setFocus(Qt::TabFocusReason);
        // Keeps the row already current. With none, the first shown row becomes current, so Enter
        // and Delete have one to act on.
        if (!m_table->currentIndex().isValid()) {
            m_table->setCurrentIndex(m_shown->index(0, 0));
        }
        // The key is consumed, so the search box does not see it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CatalogueView::_placeRowActions()
{
    // The actions column sits right after the data columns.
    const int actionsColumn = int(m_texts.columns.size());
    const int rows = m_shown->rowCount();
    int first = rows > 0 ? m_table->rowAt(0) : -1;
    int last = rows > 0 ? m_table->rowAt(m_table->viewport()->height() - 1) : -1;
    // A missing top row is taken as row 0.
    if (rows > 0 && first < 0) {
        first = 0;
    }
    // rowAt gives -1 for a point below the last row. Example: 5 rows in a viewport that fits 12,
    // so last falls back to min(4, 0 + 30) = 4.
    if (rows > 0 && last < 0) {
        last = std::min(rows - 1, first + 30);
    }
    // Buttons leave the rows scrolled out of sight (those of rows gone
    // with a new list or a search went with them)...
    for (auto it = m_rowActions.begin(); it != m_rowActions.end();) {
        // A persistent index goes invalid when its row leaves the model (a new list or a search).
        // Its row of -1 then falls below first, and the entry is dropped.
        const int row = it->index.isValid() ? it->index.row() : -1;
        if (!it->widget || row < first || row > last) {
            if (it->widget && it->index.isValid()) {
                // Detaches the buttons from a row still in the model but outside the range on
                // view.
                m_table->setIndexWidget(it->index, nullptr);
            }
            it = m_rowActions.erase(it);
        } else {
            ++it;
        }
    }
    // ...and come to those on view.
    for (int row = std::max(first, 0); row <= last && row < rows; ++row) {
        const QModelIndex index = m_shown->index(row, actionsColumn);
        // Rows that already carry buttons keep them.
        if (m_table->indexWidget(index)) {
            continue;
        }
        // The source row is fixed when the buttons are made. Filtering moves the shown row but not
        // its source row. A new list invalidates the index, so the buttons are rebuilt for it.
        const int sourceRow = sourceRowOf(row);
        // No parent here: setIndexWidget gives the widget to the table, which owns it from then
        // on.
        auto *actions = new QWidget;
        auto *actionsLayout = new QHBoxLayout(actions);
        actionsLayout->setContentsMargins(4, 0, 4, 0);
        auto *edit = new AppIconButton(AppIconKind::Edit, AppTheme::primary, QStringLiteral("Modifier"),
                                       QStringLiteral("editButton"), actions);
        auto *remove = new AppIconButton(AppIconKind::Delete, AppTheme::error, QStringLiteral("Supprimer"),
                                         QStringLiteral("deleteButton"), actions);
        connect(edit, &QToolButton::clicked, this, [this, sourceRow] { emit editRequested(sourceRow); });
        connect(remove, &QToolButton::clicked, this, [this, sourceRow] { emit deleteRequested(sourceRow); });
        actionsLayout->addWidget(edit);
        actionsLayout->addWidget(remove);
        m_table->setIndexWidget(index, actions);
        // The persistent index follows the row when the filter moves it, so the next pass checks
        // the row it stands on now.
        m_rowActions.append(RowActions{QPersistentModelIndex(index), actions});
    }
}

} // namespace tarvola
