#pragma once

#include "features/serial_port_settings/presentation/state/test_serial_port_cubit.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tarvola {

// The connection test of the scale's input port: shows the tested settings,
// the test's status and every received byte as text. Closing the dialog in
// any way (cross, "Fermer", Escape) stops the test and closes the port. When
// the test holds the port of the scale's live reading, it says that reading
// is suspended until the test ends.
class SerialPortTestDialog : public QDialog {
    Q_OBJECT
public:
    SerialPortTestDialog(const SerialPortSettingsEntity &settings, std::shared_ptr<TestSerialPortCubit> cubit,
                         QWidget *parent = nullptr);
    ~SerialPortTestDialog() override;

    QString statusText() const;
    QString dataText() const;

    void done(int result) override;

private:
    void _render(const TestSerialPortState &state);

    SerialPortSettingsEntity m_settings;
    std::shared_ptr<TestSerialPortCubit> m_cubit;
    QString m_statusText;

    QLabel *m_indicator = nullptr;
    QLabel *m_pausedNote = nullptr;
    QLabel *m_statusLabel = nullptr;
    QPlainTextEdit *m_dataView = nullptr;
    QPushButton *m_startStopButton = nullptr;
};

} // namespace tarvola
