#include "features/pesee/presentation/screens/weight_capture_section.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/app_theme.h"
#include "features/weight/presentation/widgets/live_weight_display.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tarvola {

WeightCaptureSection::WeightCaptureSection(std::shared_ptr<WeightCubit> weightCubit, const QString &panelTitle,
                                           QWidget *parent)
    : QWidget(parent), m_weightCubit(std::move(weightCubit)), m_panelTitle(panelTitle)
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Capture du poids"), this);
    title->setProperty("role", QStringLiteral("title"));
    layout->addWidget(title);
    m_panelSlot = new QVBoxLayout;
    layout->addLayout(m_panelSlot);
    // Done a hundred times a day: F2 captures from anywhere in the form, as
    // the button does, while no weight is captured.
    auto *captureKey = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(captureKey, &QShortcut::activated, this, [this] {
        if (!m_captured) {
            _capture();
        }
    });
    m_reset = new AppPrimaryButton(
        resetCaption(), appIcon(AppIconKind::Refresh, AppTheme::primary), [this] { _reset(); }, this);
    m_reset->setObjectName(QStringLiteral("resetWeightButton"));
    layout->addWidget(m_reset);
    m_actions = new QVBoxLayout;
    layout->addLayout(m_actions);
    layout->addStretch();
    _rebuildPanel();
}

void WeightCaptureSection::_capture()
{
    if (m_waiting) {
        return;
    }
    m_waiting = true;
    m_panel->setCaptureWaiting(true);
    m_weightCubit->captureWhenStable(this, [this](const WeightCubit::CaptureResult &result) {
        m_waiting = false;
        if (!result) {
            m_panel->setCaptureWaiting(false);
            AppNotice::show(this, result.error(), AppNotice::Kind::Error);
            return;
        }
        m_captured = result->weightInKilograms();
        _rebuildPanel();
        emit capturedWeightChanged();
    });
}

void WeightCaptureSection::_reset()
{
    m_captured.reset();
    m_weightCubit->resumeListening();
    _rebuildPanel();
    emit capturedWeightChanged();
}

void WeightCaptureSection::_rebuildPanel()
{
    // The panel's capture button exists only while nothing is captured, so
    // the panel is built anew at each change.
    if (m_panel) {
        // The old panel may be the sender of the click being handled: it is
        // detached now and deleted once control returns to the event loop.
        m_panelSlot->removeWidget(m_panel);
        m_panel->hide();
        m_panel->setParent(nullptr);
        m_panel->deleteLater();
    }
    const bool capturing = !m_captured.has_value();
    m_panel = new LiveWeightDisplay(m_weightCubit, m_panelTitle, m_captured, capturing,
                                    capturing ? std::function<void()>([this] { _capture(); }) : std::function<void()>(),
                                    this);
    m_panelSlot->addWidget(m_panel);
    m_reset->setVisible(m_captured.has_value());
}

} // namespace tarvola
