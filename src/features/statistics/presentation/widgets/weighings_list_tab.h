#pragma once

#include "features/statistics/data/documents/weighings_export_service.h"
#include "features/statistics/presentation/state/weighings_list_cubit.h"

#include <QElapsedTimer>
#include <QKeySequence>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QListView;
class QStackedLayout;
class QStackedWidget;
class QTimer;

namespace tarvola {

class AppCancelButton;
class AppIconButton;
class WeighingsListDateField;
class WeighingsListModel;

// "Liste des pesées": the filter panel ("Du", "Au", "Client", "Produit",
// "Statut", "Effacer"), the result line with the export buttons, and one
// card per selected weighing. It follows the states of the list's holder,
// which the statistics screen owns and loads; any change of a control
// applies the filter at once, without reading the database. The controls
// start from the filter the holder keeps, so building the tab again shows
// the filter still in force.
//
// Exports run one at a time: while one runs, a progress ring stands in place
// of the buttons, and its outcome is shown as a notice. An export that runs
// for more than two seconds shows how far it is ("Export PDF… 42 %") and
// offers "Annuler", which stops it without writing any file.
class WeighingsListTab : public QWidget {
    Q_OBJECT
public:
    WeighingsListTab(std::shared_ptr<WeighingsListCubit> cubit, WeighingsExportService exportService,
                     std::shared_ptr<Clock> clock, QWidget *parent = nullptr);
    ~WeighingsListTab() override;

    // An action on one weighing of the list (for example printing its
    // ticket): offered in the row's context menu and by `shortcut` on the
    // current row.
    void addRowAction(const QString &label, const QKeySequence &shortcut,
                      std::function<void(const WeighingEntity &)> action);

    bool isExporting() const { return m_exporting; }

private:
    QWidget *_buildFilterPanel();
    QWidget *_buildResultLine();
    QWidget *_buildList();
    QComboBox *_addCombo(QWidget *parent, class QLayout *layout, const QString &label, const QString &objectName);

    void _render(const WeighingsListState &state);
    void _renderSuccess(const WeighingsListSuccess &success);
    void _fillNames(QComboBox *combo, const QStringList &names, const std::optional<QString> &chosen);
    void _showControls(const WeighingsFilter &filter);
    void _showExportArea(bool hasRecords);
    WeighingsFilter _controlsFilter() const;
    void _controlChanged();
    void _export(WeighingsExportKind kind);
    void _showExportProgress();
    void _cancelExport();

    std::shared_ptr<WeighingsListCubit> m_cubit;
    WeighingsExportService m_exportService;
    std::shared_ptr<Clock> m_clock;
    bool m_exporting = false;
    std::shared_ptr<WeighingsExportProgress> m_exportProgress; // of the running export
    WeighingsExportKind m_exportKind = WeighingsExportKind::Pdf;
    QElapsedTimer m_exportStarted;
    QTimer *m_exportTicker;
    std::weak_ptr<const WeighingsListNames> m_namesSource; // the load the drop-downs were filled from
    bool m_quiet = false;                                  // true while the tab itself sets its controls

    QStackedLayout *m_stack;
    QWidget *m_initial;
    QWidget *m_loading;
    QWidget *m_failure;
    QLabel *m_failureText;
    QWidget *m_content;

    AppCancelButton *m_clearButton;
    WeighingsListDateField *m_startDate;
    WeighingsListDateField *m_endDate;
    QComboBox *m_farmer;
    QComboBox *m_product;
    QComboBox *m_status;

    QLabel *m_countLabel;
    QLabel *m_weightLabel;
    QLabel *m_totalLabel;
    AppIconButton *m_pdfButton;
    AppIconButton *m_wordButton;
    AppIconButton *m_csvButton;
    QWidget *m_exportRing;
    QWidget *m_exportProgressLine; // under the figures, while a long export runs
    QLabel *m_exportStatus;        // "Export PDF… 42 %", for a long export
    AppCancelButton *m_exportCancel;

    QStackedWidget *m_listStack;
    QWidget *m_emptyList;
    QListView *m_view;
    WeighingsListModel *m_model;
};

} // namespace tarvola
