/*
 * Builds the weighing form's weight panel: one column of labels with an optional capture button,
 * made once in the constructor and then only rewritten. Every entry point ends in _render: the
 * cubit listener, setCapturedWeight and setCaptureWaiting all call it. _render recomputes the
 * texts, visibilities and "state" style properties from three inputs: the cubit's current state,
 * the captured weight and the waiting flag. The only value carried from one render to the next is
 * the last error text. The query methods read back what the labels show, and a hidden label counts
 * as empty.
 */
#include "features/weight/presentation/widgets/live_weight_display.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_theme.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvola {

namespace {

// Plain text keeps scale or error strings from being read as rich text. The parent makes Qt delete
// the label with its owner.
QLabel *plainLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

LiveWeightDisplay::LiveWeightDisplay(std::shared_ptr<WeightCubit> weightCubit, const QString &title,
                                     std::optional<double> capturedWeight, bool showCaptureButton,
                                     std::function<void()> onCapture, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(weightCubit)), m_title(title), m_capturedWeight(capturedWeight),
      m_showCaptureButton(showCaptureButton), m_onCapture(std::move(onCapture))
{
    setObjectName(QStringLiteral("liveWeightDisplay"));
    auto *layout = new QVBoxLayout(this);

    m_titleLabel = plainLabel(QStringLiteral("weightTitleLabel"), this);
    m_titleLabel->setText(title);
    layout->addWidget(m_titleLabel);

    m_weightLabel = plainLabel(QStringLiteral("weightValueLabel"), this);
    // The family only: size, weight and colour come from the stylesheet.
    m_weightLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(m_weightLabel);

    m_unitLabel = plainLabel(QStringLiteral("weightUnitLabel"), this);
    layout->addWidget(m_unitLabel);

    m_conditionLabel = plainLabel(QStringLiteral("weightConditionLabel"), this);
    layout->addWidget(m_conditionLabel);

    m_notConnectedRow = new QWidget(this);
    m_notConnectedRow->setObjectName(QStringLiteral("scaleNotConnectedRow"));
    auto *row = new QHBoxLayout(m_notConnectedRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto *dot = plainLabel(QStringLiteral("scaleNotConnectedDot"), m_notConnectedRow);
    dot->setText(QStringLiteral("\u25CF"));
    dot->setAccessibleName(QString());
    row->addWidget(dot);
    auto *text = plainLabel(QStringLiteral("scaleNotConnectedLabel"), m_notConnectedRow);
    text->setText(QStringLiteral("Balance non connectée"));
    row->addWidget(text);
    row->addStretch(1);
    layout->addWidget(m_notConnectedRow);

    m_errorLabel = plainLabel(QStringLiteral("scaleErrorLabel"), this);
    m_errorLabel->setWordWrap(true);
    layout->addWidget(m_errorLabel);

    m_waitingLabel = plainLabel(QStringLiteral("captureWaitingLabel"), this);
    m_waitingLabel->setText(QStringLiteral("Attente d'un poids stable…"));
    layout->addWidget(m_waitingLabel);

    // Without a callback there is no button at all, so m_captureButton stays null; _render and the
    // header's QPushButton pointer both allow for that.
    if (m_showCaptureButton && m_onCapture) {
        m_captureButton = new AppPrimaryButton(
            QStringLiteral("Capturer le poids"), appIcon(AppIconKind::Check, AppTheme::primary),
            [this] { m_onCapture(); }, this);
        m_captureButton->setObjectName(QStringLiteral("captureWeightButton"));
        m_captureButton->setAccessibleName(QStringLiteral("Capturer le poids"));
        m_captureButton->setToolTip(QStringLiteral("Capturer le poids (F2)"));
        layout->addWidget(m_captureButton, 0, Qt::AlignHCenter);
    }

    // The listener ignores the state it is handed; _render reads m_cubit->state() itself, so the
    // panel shows whatever is current when it draws.
    m_cubit->listen(this, [this](const WeightState &) { _render(); });
    // The first draw covers the state already held before any new publication arrives.
    _render();
}

// A captured value overrides every live state in _render, including errors, which are hidden under
// it.
void LiveWeightDisplay::setCapturedWeight(std::optional<double> capturedWeight)
{
    m_capturedWeight = capturedWeight;
    _render();
}

void LiveWeightDisplay::setCaptureWaiting(bool waiting)
{
    m_waiting = waiting;
    _render();
}

QString LiveWeightDisplay::weightText() const
{
    return m_weightLabel->text();
}

QString LiveWeightDisplay::unitText() const
{
    return m_unitLabel->text();
}

QString LiveWeightDisplay::conditionText() const
{
    // The condition label is shown exactly when its text is non-empty, so this returns the same as
    // the text except for a label never rendered.
    return m_conditionLabel->isHidden() ? QString() : m_conditionLabel->text();
}

QString LiveWeightDisplay::errorText() const
{
    // The error label keeps m_lastError's text while hidden under a captured weight; visibility,
    // not the text, decides what is reported.
    return m_errorLabel->isHidden() ? QString() : m_errorLabel->text();
}

bool LiveWeightDisplay::showsNotConnected() const
{
    return !m_notConnectedRow->isHidden();
}

void LiveWeightDisplay::_render()
{
    const WeightState &state = m_cubit->state();
    const auto *received = std::get_if<WeightReceived>(&state);
    const auto *stale = std::get_if<WeightStale>(&state);
    const auto *error = std::get_if<WeightError>(&state);
    // Only Received and Stale carry a reading. For every other state the pointer is null, and the
    // panel then counts the scale as not connected.
    const WeightData *reading = received ? &received->data : stale ? &stale->data : nullptr;

    // These defaults are what Initial, Captured, Disconnected and Error show: "---" in KG, no
    // condition, the "live" look.
    QString figure = QStringLiteral("---");
    QString unit = QStringLiteral("KG");
    QString condition;
    QString look = QStringLiteral("live");
    // The captured figure always keeps the "KG" default unit, whatever unit the live reading uses;
    // for example, 1234.5 shows as "1234.500".
    if (m_capturedWeight) {
        figure = QString::number(*m_capturedWeight, 'f', 3);
        look = QStringLiteral("captured");
    } else if (reading != nullptr) {
        // A reading without a weight keeps "---" and "KG". Otherwise its unit is upper-cased, so
        // "kg" shows "KG".
        if (reading->weight) {
            figure = QString::number(*reading->weight, 'f', 3);
            unit = reading->unit.toUpper();
        }
        // Staleness is tested first, so a stale reading keeps its last figure greyed even when it
        // also has no weight. When there is no weight, overload is checked before under-range.
        if (stale != nullptr) {
            condition = QStringLiteral("Pas de lecture récente");
            look = QStringLiteral("stale");
        } else if (!reading->weight) {
            // No figure, so no stability either: say why there is none.
            condition = reading->isOverload     ? QStringLiteral("Surcharge")
                        : reading->isUnderRange ? QStringLiteral("Sous la portée")
                                                : QStringLiteral("Aucun poids lisible");
        } else {
            condition = reading->isStable ? QStringLiteral("Stable") : QStringLiteral("Instable");
        }
    } else if (std::holds_alternative<WeightConnecting>(state)) {
        // Connecting differs from the defaults only by its figure; the not-connected row still
        // shows.
        figure = QStringLiteral("...");
    } else if (std::holds_alternative<WeightReconnecting>(state)) {
        // Reconnecting keeps "---" but adds a condition and the stale look.
        condition = QStringLiteral("Reconnexion…");
        look = QStringLiteral("stale");
    }
    // This is true for every state but Received and Stale, unless a weight is captured.
    const bool notConnected = !m_capturedWeight && reading == nullptr;

    m_weightLabel->setText(figure);
    m_unitLabel->setText(unit);
    AppTheme::setStyleProperty(m_weightLabel, "state", look);
    m_conditionLabel->setText(condition);
    m_conditionLabel->setVisible(!condition.isEmpty());
    // The condition's colour: "stale" for a stale reading, "unstable" while reconnecting or for a
    // reading whose isStable is false (including weight-less ones), and "stable" otherwise. This
    // covers states with a hidden, empty condition too.
    AppTheme::setStyleProperty(m_conditionLabel, "state",
                               stale != nullptr ? QStringLiteral("stale")
                               : std::holds_alternative<WeightReconnecting>(state) ||
                                       (reading != nullptr && !reading->isStable)
                                   ? QStringLiteral("unstable")
                                   : QStringLiteral("stable"));
    m_notConnectedRow->setVisible(notConnected);
    const bool reconnecting = std::holds_alternative<WeightReconnecting>(state);
    // An Error sets the text, and Reconnecting keeps it so the reason stays shown while the port
    // reopens; any other state clears it. For example, Error then Reconnecting still shows the
    // message, and the next Received erases it.
    if (error != nullptr) {
        m_lastError = error->message;
    } else if (!reconnecting) {
        m_lastError.clear();
    }
    m_errorLabel->setText(m_lastError);
    m_errorLabel->setVisible(!m_capturedWeight && !m_lastError.isEmpty());
    m_waitingLabel->setVisible(m_waiting && !m_capturedWeight);
    if (m_captureButton) {
        // Waiting only disables the button; it stays visible.
        m_captureButton->setEnabled(!m_waiting);
    }

    // What a screen reader says of the figure: the title, the figure and its
    // unit, then the condition of the reading.
    const QString spokenFigure = figure == QLatin1String("---") || figure == QLatin1String("...")
                                     ? QStringLiteral("aucun poids")
                                     : figure + QLatin1Char(' ') + unit.toLower();
    // For a title "Poids" and 1500.000 KG, this gives "Poids : 1500.000 kg". For "---" or "...",
    // it gives "Poids : aucun poids".
    m_weightLabel->setAccessibleName(m_title + QStringLiteral(" : ") + spokenFigure);
    // A captured weight wins over not-connected, which wins over the condition; the description
    // may end up empty.
    QString description = condition;
    if (m_capturedWeight) {
        description = QStringLiteral("Poids capturé");
    } else if (notConnected) {
        description = QStringLiteral("Balance non connectée");
    }
    m_weightLabel->setAccessibleDescription(description);
}

} // namespace tarvola
