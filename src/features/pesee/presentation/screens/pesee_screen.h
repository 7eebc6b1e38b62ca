#pragma once

#include "core/common/widgets/working_area.h"
#include "features/pesee/presentation/screens/pesee_dependencies.h"

#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tarvola {

enum class WeighingViewMode { list, newWeighing, secondWeighing };

// The weighing screen: the pending list, the first weighing form and the
// second weighing form, one at a time. Each change of view builds the new
// view afresh (a form left is discarded; the list loads again). Leaving a
// form that holds unsaved input ("←", "Annuler la pesée", "Retour à la
// liste", or another menu entry) asks first; after each change of view the
// keyboard focus goes to the new view's first control.
class PeseeScreen : public QWidget, public UnsavedInputHolder, public RefreshableContent {
    Q_OBJECT
public:
    explicit PeseeScreen(PeseeDependencies dependencies, QWidget *parent = nullptr);

    WeighingViewMode mode() const { return m_mode; }
    QWidget *currentView() const { return m_view; }

    void showList();
    void showNewWeighing();
    void showSecondWeighing(const WeighingEntity &weighing);
    // Ctrl+N: the first weighing form, from whatever view is on (after the
    // operator's confirmation when a form holds unsaved input); a first
    // weighing form already on view is kept.
    void startNewWeighing();
    // Above the list after a completion: "Pesée <code> terminée" with the
    // ticket's actions, until closed ("Fermer" or Escape, which give the
    // focus to the pending list) or another view is shown.
    void showCompletedWeighing(const WeighingEntity &weighing);
    QFrame *completedBand() const { return m_completedBand; }

    bool hasUnsavedInput() const override;
    // The list reads the pending weighings again; a form stays as it is.
    void refreshContent() override;

private:
    void _setView(WeighingViewMode mode, QWidget *view);
    // Back to the list from a form, after the operator's confirmation when
    // the form holds unsaved input.
    void _leaveForm();
    void _hideCompletedBand();

    PeseeDependencies m_dependencies;
    WeighingViewMode m_mode = WeighingViewMode::list;
    std::optional<WeighingEntity> m_selected;
    QLabel *m_title;
    QToolButton *m_back;
    QPushButton *m_newWeighing;
    QVBoxLayout *m_content;
    QFrame *m_completedBand;
    QLabel *m_completedText;
    QToolButton *m_closeBand; // "Fermer", last of the band in Tab order
    QPointer<QWidget> m_ticketButtons;
    QPointer<QWidget> m_view;
};

} // namespace tarvola
