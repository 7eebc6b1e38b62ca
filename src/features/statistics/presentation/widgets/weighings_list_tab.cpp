/*
 * Builds the weighings tab. A stacked layout switches between blank, loading, failure and content
 * pages as the cubit's state changes. The content page holds a filter panel, a result line with
 * the totals and export buttons, an export progress line, and a list view backed by
 * WeighingsListModel. Each user change to a filter control sends the whole control filter to the
 * cubit, except while m_quiet is set as the code fills the controls itself. An export reads every
 * selected row again through the export service. It shows a ring, a delayed progress line and a
 * cancel button, and onDone restores the buttons and the focus and shows a notice.
 */
#include "features/statistics/presentation/widgets/weighings_list_tab.h"
#include "core/utils/french_count.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/centred_message.h"
#include "core/common/widgets/data_label.h"
#include "core/common/widgets/loading_widget.h"
#include "core/common/widgets/working_area.h"
#include "features/statistics/presentation/widgets/weighings_list_date_field.h"
#include "features/statistics/presentation/widgets/weighings_list_delegate.h"
#include "features/statistics/presentation/widgets/weighings_list_flow_layout.h"
#include "features/statistics/presentation/widgets/weighings_list_icons.h"
#include "features/statistics/presentation/widgets/weighings_list_model.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvola {

namespace {

// Rows read per page when a whole list is exported.
constexpr int kExportPageSize = 1000;

// The first item of every drop-down: index 0 means no filter on that field, which _controlsFilter
// and _showControls rely on.
const QString kAll = QStringLiteral("Tous");

QLabel *iconLabel(const QIcon &icon, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(icon.pixmap(size, size));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The accessible name follows the text, so a screen reader reads the current figure rather than an
// older one.
void setTextAndName(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setAccessibleName(text);
}

} // namespace

WeighingsListTab::WeighingsListTab(std::shared_ptr<WeighingsListCubit> cubit, WeighingsExportService exportService,
                                   std::shared_ptr<Clock> clock, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit)), m_exportService(std::move(exportService)), m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("weighingsListTab"));
    // Filling the controls is not a user's choice: nothing reaches the
    // holder until they show its filter.
    m_quiet = true;
    m_stack = new QStackedLayout(this);

    m_initial = new QWidget(this);
    m_stack->addWidget(m_initial);

    m_loading = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new LoadingWidget(AppTheme::primary, m_loading), 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    // The text is set on each failure state by _render.
    m_failureText = dataLabel(QString(), this);
    m_failureText->setObjectName(QStringLiteral("weighingsListFailureText"));
    m_failureText->setProperty("role", QStringLiteral("error"));
    auto *retry = new AppPrimaryButton(
        QStringLiteral("Réessayer"), appIcon(AppIconKind::Refresh, AppTheme::primary),
        [this] { m_cubit->refresh(m_cubit->userId()); }, this);
    retry->setObjectName(QStringLiteral("retryButton"));
    m_failure = centredMessage(appIcon(AppIconKind::Cancel, AppTheme::error), m_failureText, retry, this);
    m_stack->addWidget(m_failure);

    m_content = new QWidget(this);
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(16, 16, 16, 8);
    content->setSpacing(12);
    content->addWidget(_buildFilterPanel());
    content->addWidget(_buildResultLine());
    // m_exportProgressLine is created inside _buildResultLine, so that call, on the line above,
    // must come first.
    content->addWidget(m_exportProgressLine);
    content->addWidget(_buildList(), 1);
    m_stack->addWidget(m_content);

    // Keyboard order: the filter from left to right, "Effacer", the exports,
    // then the list.
    QWidget *order[] = {m_startDate->editor(),
                        m_startDate->button(),
                        m_endDate->editor(),
                        m_endDate->button(),
                        m_farmer,
                        m_product,
                        m_status,
                        m_clearButton,
                        m_pdfButton,
                        m_wordButton,
                        m_csvButton,
                        m_view};
    // Links each widget to the next: the twelve widgets give eleven links.
    for (size_t i = 1; i < std::size(order); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }

    // _showControls ends by clearing m_quiet, so from here on user changes reach the cubit.
    _showControls(m_cubit->filter());
    m_cubit->listen(this, [this](const WeighingsListState &state) { _render(state); });
    // The current state is rendered directly, so the tab shows it at once without waiting for a
    // change.
    _render(m_cubit->state());
}

