#include "features/serial_port_settings/presentation/widgets/serial_port_test_dialog.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/data_label.h"
#include "core/errors/failure.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvola {

namespace {

const QColor kGrey(0x9E, 0x9E, 0x9E);
const QColor kOrange(0xFF, 0x98, 0x00);
const QColor kGreen(0x4C, 0xAF, 0x50);
const QColor kRed(0xE5, 0x39, 0x35);
const QString kStartHint = QStringLiteral("Cliquez sur \"Demarrer\" pour commencer le test.");
const QString kWaiting = QStringLiteral("En attente de donnees...");

// Status label whose text is cut with an ellipsis when it does not fit.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget *parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }
    void setFullText(const QString &text)
    {
        m_full = text;
        setToolTip(plainToolTip(text));
        updateElision();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        updateElision();
    }

private:
    void updateElision() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(20, width()))); }
    QString m_full;
};

} // namespace

SerialPortTestDialog::SerialPortTestDialog(const SerialPortSettingsEntity &settings,
                                           std::shared_ptr<TestSerialPortCubit> cubit, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_cubit(std::move(cubit))
{
    setObjectName(QStringLiteral("serialPortTestDialog"));
    setWindowTitle(QStringLiteral("Test de connexion"));
    setModal(true);
    resize(500, 400);

    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Test de connexion"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    auto *cross = new QToolButton(this);
    cross->setObjectName(QStringLiteral("closeCrossButton"));
    cross->setIcon(appIcon(AppIconKind::Cancel, AppTheme::error));
    cross->setToolTip(QStringLiteral("Fermer le test"));
    cross->setAccessibleName(QStringLiteral("Fermer le test"));
    connect(cross, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(cross);
    layout->addLayout(header);

    QLabel *port = dataLabel(QStringLiteral("Port: ") + settings.portName, this);
    port->setObjectName(QStringLiteral("testedPortLabel"));
    layout->addWidget(port);
    QLabel *line = dataLabel(QStringLiteral("%1 bps | %2 bits | Parite: %3 | Stop: %4")
                                 .arg(settings.baudRate)
                                 .arg(settings.dataBits)
                                 .arg(settings.parity)
                                 .arg(settings.stopBits),
                             this);
    line->setObjectName(QStringLiteral("testedSettingsLabel"));
    layout->addWidget(line);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("testPanel"));
    panel->setStyleSheet(QStringLiteral("#testPanel { background: #1E1E1E; border-radius: 6px; }"));
    auto *panelLayout = new QVBoxLayout(panel);
    auto *statusRow = new QHBoxLayout;
    m_indicator = new QLabel(QStringLiteral("\u25CF"), panel);
    m_indicator->setObjectName(QStringLiteral("statusIndicator"));
    statusRow->addWidget(m_indicator);
    auto *status = new ElidedLabel(panel);
    m_statusLabel = status;
    m_statusLabel->setObjectName(QStringLiteral("testStatusLabel"));
    m_statusLabel->setMinimumWidth(20);
    m_statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusRow->addWidget(m_statusLabel, 1);
    panelLayout->addLayout(statusRow);
    auto *divider = new QFrame(panel);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #444444;"));
    panelLayout->addWidget(divider);
    m_dataView = new QPlainTextEdit(panel);
    m_dataView->setObjectName(QStringLiteral("testDataView"));
    m_dataView->setReadOnly(true);
    m_dataView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_dataView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_dataView->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: transparent; color: %1; border: none; }").arg(kGreen.name()));
    m_dataView->setAccessibleName(QStringLiteral("Donnees recues"));
    panelLayout->addWidget(m_dataView, 1);
    layout->addWidget(panel, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_startStopButton = new QPushButton(this);
    m_startStopButton->setObjectName(QStringLiteral("startStopTestButton"));
    connect(m_startStopButton, &QPushButton::clicked, this, [this] {
        const TestSerialPortState &state = m_cubit->state();
        if (std::holds_alternative<TestSerialPortConnecting>(state) ||
            std::holds_alternative<TestSerialPortConnected>(state) ||
            std::holds_alternative<TestSerialPortDataReceived>(state)) {
            m_cubit->stopTest();
        } else {
            m_cubit->startTest(m_settings);
        }
    });
    buttons->addWidget(m_startStopButton);
    auto *close = new QPushButton(QStringLiteral("Fermer"), this);
    close->setObjectName(QStringLiteral("closeTestButton"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    m_cubit->listen(this, [this](const TestSerialPortState &state) { _render(state); });
    _render(m_cubit->state());
}

SerialPortTestDialog::~SerialPortTestDialog()
{
    m_cubit->close();
}

void SerialPortTestDialog::done(int result)
{
    m_cubit->close(); // stops the test, frees the port and detaches this dialog
    QDialog::done(result);
}

QString SerialPortTestDialog::statusText() const
{
    return m_statusText;
}

QString SerialPortTestDialog::dataText() const
{
    return m_dataView->toPlainText();
}

void SerialPortTestDialog::_render(const TestSerialPortState &state)
{
    QString status;
    QString data;
    QColor colour = kGrey;
    bool running = false;
    if (std::holds_alternative<TestSerialPortInitial>(state)) {
        status = QStringLiteral("Pret a tester");
        data = kStartHint;
    } else if (std::holds_alternative<TestSerialPortConnecting>(state)) {
        status = QStringLiteral("Connexion en cours...");
        data = kStartHint;
        colour = kOrange;
        running = true;
    } else if (std::holds_alternative<TestSerialPortConnected>(state)) {
        status = QStringLiteral("Connecte - En attente de donnees...");
        data = kWaiting;
        colour = kGreen;
        running = true;
    } else if (const auto *received = std::get_if<TestSerialPortDataReceived>(&state)) {
        status = QStringLiteral("Donnees recues");
        data = received->allData.isEmpty() ? kWaiting : received->allData;
        colour = kGreen;
        running = true;
    } else if (const auto *error = std::get_if<TestSerialPortError>(&state)) {
        status = errorText(error->failure);
        data = status;
        colour = kRed;
    } else {
        status = QStringLiteral("Connexion fermee");
        data = QStringLiteral("Test termine.");
    }
    m_statusText = status;
    static_cast<ElidedLabel *>(m_statusLabel)->setFullText(status);
    m_statusLabel->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    // A glow on the indicator while the test is live.
    m_indicator->setStyleSheet(running ? QStringLiteral("color: %1; background: %2; border-radius: 8px;")
                                             .arg(colour.name(), colour.lighter(170).name(QColor::HexArgb))
                                       : QStringLiteral("color: %1;").arg(colour.name()));
    if (m_dataView->toPlainText() != data) {
        m_dataView->setPlainText(data);
    }
    m_dataView->verticalScrollBar()->setValue(m_dataView->verticalScrollBar()->maximum());
    m_startStopButton->setText(running ? QStringLiteral("Arreter") : QStringLiteral("Demarrer"));
    m_startStopButton->setAccessibleName(m_startStopButton->text());
}

} // namespace tarvola
