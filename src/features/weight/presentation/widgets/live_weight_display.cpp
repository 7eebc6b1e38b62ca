#include "features/weight/presentation/widgets/live_weight_display.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_theme.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvola {

namespace {
// The live (not captured) weight's colour; captured weights use the theme's
// success green.
const QColor kLiveColour(0xB3, 0x5C, 0x00);
} // namespace

LiveWeightDisplay::LiveWeightDisplay(std::shared_ptr<WeightCubit> weightCubit, const QString &title,
                                     std::optional<double> capturedWeight, bool showCaptureButton,
                                     std::function<void()> onCapture, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(weightCubit)), m_capturedWeight(capturedWeight),
      m_showCaptureButton(showCaptureButton), m_onCapture(std::move(onCapture))
{
    setObjectName(QStringLiteral("liveWeightDisplay"));
    auto *layout = new QVBoxLayout(this);

    m_titleLabel = new QLabel(title, this);
    m_titleLabel->setObjectName(QStringLiteral("weightTitleLabel"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_titleLabel->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    m_titleLabel->setFont(titleFont);
    layout->addWidget(m_titleLabel);

    m_weightLabel = new QLabel(this);
    m_weightLabel->setObjectName(QStringLiteral("weightValueLabel"));
    m_weightLabel->setAlignment(Qt::AlignCenter);
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPixelSize(48);
    digits.setBold(true);
    m_weightLabel->setFont(digits);
    m_weightLabel->setAccessibleName(title);
    layout->addWidget(m_weightLabel);

    m_unitLabel = new QLabel(QStringLiteral("KG"), this);
    m_unitLabel->setObjectName(QStringLiteral("weightUnitLabel"));
    m_unitLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_unitLabel);

    m_notConnectedRow = new QWidget(this);
    m_notConnectedRow->setObjectName(QStringLiteral("scaleNotConnectedRow"));
    auto *row = new QHBoxLayout(m_notConnectedRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto *dot = new QLabel(QStringLiteral("\u25CF"), m_notConnectedRow);
    dot->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::warning.name()));
    row->addWidget(dot);
    auto *text = new QLabel(QStringLiteral("Balance non connectee"), m_notConnectedRow);
    text->setObjectName(QStringLiteral("scaleNotConnectedLabel"));
    text->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::warning.name()));
    row->addWidget(text);
    row->addStretch(1);
    layout->addWidget(m_notConnectedRow);

    if (m_showCaptureButton && m_onCapture) {
        m_captureButton = new AppPrimaryButton(
            QStringLiteral("Capturer le poids"), appIcon(AppIconKind::Check, AppTheme::primary),
            [this] { m_onCapture(); }, this);
        m_captureButton->setObjectName(QStringLiteral("captureWeightButton"));
        m_captureButton->setAccessibleName(QStringLiteral("Capturer le poids"));
        layout->addWidget(m_captureButton, 0, Qt::AlignHCenter);
    }

    m_cubit->listen(this, [this](const WeightState &) { _render(); });
    _render();
}

void LiveWeightDisplay::setCapturedWeight(std::optional<double> capturedWeight)
{
    m_capturedWeight = capturedWeight;
    _render();
}

QString LiveWeightDisplay::weightText() const
{
    return m_weightLabel->text();
}

void LiveWeightDisplay::_render()
{
    const WeightState &state = m_cubit->state();
    const auto *received = std::get_if<WeightReceived>(&state);
    QString text;
    if (m_capturedWeight) {
        text = QString::number(*m_capturedWeight, 'f', 3);
    } else if (received != nullptr) {
        text = received->data.weight ? QString::number(*received->data.weight, 'f', 3) : QStringLiteral("---");
    } else if (std::holds_alternative<WeightConnecting>(state)) {
        text = QStringLiteral("...");
    } else {
        text = QStringLiteral("---");
    }
    m_weightLabel->setText(text);
    const QColor colour = m_capturedWeight ? AppTheme::success : kLiveColour;
    m_weightLabel->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    m_notConnectedRow->setVisible(!m_capturedWeight && received == nullptr);
}

} // namespace tarvola