WeighingsListTab::~WeighingsListTab()
{
    // The controls die after this object's own part (with the QWidget base)
    // and may still signal a change then (a drop-down losing its items):
    // nothing may reach the holder from a tab that is going away.
    for (QComboBox *combo : {m_farmer, m_product, m_status}) {
        // Cuts every connection from the drop-down to this tab, including the one made in
        // _addCombo.
        combo->disconnect(this);
    }
    // An empty callback detaches each date field from _controlChanged.
    m_startDate->onChanged({});
    m_endDate->onChanged({});
}

QWidget *WeighingsListTab::_buildFilterPanel()
{
    auto *panel = new QFrame(m_content);
    panel->setObjectName(QStringLiteral("weighingsFilterPanel"));
    panel->setProperty("role", QStringLiteral("panel"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(12, 8, 12, 12);

    auto *header = new QHBoxLayout;
    header->addWidget(iconLabel(weighingsListIcon(WeighingsListIconKind::Filter, AppTheme::primary), 18, panel));
    auto *title = new QLabel(QStringLiteral("Filtres"), panel);
    title->setProperty("role", QStringLiteral("heading"));
    header->addWidget(title);
    header->addStretch();
    m_clearButton = new AppCancelButton(
        [this] {
            // The controls are reset quietly first, so their own change signals do not each send a
            // filter before clearFilters.
            _showControls(WeighingsFilter{});
            m_cubit->clearFilters();
        },
        QStringLiteral("Effacer"), panel);
    m_clearButton->setObjectName(QStringLiteral("clearFiltersButton"));
    header->addWidget(m_clearButton);
    layout->addLayout(header);

    auto *controls = new QWidget(panel);
    auto *flow = new WeighingsListFlowLayout(controls);
    const QDate today = m_clock->now().date();
    m_startDate = new WeighingsListDateField(QStringLiteral("Du"), QStringLiteral("startDateField"), today, controls);
    m_endDate = new WeighingsListDateField(QStringLiteral("Au"), QStringLiteral("endDateField"), today, controls);
    for (auto *field : {m_startDate, m_endDate}) {
        // The new date is ignored: _controlChanged reads every control again.
        field->onChanged([this](std::optional<QDate>) { _controlChanged(); });
        flow->addWidget(field);
    }
    m_farmer = _addCombo(controls, flow, QStringLiteral("Client"), QStringLiteral("farmerFilter"));
    m_product = _addCombo(controls, flow, QStringLiteral("Produit"), QStringLiteral("productFilter"));
    m_status = _addCombo(controls, flow, QStringLiteral("Statut"), QStringLiteral("statusFilter"));
    m_status->addItem(kAll);
    for (const auto status : {WeighingStatus::completed, WeighingStatus::inProgress, WeighingStatus::cancelled}) {
        // Each status carries its enum value as item data. "Tous" carries none, and _showControls
        // and _controlsFilter convert the value back.
        m_status->addItem(weighingStatusLabel(status), int(status));
    }
    layout->addWidget(controls);
    return panel;
}

QComboBox *WeighingsListTab::_addCombo(QWidget *parent, QLayout *layout, const QString &label,
                                       const QString &objectName)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *caption = new QLabel(label, box);
    caption->setProperty("role", QStringLiteral("fieldLabel"));
    column->addWidget(caption);
    auto *combo = new QComboBox(box);
    combo->setObjectName(objectName);
    combo->setAccessibleName(label);
    caption->setBuddy(combo);
    // Long names are cut with an ellipsis, in the box and in its list.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(16);
    combo->view()->setTextElideMode(Qt::ElideRight);
    column->addWidget(combo);
    // Code-driven index changes arrive here too; m_quiet is what keeps them from the cubit.
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { _controlChanged(); });
    layout->addWidget(box);
    return combo;
}

