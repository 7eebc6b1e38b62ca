/*
 * Shows the weight for the customer: company name, connection badge, weight, unit and a stability
 * or freshness line. handleMethodCall takes "updateWeight" payloads from the channel, stores their
 * values, restarts or stops the freshness timer, and calls _render. _render writes the state to
 * the labels and their style properties, then _applySizes fits the fonts to the window, as it also
 * does on every resize. stateSnapshot returns the same state as JSON, and displayStateChanged is
 * emitted after each change.
 */
#include "features/client_display/presentation/screens/client_display_screen.h"

#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/data_label.h"

#include <QFontDatabase>
#include <QJsonDocument>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvola {

namespace {

// Used both as the layout's margins and in _applySizes to find the width left for the text.
constexpr int kMargin = 24;

// This window runs in a process of its own, without the main window's
// theme: its small stylesheet is set once, by object name and properties.
const char *const kStyleSheet = R"(
QLabel { background: transparent; }
QLabel#companyNameLabel { color: #FFFFFF; font-weight: bold; }
QLabel#connectionBadge { border: 1px solid; border-radius: 12px; padding: 4px 14px; }
QLabel#connectionBadge[connected="true"] { color: #2ECC40; border-color: #2ECC40; }
QLabel#connectionBadge[connected="false"] { color: #FF9800; border-color: #FF9800; }
QLabel#weightLabel { color: #FF3B30; }
QLabel#weightLabel[stale="true"] { color: #6E6E6E; }
QLabel#unitLabel { color: #DDDDDD; }
QLabel#conditionLabel { color: #BDBDBD; }
QLabel#captionLabel { color: #888888; }
)";

// A label whose text never sets the window's size: it takes the width it is
// given and its text is fitted or shortened to it.
QLabel *fittedLabel(const QString &objectName, QWidget *parent)
{
    QLabel *label = dataLabel(QString(), parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    // The Ignored horizontal policy makes the text's width never set the window's width.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

ClientDisplayScreen::ClientDisplayScreen(const QJsonObject &arguments, QWidget *parent,
                                         std::chrono::milliseconds freshness)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("clientDisplayScreen"));
    setWindowTitle(QStringLiteral("Tarvola - Affichage client"));
    setStyleSheet(QString::fromLatin1(kStyleSheet));
    // A missing or non-string name leaves m_companyName unset, and the company label is then
    // hidden, as it is for an empty name.
    const QJsonValue company = arguments.value(QStringLiteral("companyName"));
    if (company.isString()) {
        m_companyName = company.toString();
    }
    // Single shot, restarted by each connected reading: if no reading arrives within `freshness`,
    // _onStale marks the weight as stale.
    m_staleTimer.setSingleShot(true);
    m_staleTimer.setInterval(freshness);
    connect(&m_staleTimer, &QTimer::timeout, this, &ClientDisplayScreen::_onStale);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    // The texts follow the window's size, never the other way round: the
    // layout sets no minimum on the window.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addStretch(1);

    m_companyLabel = fittedLabel(QStringLiteral("companyNameLabel"), this);
    layout->addWidget(m_companyLabel);

    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("connectionBadge"));
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_statusLabel, 0, Qt::AlignHCenter);

    m_weightLabel = fittedLabel(QStringLiteral("weightLabel"), this);
    // A fixed-pitch font gives every digit the same width, so the text's width does not jump
    // between readings.
    m_weightLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(m_weightLabel);

    m_unitLabel = fittedLabel(QStringLiteral("unitLabel"), this);
    layout->addWidget(m_unitLabel);

    m_conditionLabel = fittedLabel(QStringLiteral("conditionLabel"), this);
    layout->addWidget(m_conditionLabel);

    layout->addStretch(1);
    m_captionLabel = fittedLabel(QStringLiteral("captionLabel"), this);
    m_captionLabel->setText(QStringLiteral("Affichage client"));
    layout->addWidget(m_captionLabel);

    // Shows the initial state before any reading arrives.
    _render();
}

