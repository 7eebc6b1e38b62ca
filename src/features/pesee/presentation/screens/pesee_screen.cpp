#include "features/pesee/presentation/screens/pesee_screen.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/data_label.h"
#include "core/common/widgets/dialogs.h"
#include "core/constants/glossary.h"
#include "features/pesee/presentation/screens/new_weighing_form.h"
#include "features/pesee/presentation/screens/pending_weighings_list.h"
#include "features/pesee/presentation/screens/second_weighing_form.h"
#include "features/ticket/presentation/widgets/weighing_ticket_buttons.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvola {

PeseeScreen::PeseeScreen(PeseeDependencies dependencies, QWidget *parent)
    : QWidget(parent), m_dependencies(std::move(dependencies))
{
    setObjectName(QStringLiteral("peseeScreen"));
    auto *layout = new QVBoxLayout(this);
    auto *topBar = new QHBoxLayout;
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("peseeBackButton"));
    m_back->setText(QStringLiteral("←"));
    m_back->setToolTip(QStringLiteral("Retour"));
    m_back->setAccessibleName(QStringLiteral("Retour"));
    connect(m_back, &QToolButton::clicked, this, &PeseeScreen::_leaveForm);
    topBar->addWidget(m_back);
    m_title = dataLabel(QString(), this);
    m_title->setObjectName(QStringLiteral("peseeTitle"));
    m_title->setProperty("role", QStringLiteral("title"));
    topBar->addWidget(m_title);
    topBar->addStretch();
    m_newWeighing = new AppPrimaryButton(
        glossary::newWeighing(), appIcon(AppIconKind::Add, AppTheme::primary), [this] { showNewWeighing(); }, this);
    m_newWeighing->setObjectName(QStringLiteral("newWeighingButton"));
    // Done a hundred times a day: Ctrl+N works from every screen of the main
    // window (the window's shortcut calls startNewWeighing).
    m_newWeighing->setToolTip(glossary::newWeighing() + QStringLiteral(" (Ctrl+N)"));
    topBar->addWidget(m_newWeighing);
    layout->addLayout(topBar);

    m_completedBand = new QFrame(this);
    m_completedBand->setObjectName(QStringLiteral("completedWeighingBand"));
    m_completedBand->setProperty("role", QStringLiteral("band"));
    auto *bandLayout = new QHBoxLayout(m_completedBand);
    m_completedText = dataLabel(QString(), m_completedBand);
    m_completedText->setObjectName(QStringLiteral("completedWeighingText"));
    m_completedText->setProperty("role", QStringLiteral("strong"));
    bandLayout->addWidget(m_completedText, 1);
    m_closeBand = new AppIconButton(AppIconKind::Cancel, AppTheme::primary, QStringLiteral("Fermer"),
                                    QStringLiteral("closeCompletedBandButton"), m_completedBand);
    m_closeBand->setToolTip(QStringLiteral("Fermer (Échap)"));
    connect(m_closeBand, &QToolButton::clicked, this, &PeseeScreen::_hideCompletedBand);
    bandLayout->addWidget(m_closeBand);
    // One key from the band back to the pending list.
    auto *closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), m_completedBand);
    closeKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(closeKey, &QShortcut::activated, this, &PeseeScreen::_hideCompletedBand);
    m_completedBand->hide();
    layout->addWidget(m_completedBand);

    m_content = new QVBoxLayout;
    layout->addLayout(m_content, 1);
    showList();
}

void PeseeScreen::showList()
{
    m_selected.reset();
    _setView(WeighingViewMode::list, new PendingWeighingsList(m_dependencies, [this](const WeighingEntity &weighing) {
                 // Deferred: the list that delivers the click is replaced.
                 QMetaObject::invokeMethod(
                     this, [this, weighing] { showSecondWeighing(weighing); }, Qt::QueuedConnection);
             }));
}

void PeseeScreen::showNewWeighing()
{
    m_selected.reset();
    const auto backToList = [this] { QMetaObject::invokeMethod(this, &PeseeScreen::showList, Qt::QueuedConnection); };
    const auto leave = [this] { QMetaObject::invokeMethod(this, &PeseeScreen::_leaveForm, Qt::QueuedConnection); };
    _setView(WeighingViewMode::newWeighing, new NewWeighingForm(m_dependencies, backToList, leave));
}

void PeseeScreen::showSecondWeighing(const WeighingEntity &weighing)
{
    m_selected = weighing;
    const auto leave = [this] { QMetaObject::invokeMethod(this, &PeseeScreen::_leaveForm, Qt::QueuedConnection); };
    const auto completed = [this, weighing] {
        QMetaObject::invokeMethod(
            this,
            [this, weighing] {
                showList();
                showCompletedWeighing(weighing);
            },
            Qt::QueuedConnection);
    };
    _setView(WeighingViewMode::secondWeighing, new SecondWeighingForm(m_dependencies, weighing, completed, leave));
}