QWidget *WeighingsListTab::_buildResultLine()
{
    auto *line = new QWidget(m_content);
    line->setObjectName(QStringLiteral("weighingsResultLine"));
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(4, 0, 4, 0);
    m_countLabel = dataLabel(QString(), line);
    m_countLabel->setObjectName(QStringLiteral("resultCount"));
    m_countLabel->setProperty("role", QStringLiteral("strong"));
    layout->addWidget(m_countLabel);
    layout->addSpacing(16);
    m_weightLabel = dataLabel(QString(), line);
    m_weightLabel->setObjectName(QStringLiteral("resultWeight"));
    layout->addWidget(m_weightLabel);
    layout->addStretch();

    m_pdfButton = new AppIconButton(weighingsListIcon(WeighingsListIconKind::PdfDocument, AppTheme::error),
                                    QStringLiteral("Exporter en PDF"), QStringLiteral("exportPdfButton"), line);
    connect(m_pdfButton, &QToolButton::clicked, this, [this] { _export(WeighingsExportKind::Pdf); });
    m_wordButton = new AppIconButton(weighingsListIcon(WeighingsListIconKind::WordDocument, AppTheme::info),
                                     QStringLiteral("Exporter en Word"), QStringLiteral("exportWordButton"), line);
    connect(m_wordButton, &QToolButton::clicked, this, [this] { _export(WeighingsExportKind::Word); });
    m_csvButton =
        new AppIconButton(weighingsListIcon(WeighingsListIconKind::CsvDocument, AppTheme::success),
                          QStringLiteral("Exporter en CSV (tableur)"), QStringLiteral("exportCsvButton"), line);
    connect(m_csvButton, &QToolButton::clicked, this, [this] { _export(WeighingsExportKind::Csv); });
    m_exportRing = new LoadingWidget(AppTheme::primary, line);
    m_exportRing->setObjectName(QStringLiteral("exportProgress"));
    m_exportRing->setAccessibleName(QStringLiteral("Export en cours"));
    m_exportRing->setFixedSize(44, 44);
    layout->addWidget(m_pdfButton);
    layout->addWidget(m_wordButton);
    layout->addWidget(m_csvButton);
    layout->addWidget(m_exportRing);
    // How far a long export is, on a line of its own under the figures: on a
    // small screen (1024x600) the figures, the ring, the percentage and
    // "Annuler" do not fit side by side.
    m_exportProgressLine = new QWidget(m_content);
    m_exportProgressLine->setObjectName(QStringLiteral("exportProgressLine"));
    auto *progressRow = new QHBoxLayout(m_exportProgressLine);
    progressRow->setContentsMargins(4, 0, 4, 0);
    progressRow->addStretch();
    m_exportStatus = dataLabel(QString(), m_exportProgressLine);
    m_exportStatus->setObjectName(QStringLiteral("exportStatus"));
    progressRow->addWidget(m_exportStatus);
    m_exportCancel = new AppCancelButton([this] { _cancelExport(); }, QStringLiteral("Annuler"), m_exportProgressLine);
    m_exportCancel->setObjectName(QStringLiteral("exportCancelButton"));
    m_exportCancel->setAccessibleName(QStringLiteral("Annuler l'export"));
    progressRow->addWidget(m_exportCancel);
    // Hidden until an export has run for two seconds; see _showExportProgress.
    m_exportProgressLine->hide();
    m_exportTicker = new QTimer(this);
    // Every 250 ms while an export runs, the percentage is refreshed.
    m_exportTicker->setInterval(250);
    connect(m_exportTicker, &QTimer::timeout, this, [this] { _showExportProgress(); });
    layout->addSpacing(16);

    m_totalLabel = dataLabel(QString(), line);
    m_totalLabel->setObjectName(QStringLiteral("resultTotal"));
    m_totalLabel->setProperty("role", QStringLiteral("subtitle"));
    layout->addWidget(m_totalLabel);
    return line;
}

