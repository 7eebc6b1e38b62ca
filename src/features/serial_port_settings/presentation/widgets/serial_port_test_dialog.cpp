/*
 * Runs a connection test on one serial port settings record in a modal dialog and shows its
 * progress. The start/stop button asks the test state holder to start or stop, and the holder's
 * state changes come back through `listen` into `_render`. `_render` maps each state to a status
 * text, a data text, a stylesheet look and whether the test is running. Closing the dialog by any
 * route, or destroying it, calls the holder's `close`.
 */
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

// Also shown while connecting, since no data can have arrived yet.
const QString kStartHint = QStringLiteral("Cliquez sur \"Démarrer\" pour commencer le test.");
const QString kWaiting = QStringLiteral("En attente de données...");

// Status label whose text is cut with an ellipsis when it does not fit.
class ElidedLabel : public QLabel {
public:
    // Plain text, so a status containing characters such as `<` or `&` is shown literally.
    explicit ElidedLabel(QWidget *parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }
    // Keeps the full text so elision can be recomputed on each resize. The tooltip always carries
    // the uncut text.
    void setFullText(const QString &text)
    {
        m_full = text;
        setToolTip(plainToolTip(text));
        updateElision();
    }

protected:
    // Re-elides from the stored full text, so widening the dialog shows more of a status that was
    // cut earlier.
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        updateElision();
    }

private:
    // The floor of 20 matches the minimum width set at construction. A label still 0 px wide
    // before its first layout elides to 20 px instead of to nothing.
    void updateElision() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(20, width()))); }
    QString m_full;
};

} // namespace

// The settings are kept in `m_settings`, and each "Démarrer" press tests that same record.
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
    title->setProperty("role", QStringLiteral("title"));
    header->addWidget(title, 1);
    auto *cross = new QToolButton(this);
    cross->setObjectName(QStringLiteral("closeCrossButton"));
    cross->setIcon(appIcon(AppIconKind::Cancel, AppTheme::error));
    cross->setToolTip(QStringLiteral("Fermer le test"));
    cross->setAccessibleName(QStringLiteral("Fermer le test"));
    connect(cross, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(cross);
    layout->addLayout(header);

    // These two labels echo the tested record. Plain text keeps a port name from being read as
    // markup.
    QLabel *port = dataLabel(QStringLiteral("Port: ") + settings.portName, this);
    port->setObjectName(QStringLiteral("testedPortLabel"));
    port->setTextFormat(Qt::PlainText);
    layout->addWidget(port);
    QLabel *line = dataLabel(QStringLiteral("%1 bps | %2 bits | Parité: %3 | Stop: %4")
                                 .arg(settings.baudRate)
                                 .arg(settings.dataBits)
                                 .arg(settings.parity)
                                 .arg(settings.stopBits),
                             this);
    line->setObjectName(QStringLiteral("testedSettingsLabel"));
    line->setTextFormat(Qt::PlainText);
    layout->addWidget(line);
    // Shown only while a test runs and the state holder reports that it paused acquisition (see
    // `_render`).
    m_pausedNote = new QLabel(QStringLiteral("La lecture de la balance est suspendue pendant le test."), this);
    m_pausedNote->setObjectName(QStringLiteral("acquisitionPausedLabel"));
    m_pausedNote->setProperty("role", QStringLiteral("caption"));
    m_pausedNote->setWordWrap(true);
    layout->addWidget(m_pausedNote);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("testPanel"));
    auto *panelLayout = new QVBoxLayout(panel);
    auto *statusRow = new QHBoxLayout;
    // The bullet's colour comes from the stylesheet through the "state" property set in `_render`.
    m_indicator = new QLabel(QStringLiteral("\u25CF"), panel);
    m_indicator->setObjectName(QStringLiteral("statusIndicator"));
    statusRow->addWidget(m_indicator);
    auto *status = new ElidedLabel(panel);
    m_statusLabel = status;
    m_statusLabel->setObjectName(QStringLiteral("testStatusLabel"));
    m_statusLabel->setMinimumWidth(20);
    // Ignored horizontal policy keeps a long status from widening the dialog. `ElidedLabel` cuts
    // it instead.
    m_statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusRow->addWidget(m_statusLabel, 1);
    panelLayout->addLayout(statusRow);
    auto *divider = new QFrame(panel);
    divider->setObjectName(QStringLiteral("testPanelDivider"));
    divider->setFrameShape(QFrame::HLine);
    panelLayout->addWidget(divider);
    m_dataView = new QPlainTextEdit(panel);
    m_dataView->setObjectName(QStringLiteral("testDataView"));
    m_dataView->setReadOnly(true);
    m_dataView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_dataView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_dataView->setAccessibleName(QStringLiteral("Données reçues"));
    panelLayout->addWidget(m_dataView, 1);
    layout->addWidget(panel, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_startStopButton = new QPushButton(this);
    m_startStopButton->setObjectName(QStringLiteral("startStopTestButton"));
    // Decides from the holder's current state, not from the button label. Connecting, connected
    // and data-received count as running and stop the test; initial, error and closed start a new
    // test with the same settings.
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

    // The subscription is tied to this dialog. The render right after fills the controls from the
    // state the holder already has.
    m_cubit->listen(this, [this](const TestSerialPortState &state) { _render(state); });
    _render(m_cubit->state());
}