void PeseeScreen::startNewWeighing()
{
    if (m_mode == WeighingViewMode::newWeighing) {
        return; // already there: nothing typed is thrown away
    }
    if (hasUnsavedInput() &&
        !ConfirmationDialog::ask(this, QStringLiteral("Saisie en cours"),
                                 QStringLiteral("Abandonner la saisie en cours ?"), QStringLiteral("Abandonner"),
                                 QStringLiteral("Continuer la saisie"), true)) {
        return;
    }
    showNewWeighing();
}

void PeseeScreen::refreshContent()
{
    if (auto *list = qobject_cast<PendingWeighingsList *>(m_view.data())) {
        list->reload();
    }
}

bool PeseeScreen::hasUnsavedInput() const
{
    if (const auto *form = qobject_cast<const NewWeighingForm *>(m_view.data())) {
        return form->hasUnsavedInput();
    }
    if (const auto *form = qobject_cast<const SecondWeighingForm *>(m_view.data())) {
        return form->hasUnsavedInput();
    }
    return false;
}

void PeseeScreen::_leaveForm()
{
    if (hasUnsavedInput() &&
        !ConfirmationDialog::ask(this, QStringLiteral("Saisie en cours"),
                                 QStringLiteral("Abandonner la saisie en cours ?"), QStringLiteral("Abandonner"),
                                 QStringLiteral("Continuer la saisie"), true)) {
        return;
    }
    showList();
}

void PeseeScreen::showCompletedWeighing(const WeighingEntity &weighing)
{
    _hideCompletedBand();
    if (!weighing.id || !m_dependencies.makeGetWeighingTicketCubit) {
        return;
    }
    m_completedText->setText(QStringLiteral("Pesée %1 terminée").arg(weighing.weighingCode));
    auto *buttons = new WeighingTicketButtons(m_dependencies.makeGetWeighingTicketCubit, *weighing.id, m_completedBand);
    static_cast<QHBoxLayout *>(m_completedBand->layout())->insertWidget(1, buttons);
    m_ticketButtons = buttons;
    // Tab goes print → save → close, within the band (the buttons are made
    // after the rest of the screen, so they would otherwise come last).
    QWidget::setTabOrder(buttons->printButton(), buttons->savePdfButton());
    QWidget::setTabOrder(buttons->savePdfButton(), m_closeBand);
    m_completedBand->show();
    // Enter prints the farmer's ticket at once. Given after the list took
    // the focus (the view change hands it on one turn of the event loop later).
    QTimer::singleShot(0, buttons, [buttons] { buttons->printButton()->setFocus(Qt::OtherFocusReason); });
}

void PeseeScreen::_hideCompletedBand()
{
    // Hiding the control that has the focus would send it to the next one of
    // the window (the menu): it goes to the pending list instead.
    QWidget *focus = window()->focusWidget();
    const bool focusInBand = focus && m_completedBand->isAncestorOf(focus) && m_mode == WeighingViewMode::list;
    if (focusInBand && m_view) {
        m_view->setFocus(Qt::OtherFocusReason);
    }
    m_completedBand->hide();
    if (m_ticketButtons) {
        m_ticketButtons->hide();
        m_ticketButtons->deleteLater();
    }
    if (auto *list = qobject_cast<PendingWeighingsList *>(m_view.data()); focusInBand && list) {
        list->takeFocus();
    }
}

void PeseeScreen::_setView(WeighingViewMode mode, QWidget *view)
{
    m_mode = mode;
    switch (mode) {
    case WeighingViewMode::list:
        m_title->setText(glossary::weighings());
        break;
    case WeighingViewMode::newWeighing:
        m_title->setText(glossary::newWeighing() + QStringLiteral(" - ") + glossary::firstWeighing());
        break;
    case WeighingViewMode::secondWeighing:
        m_title->setText(glossary::secondWeighing() + QStringLiteral(" - ") +
                         (m_selected ? m_selected->weighingCode : QString()));
        break;
    }
    if (mode != WeighingViewMode::list) {
        _hideCompletedBand();
    }
    m_back->setVisible(mode != WeighingViewMode::list);
    m_newWeighing->setVisible(mode == WeighingViewMode::list);

    if (m_view) {
        m_content->removeWidget(m_view);
        m_view->hide();
        m_view->setParent(nullptr);
        m_view->deleteLater();
    }
    m_view = view;
    view->setParent(this);
    m_content->addWidget(view);
    // The new view fades in over 200 ms.
    auto *effect = new QGraphicsOpacityEffect(view);
    view->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", view);
    fade->setDuration(200);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Scroll areas inside a widget that carries an opacity effect are not
    // repainted reliably: the effect is removed once the fade is over
    // (queued, so the animation is not deleting its own target mid-signal).
    connect(fade, &QPropertyAnimation::finished, view, [view] {
        QMetaObject::invokeMethod(
            view, [view] { view->setGraphicsEffect(nullptr); }, Qt::QueuedConnection);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    view->show();
    // The focus left with the old view: give it to the new one, once its
    // first controls exist (a form lays its fields out as they arrive).
    QTimer::singleShot(0, view, [view] { focusFirstControl(view); });
}

} // namespace tarvola