QWidget *WeighingsListTab::_buildList()
{
    m_listStack = new QStackedWidget(m_content);
    auto *emptyText = new QLabel(QStringLiteral("Aucune pesée trouvée"), m_listStack);
    emptyText->setObjectName(QStringLiteral("weighingsEmptyText"));
    emptyText->setProperty("role", QStringLiteral("subtitle"));
    m_emptyList = centredMessage(weighingsListIcon(WeighingsListIconKind::Inbox, AppTheme::disabledText), emptyText,
                                 nullptr, m_listStack);
    m_listStack->addWidget(m_emptyList);

    m_view = new QListView(m_listStack);
    m_view->setObjectName(QStringLiteral("weighingsView"));
    m_view->setAccessibleName(QStringLiteral("Liste des pesées"));
    // The view owns the model.
    m_model = new WeighingsListModel(m_view);
    m_view->setModel(m_model);
    // rowsRead's row range is dropped: the whole viewport is repainted.
    connect(m_model, &WeighingsListModel::rowsRead, m_view->viewport(), qOverload<>(&QWidget::update));
    m_view->setItemDelegate(new WeighingsListDelegate(m_view));
    // Every card has the same height: the view sizes one and places the
    // rest by arithmetic, so 100,000 rows cost no more than the visible ones.
    m_view->setUniformItemSizes(true);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Actions added by addRowAction also appear in the view's right-click menu.
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_listStack->addWidget(m_view);
    return m_listStack;
}

void WeighingsListTab::addRowAction(const QString &label, const QKeySequence &shortcut,
                                    std::function<void(const WeighingEntity &)> action)
{
    auto *rowAction = new QAction(label, m_view);
    rowAction->setShortcut(shortcut);
    // The shortcut works only while the view or one of its children has focus.
    rowAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(rowAction, &QAction::triggered, this, [this, action = std::move(action)] {
        const QModelIndex current = m_view->currentIndex();
        // Null for a row whose page is not read yet, in which case weighingAt asks for it and the
        // action does nothing.
        const WeighingEntity *weighing = current.isValid() ? m_model->weighingAt(current.row()) : nullptr;
        if (weighing) {
            // A copy: the action may wait on a dialog while the page is dropped.
            const WeighingEntity chosen = *weighing;
            action(chosen);
        }
    });
    m_view->addAction(rowAction);
}

void WeighingsListTab::_render(const WeighingsListState &state)
{
    if (std::holds_alternative<WeighingsListLoading>(state)) {
        m_stack->setCurrentWidget(m_loading);
    } else if (const auto *failure = std::get_if<WeighingsListFailure>(&state)) {
        setTextAndName(m_failureText, errorText(failure->failure));
        m_stack->setCurrentWidget(m_failure);
    } else if (const auto *success = std::get_if<WeighingsListSuccess>(&state)) {
        _renderSuccess(*success);
        m_stack->setCurrentWidget(m_content);
    } else {
        // Any state other than loading, failure or success shows the blank page.
        m_stack->setCurrentWidget(m_initial);
    }
}

void WeighingsListTab::_renderSuccess(const WeighingsListSuccess &success)
{
    // The names change only with a load; a filter change keeps them (and
    // 2,000 names are not compared again at every change).
    if (m_namesSource.lock() != success.names) {
        m_namesSource = success.names;
        // Clearing and refilling the drop-downs emits index changes, which must not be taken as
        // user choices.
        m_quiet = true;
        // The choice is read from the controls before the list is filled, so it survives the
        // refill.
        _fillNames(m_farmer, success.farmerNames(), _controlsFilter().farmerName);
        _fillNames(m_product, success.productNames(), _controlsFilter().productName);
        m_quiet = false;
    }
    // The station comes from the screen's own choice, which "Effacer" keeps.
    WeighingsFilter panelFilter = success.filter;
    // With the station removed, "Effacer" shows only when one of the panel's own fields is set.
    panelFilter.stationCode.reset();
    m_clearButton->setVisible(panelFilter.hasAnyField());

    // The same figures as the exported documents' summary, counted by the
    // same read as the first page.
    const WeighingsListTotals &totals = success.totals;
    setTextAndName(m_countLabel, weighingsCount(totals.total));
    setTextAndName(m_weightLabel,
                   QStringLiteral("Poids total: ") + exportNumber(totals.completedNetWeight) + QStringLiteral(" kg"));
    setTextAndName(m_totalLabel, QStringLiteral("sur %1 au total").arg(success.scopeTotal));
    // The export buttons appear only when there is at least one matching weighing.
    _showExportArea(totals.total > 0);

    m_model->setRows(success.rows);
    m_listStack->setCurrentWidget(totals.total == 0 ? m_emptyList : static_cast<QWidget *>(m_view));
    if (success.rows) {
        // A page that could not be read says so; scrolling asks for it again.
        connect(success.rows.get(), &WeighingsListRows::fetchFailed, this, [this](const QString &message) {
            AppNotice::show(this, QStringLiteral("Erreur: ") + message, AppNotice::Kind::Error);
        });
    }
}

