#include "features/client_display/presentation/screens/client_display_screen.h"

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
const QColor kConnectedColour(0x2E, 0xCC, 0x40);
const QColor kDisconnectedColour(0xFF, 0x98, 0x00);
const QColor kWeightColour(0xFF, 0x3B, 0x30);
} // namespace

ClientDisplayScreen::ClientDisplayScreen(const QJsonObject &arguments, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("clientDisplayScreen"));
    setWindowTitle(QStringLiteral("Tarvola - Affichage Client"));
    const QJsonValue company = arguments.value(QStringLiteral("companyName"));
    if (company.isString()) {
        m_companyName = company.toString();
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch(1);

    m_companyLabel = dataLabel(QString(), this);
    m_companyLabel->setObjectName(QStringLiteral("companyNameLabel"));
    m_companyLabel->setAlignment(Qt::AlignCenter);
    m_companyLabel->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    layout->addWidget(m_companyLabel);

    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("connectionBadge"));
    m_statusLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_statusLabel, 0, Qt::AlignHCenter);

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_weightLabel = new QLabel(this);
    m_weightLabel->setObjectName(QStringLiteral("weightLabel"));
    m_weightLabel->setAlignment(Qt::AlignCenter);
    m_weightLabel->setFont(fixed);
    m_weightLabel->setStyleSheet(QStringLiteral("color: %1;").arg(kWeightColour.name()));
    layout->addWidget(m_weightLabel);

    m_unitLabel = dataLabel(QString(), this);
    m_unitLabel->setObjectName(QStringLiteral("unitLabel"));
    m_unitLabel->setAlignment(Qt::AlignCenter);
    m_unitLabel->setStyleSheet(QStringLiteral("color: #DDDDDD;"));
    layout->addWidget(m_unitLabel);

    layout->addStretch(1);
    m_captionLabel = new QLabel(QStringLiteral("Affichage Client"), this);
    m_captionLabel->setObjectName(QStringLiteral("captionLabel"));
    m_captionLabel->setAlignment(Qt::AlignCenter);
    m_captionLabel->setStyleSheet(QStringLiteral("color: #888888;"));
    layout->addWidget(m_captionLabel);

    _render();
    _applySizes();
}

QString ClientDisplayScreen::formatWeight(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return QStringLiteral("000.000");
    }
    QString digits = QString::number(std::fabs(value), 'f', 3);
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
    m_weightText = formatWeight(weight.isUndefined() ? QStringLiteral("0.000") : weight.toVariant().toString());
    const QJsonValue unit = payload.value(QStringLiteral("unit"));
    m_unit = unit.isUndefined() ? QStringLiteral("kg") : unit.toString();
    m_connected = payload.value(QStringLiteral("connected")).toBool(false);
    _render();
    _applySizes();
    emit displayStateChanged();
    return {};
}

QJsonObject ClientDisplayScreen::stateSnapshot() const
{
    QJsonObject object{{QStringLiteral("weightText"), m_weightText},
                       {QStringLiteral("unit"), m_unit},
                       {QStringLiteral("connected"), m_connected}};
    if (m_companyName) {
        object.insert(QStringLiteral("companyName"), *m_companyName);
    }
    return object;
}

void ClientDisplayScreen::_render()
{
    const bool showCompany = m_companyName && !m_companyName->isEmpty();
    m_companyLabel->setVisible(showCompany);
    m_companyLabel->setText(showCompany ? *m_companyName : QString());

    const QColor colour = m_connected ? kConnectedColour : kDisconnectedColour;
    m_statusLabel->setText(QStringLiteral("\u25CF ") +
                           (m_connected ? QStringLiteral("Connecte") : QStringLiteral("Deconnecte")));
    m_statusLabel->setStyleSheet(
        QStringLiteral("color: %1; border: 1px solid %1; border-radius: 12px; padding: 4px 14px;").arg(colour.name()));
    m_weightLabel->setText(m_weightText);
    m_unitLabel->setText(m_unit.toUpper());
}

void ClientDisplayScreen::_applySizes()
{
    // One fifth of the width, between 60 and 300 px; shrunk further when the
    // text would not fit the window.
    double size = std::clamp(width() / 5.0, 60.0, 300.0);
    QFont font = m_weightLabel->font();
    font.setPixelSize(int(size));
    font.setLetterSpacing(QFont::AbsoluteSpacing, size * 0.08);
    const int available = std::max(1, width() - 48);
    const int needed = QFontMetrics(font).horizontalAdvance(m_weightText);
    if (needed > available) {
        size = std::max(8.0, size * available / needed);
        font.setPixelSize(int(size));
        font.setLetterSpacing(QFont::AbsoluteSpacing, size * 0.08);
    }
    m_weightLabel->setFont(font);
    QFont unitFont = m_unitLabel->font();
    unitFont.setPixelSize(std::max(8, int(size * 0.3)));
    m_unitLabel->setFont(unitFont);
    QFont companyFont = m_companyLabel->font();
    companyFont.setPixelSize(std::max(12, int(size * 0.25)));
    m_companyLabel->setFont(companyFont);
}

void ClientDisplayScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _applySizes();
}

void ClientDisplayScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0x2A, 0x2A, 0x2A));
    gradient.setColorAt(1, Qt::black);
    painter.fillRect(rect(), gradient);
}

} // namespace tarvola