// Covers destruction without `done`, so the test is stopped and the port released either way.
SerialPortTestDialog::~SerialPortTestDialog()
{
    m_cubit->close();
}

// Both "Fermer" and the cross go through `reject`, which ends here. The holder is closed before
// the dialog finishes.
void SerialPortTestDialog::done(int result)
{
    m_cubit->close(); // stops the test, frees the port and detaches this dialog
    QDialog::done(result);
}

// Returns the full status, not the label's possibly elided text.
QString SerialPortTestDialog::statusText() const
{
    return m_statusText;
}

QString SerialPortTestDialog::dataText() const
{
    return m_dataView->toPlainText();
}

// The final `else` branch handles every state not matched above and shows it as a closed
// connection.
void SerialPortTestDialog::_render(const TestSerialPortState &state)
{
    QString status;
    QString data;
    QString look = QStringLiteral("idle");
    bool running = false;
    if (std::holds_alternative<TestSerialPortInitial>(state)) {
        status = QStringLiteral("Prêt à tester");
        data = kStartHint;
    } else if (std::holds_alternative<TestSerialPortConnecting>(state)) {
        status = QStringLiteral("Connexion en cours...");
        data = kStartHint;
        look = QStringLiteral("connecting");
        running = true;
    } else if (std::holds_alternative<TestSerialPortConnected>(state)) {
        status = QStringLiteral("Connecté - En attente de données...");
        data = kWaiting;
        look = QStringLiteral("live");
        running = true;
    } else if (const auto *received = std::get_if<TestSerialPortDataReceived>(&state)) {
        status = QStringLiteral("Données reçues");
        // A data-received state with empty accumulated data still shows the waiting text.
        data = received->allData.isEmpty() ? kWaiting : received->allData;
        look = QStringLiteral("live");
        running = true;
    } else if (const auto *error = std::get_if<TestSerialPortError>(&state)) {
        // The failure text goes to both the status and the data view, so the full message stays
        // readable when the status is elided.
        status = errorText(error->failure);
        data = status;
        look = QStringLiteral("error");
    } else {
        status = QStringLiteral("Connexion fermée");
        data = QStringLiteral("Test terminé.");
    }
    m_statusText = status;
    static_cast<ElidedLabel *>(m_statusLabel)->setFullText(status);
    m_statusLabel->setAccessibleName(status);
    // The indicator glows while the test is live (stylesheet, by state).
    AppTheme::setStyleProperty(m_statusLabel, "state", look);
    AppTheme::setStyleProperty(m_indicator, "state", look);
    m_pausedNote->setVisible(running && m_cubit->pausedAcquisition());
    // Replacing the text only when it changed leaves the user's selection intact across renders
    // that bring the same data.
    if (m_dataView->toPlainText() != data) {
        m_dataView->setPlainText(data);
    }
    // Scrolls to the end after every render so the latest received bytes stay in view.
    m_dataView->verticalScrollBar()->setValue(m_dataView->verticalScrollBar()->maximum());
    m_startStopButton->setText(running ? QStringLiteral("Arrêter") : QStringLiteral("Démarrer"));
    // The accessible name follows the label, e.g. "Arrêter" while running and "Démarrer"
    // otherwise.
    m_startStopButton->setAccessibleName(m_startStopButton->text());
}

} // namespace tarvola