void WeighingsListTab::_fillNames(QComboBox *combo, const QStringList &names, const std::optional<QString> &chosen)
{
    QStringList items = names;
    // A name chosen before a reload that no longer occurs stays on view:
    // it is what the list is filtered by, and simply matches nothing.
    if (chosen && !chosen->isEmpty() && !names.contains(*chosen)) {
        items.append(*chosen);
    }
    QStringList current;
    // Starts at 1 to skip "Tous". The drop-down is rebuilt only when its names differ, so an
    // unchanged list keeps its items.
    for (int i = 1; i < combo->count(); ++i) {
        current << combo->itemText(i);
    }
    if (current != items) {
        combo->clear();
        combo->addItem(kAll);
        combo->addItems(items);
    }
    // "Tous" shifts every name by one: a chosen name at items[2] is found at index 3.
    combo->setCurrentIndex(chosen && !chosen->isEmpty() ? combo->findText(*chosen, Qt::MatchExactly) : 0);
}

void WeighingsListTab::_showControls(const WeighingsFilter &filter)
{
    m_quiet = true;
    m_startDate->setDate(filter.startDate);
    m_endDate->setDate(filter.endDate);
    const auto choose = [](QComboBox *combo, const std::optional<QString> &name) {
        if (!name || name->isEmpty()) {
            combo->setCurrentIndex(0);
            return;
        }
        // A name missing from the list is added, so the control can show the filter in use.
        if (combo->findText(*name, Qt::MatchExactly) < 0) {
            combo->addItem(*name);
        }
        combo->setCurrentIndex(combo->findText(*name, Qt::MatchExactly));
    };
    // The farmer and product drop-downs are still empty on the constructor's call; "Tous" first
    // makes index 0 mean no filter. The status drop-down already has it.
    if (m_farmer->count() == 0) {
        m_farmer->addItem(kAll);
        m_product->addItem(kAll);
    }
    choose(m_farmer, filter.farmerName);
    choose(m_product, filter.productName);
    // The status is found by its int data, not by its label.
    m_status->setCurrentIndex(filter.status ? m_status->findData(int(*filter.status)) : 0);
    m_quiet = false;
}

WeighingsFilter WeighingsListTab::_controlsFilter() const
{
    WeighingsFilter filter;
    filter.startDate = m_startDate->date();
    filter.endDate = m_endDate->date();
    if (m_farmer->currentIndex() > 0) {
        filter.farmerName = m_farmer->currentText();
    }
    if (m_product->currentIndex() > 0) {
        filter.productName = m_product->currentText();
    }
    if (m_status->currentIndex() > 0) {
        filter.status = WeighingStatus(m_status->currentData().toInt());
    }
    return filter;
}

void WeighingsListTab::_controlChanged()
{
    if (!m_quiet) {
        m_cubit->applyFilter(_controlsFilter());
    }
}

void WeighingsListTab::_showExportArea(bool hasRecords)
{
    // Buttons show only with records and no export running; the ring shows only during an export.
    m_pdfButton->setVisible(hasRecords && !m_exporting);
    m_wordButton->setVisible(hasRecords && !m_exporting);
    m_csvButton->setVisible(hasRecords && !m_exporting);
    m_exportRing->setVisible(hasRecords && m_exporting);
    // While exporting, the progress line stays as _showExportProgress left it.
    if (!m_exporting) {
        m_exportProgressLine->hide();
    }
}

namespace {
QString exportKindName(WeighingsExportKind kind)
{
    return kind == WeighingsExportKind::Pdf    ? QStringLiteral("PDF")
           : kind == WeighingsExportKind::Word ? QStringLiteral("Word")
                                               : QStringLiteral("CSV");
}
} // namespace