// Pads to three decimals and at least seven characters, sign excluded. For example, "12.5" gives
// "12.500" and then "012.500"; "-2.5" gives "2.500", padded to six as "02.500", then "-02.500".
// Text that is not a finite number, or whose magnitude is at least 10^kMaxWeightDigits, gives
// "---".
QString ClientDisplayScreen::formatWeight(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) >= std::pow(10.0, kMaxWeightDigits)) {
        // No weight (the line lost, a frame without one): no figure either.
        return QStringLiteral("---");
    }
    QString digits = QString::number(std::fabs(value), 'f', 3);
    // A value that rounds to zero loses its sign: -0.0004 gives "000.000".
    const bool negative = value < 0 && digits != QLatin1String("0.000");
    // The sign stays first; zeros pad what follows it to seven characters.
    const int width = negative ? 6 : 7;
    if (digits.size() < width) {
        digits.prepend(QString(width - digits.size(), QLatin1Char('0')));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

QString ClientDisplayScreen::handleMethodCall(const QString &method, const QString &argument)
{
    if (method != QLatin1String("updateWeight")) {
        return {};
    }
    const QJsonObject payload = QJsonDocument::fromJson(argument.toUtf8()).object();
    const QJsonValue weight = payload.value(QStringLiteral("weight"));
    // A missing weight shows as "000.000". toVariant().toString() accepts both the string the
    // service sends and a JSON number, e.g. 5 gives "005.000".
    m_weightText = formatWeight(weight.isUndefined() ? QStringLiteral("0.000") : weight.toVariant().toString());
    const QJsonValue unit = payload.value(QStringLiteral("unit"));
    m_unit = unit.isUndefined() ? QStringLiteral("kg") : unit.toString();
    // A missing or non-boolean "connected" counts as disconnected.
    m_connected = payload.value(QStringLiteral("connected")).toBool(false);
    const QJsonValue stable = payload.value(QStringLiteral("stable"));
    // Stability is kept only for a connected reading carrying a boolean "stable"; otherwise no
    // stability line is shown.
    m_stable = m_connected && stable.isBool() ? std::optional<bool>(stable.toBool()) : std::nullopt;
    m_stale = false;
    // Stale is cleared by every reading. The timer runs only while connected, so a disconnected
    // display never turns stale.
    if (m_connected) {
        m_staleTimer.start();
    } else {
        m_staleTimer.stop();
    }
    _render();
    emit displayStateChanged();
    // The reply's result is always empty.
    return {};
}

void ClientDisplayScreen::_onStale()
{
    m_stale = true;
    _render();
    emit displayStateChanged();
}

QString ClientDisplayScreen::conditionText() const
{
    // In order of priority: nothing when disconnected, then the staleness notice, then the
    // stability, else nothing.
    if (!m_connected) {
        return {};
    }
    if (m_stale) {
        return QStringLiteral("Pas de lecture récente");
    }
    if (m_stable) {
        return *m_stable ? QStringLiteral("Stable") : QStringLiteral("Instable");
    }
    return {};
}

// "stable" and "companyName" appear only when set.
QJsonObject ClientDisplayScreen::stateSnapshot() const
{
    QJsonObject object{{QStringLiteral("weightText"), m_weightText},
                       {QStringLiteral("unit"), m_unit},
                       {QStringLiteral("connected"), m_connected},
                       {QStringLiteral("stale"), m_stale},
                       {QStringLiteral("condition"), conditionText()}};
    if (m_stable) {
        object.insert(QStringLiteral("stable"), *m_stable);
    }
    if (m_companyName) {
        object.insert(QStringLiteral("companyName"), *m_companyName);
    }
    return object;
}

void ClientDisplayScreen::_render()
{
    const bool showCompany = m_companyName && !m_companyName->isEmpty();
    m_companyLabel->setVisible(showCompany);

    // The mark and its following space are two characters, which mid(2) drops below for the
    // accessible description.
    m_statusLabel->setText(QStringLiteral("\u25CF ") +
                           (m_connected ? QStringLiteral("Connecté") : QStringLiteral("Déconnecté")));
    // The stylesheet's [connected] and [stale] rules choose the badge's and weight's colours from
    // these properties.
    AppTheme::setStyleProperty(m_statusLabel, "connected", m_connected);
    AppTheme::setStyleProperty(m_weightLabel, "stale", m_stale);
    m_unitLabel->setText(m_unit.toUpper());
    const QString condition = conditionText();
    m_conditionLabel->setText(condition);
    m_conditionLabel->setVisible(!condition.isEmpty());
    m_weightLabel->setAccessibleName(QStringLiteral("Poids : ") + m_weightText + QLatin1Char(' ') + m_unit);
    // Without a condition, screen readers get the connection status text instead.
    m_weightLabel->setAccessibleDescription(condition.isEmpty() ? m_statusLabel->text().mid(2) : condition);
    _applySizes();
}

void ClientDisplayScreen::_applySizes()
{
    // One fifth of the width, between 60 and 300 px; shrunk further so that
    // the digits fit the window's width, and the whole column its height
    // (the weight's line, the unit and condition at 0.3, the name at 0.25,
    // and about 110 px for the badge, the caption and the margins).
    const int available = std::max(1, width() - 2 * kMargin);
    // Example for 800x600: 800/5 = 160, and (600 - 110)/2.3 ≈ 213, so 160 px, with 752 px
    // available for the digits.
    double size = std::clamp(width() / 5.0, 60.0, 300.0);
    size = std::min(size, std::max(8.0, (height() - 110) / 2.3));
    QFont font = m_weightLabel->font();
    font.setPixelSize(int(size));
    font.setLetterSpacing(QFont::AbsoluteSpacing, size * 0.08);
    const int needed = QFontMetrics(font).horizontalAdvance(m_weightText);
    if (needed > available) {
        // Shrinks in proportion to the overflow, never below 8 px. E.g. text needing 900 px of the
        // 752 available turns 160 into about 133 px. The letter spacing is recomputed so it
        // shrinks with the glyphs.
        size = std::max(8.0, size * available / needed);
        font.setPixelSize(int(size));
        font.setLetterSpacing(QFont::AbsoluteSpacing, size * 0.08);
    }
    m_weightLabel->setFont(font);
    m_weightLabel->setText(m_weightText);
    QFont unitFont = m_unitLabel->font();
    // The unit and condition share one font at 0.3 of the weight's size (at least 8 px); the
    // company name gets 0.25 (at least 12 px).
    unitFont.setPixelSize(std::max(8, int(size * 0.3)));
    m_unitLabel->setFont(unitFont);
    m_conditionLabel->setFont(unitFont);
    QFont companyFont = m_companyLabel->font();
    companyFont.setPixelSize(std::max(12, int(size * 0.25)));
    m_companyLabel->setFont(companyFont);
    // Shortened to the width, never widening the window; the accessible
    // name keeps the whole name.
    const QString name = m_companyName.value_or(QString());
    m_companyLabel->setText(QFontMetrics(companyFont).elidedText(name, Qt::ElideRight, available));
    m_companyLabel->setAccessibleName(name);
}

void ClientDisplayScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resizing refits the fonts only; the texts stay as last rendered.
    _applySizes();
}

void ClientDisplayScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A vertical gradient from dark grey at the top to black at the bottom, under the transparent
    // labels.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0x2A, 0x2A, 0x2A));
    gradient.setColorAt(1, Qt::black);
    painter.fillRect(rect(), gradient);
}

} // namespace tarvola