void WeighingsListTab::_showExportProgress()
{
    // A short export ends behind the ring alone.
    constexpr qint64 kShownAfterMs = 2000;
    // Also returns when the export has ended or has no progress handle.
    if (!m_exporting || !m_exportProgress || m_exportStarted.elapsed() < kShownAfterMs) {
        return;
    }
    const QString text =
        m_exportProgress->isCancelled()
            ? QStringLiteral("Annulation de l'export %1…").arg(exportKindName(m_exportKind))
            : QStringLiteral("Export %1… %2 %").arg(exportKindName(m_exportKind)).arg(m_exportProgress->percent());
    m_exportStatus->setText(text);
    m_exportStatus->setAccessibleName(text);
    m_exportProgressLine->show();
    // Once cancelled, the text says so and the cancel button is hidden.
    m_exportCancel->setVisible(!m_exportProgress->isCancelled());
}

void WeighingsListTab::_cancelExport()
{
    if (!m_exporting || !m_exportProgress) {
        return;
    }
    m_exportProgress->cancel();
    // Shows the cancelling text at once, without waiting for the ticker, if the line is already
    // due.
    _showExportProgress();
}

void WeighingsListTab::_export(WeighingsExportKind kind)
{
    const auto *success = std::get_if<WeighingsListSuccess>(&m_cubit->state());
    // One export at a time, and only from a loaded, non-empty list.
    if (m_exporting || !success || success->totals.total == 0) {
        return;
    }
    m_exporting = true;
    m_exportKind = kind;
    // Starts the clock behind the two-second delay for the progress line.
    m_exportStarted.start();
    m_exportTicker->start();
    // The ring takes the buttons' place: the focus waits on the tab and
    // returns to the button that was pressed.
    QPointer<QWidget> focusBack = holdFocus(this);
    _showExportArea(true);
    auto onDone = [this, kind, focusBack](const Result<QString> &written, bool opened) {
        m_exporting = false;
        m_exportTicker->stop();
        // Read before the handle is reset below.
        const bool cancelled = m_exportProgress && m_exportProgress->isCancelled();
        m_exportProgress.reset();
        // The list may have been reloaded during the export, so the buttons follow the current
        // state.
        const auto *current = std::get_if<WeighingsListSuccess>(&m_cubit->state());
        _showExportArea(current && current->totals.total > 0);
        passFocusOn(this, focusBack);
        const QString kindText = kind == WeighingsExportKind::Pdf    ? QStringLiteral("PDF")
                                 : kind == WeighingsExportKind::Word ? QStringLiteral("Document Word")
                                                                     : QStringLiteral("Fichier CSV");
        // A cancelled export that wrote nothing gives an information notice. A written file gives
        // success even if cancel was pressed, and anything else shows the error message.
        if (!written && cancelled) {
            AppNotice::show(this,
                            QStringLiteral("Export %1 annulé : aucun fichier n'a été écrit").arg(exportKindName(kind)),
                            AppNotice::Kind::Info, AppNotice::kDefaultDurationMs);
        } else if (written) {
            // Without an application to open it, the notice says where it is.
            AppNotice::show(this,
                            opened ? kindText + QStringLiteral(" généré et ouvert")
                                   : kindText + QStringLiteral(" généré : ") + QDir::toNativeSeparators(*written),
                            AppNotice::Kind::Success, AppNotice::kDefaultDurationMs);
        } else {
            AppNotice::show(this,
                            QStringLiteral("Erreur export %1: ").arg(exportKindName(kind)) + written.error().message,
                            AppNotice::Kind::Error);
        }
    };
    // The documents hold every selected row, not only those read so far: they
    // are read again from storage, page by page, on the worker pool, and
    // written as they come.
    auto walk = [repository = m_cubit->repository(), filter = success->filter,
                 userId = m_cubit->userId()](const WeighingsExportRows::OnPage &onPage) {
        return forEachWeighingsPage(*repository, filter, userId, kExportPageSize, onPage);
    };
    WeighingsExportRows rows(std::move(walk), success->totals.total);
    // A station column is added only when the loaded names include stations.
    rows.setStationColumn(success->names && !success->names->stations.isEmpty());
    // The returned handle gives the percentage and the means to cancel until onDone resets it.
    m_exportProgress = m_exportService.exportRows(kind, this, success->filter, std::move(rows), std::move(onDone));
}

} // namespace tarvola
