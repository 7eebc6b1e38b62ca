#pragma once

#include "features/serial_port_settings/data/services/serial_port_service.h"
#include "features/serial_port_settings/presentation/state/serial_port_settings_cubits.h"
#include "features/serial_port_settings/presentation/state/test_serial_port_cubit.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace tarvola {

class AppValidationButton;
class LoadingWidget;

// The scale's frame formats, given by the application (the formats are
// the weight feature's): the choices as (stored key, label), "auto"
// first, and what the running acquisition read the last frames as, in
// French (asked again twice a second while the tab is shown).
struct SerialPortFrameFormats {
    QList<std::pair<QString, QString>> choices{{QStringLiteral("auto"), QStringLiteral("Automatique")}};
    std::function<QString()> recognisedFormat;
};

// The settings screen's tab for the scale's serial port: input port and line
// settings, acquisition switch, client display or repeater output, and the
// connection test. Reads the record when created; "Modifier" to edit,
// "Annuler" to refill from the stored record, "Valider" to save. Saving does
// not restart acquisition (it takes effect at the next sign-in).
//
// A stored value that the lists do not offer (a 2400-baud indicator, parity
// written "EVEN") is shown as one more choice and saved unchanged unless the
// user picks another: opening and saving the tab never rewrites a setting
// that works. Each list changes only its own setting.
class SerialPortConfig : public QWidget {
    Q_OBJECT
public:
    using TestCubitFactory = std::function<std::shared_ptr<TestSerialPortCubit>()>;
    using FrameFormatOptions = SerialPortFrameFormats;

    // The two state holders are this tab's own (new ones from the service
    // locator); `testCubits` makes a new holder for each test dialog (by
    // default one over `serialPorts`).
    SerialPortConfig(std::shared_ptr<GetSerialPortSettingsCubit> getSettings,
                     std::shared_ptr<UpdateSerialPortSettingsCubit> updateSettings,
                     std::shared_ptr<ISerialPortService> serialPorts, TestCubitFactory testCubits = {},
                     QWidget *parent = nullptr, FrameFormatOptions frameFormats = {});

    bool isEditing() const { return m_isEditing; }
    // The record the form would save now.
    SerialPortSettingsEntity settingsFromForm() const;
    // The record "Tester" would test now (input side only).
    SerialPortSettingsEntity testSettingsFromForm() const;

private:
    struct Form {
        std::optional<QString> portName;
        std::optional<int> baudRate, dataBits, stopBits;
        std::optional<QString> parity;
        bool isActive = false;
        QString outputType = QStringLiteral("screen");
        std::optional<QString> outputPortName;
        std::optional<int> outputBaudRate, outputDataBits, outputStopBits;
        std::optional<QString> outputParity;
        QString frameFormat = QStringLiteral("auto");
    };
    struct SideControls {
        QComboBox *port = nullptr;
        QComboBox *baudRate = nullptr;
        QComboBox *dataBits = nullptr;
        QComboBox *parity = nullptr;
        QComboBox *stopBits = nullptr;
    };
    // The form fields one side's lists write to.
    struct SideFields {
        std::optional<QString> *port;
        std::optional<int> *baudRate, *dataBits, *stopBits;
        std::optional<QString> *parity;
    };

    QWidget *_buildForm();
    QHBoxLayout *_buildHeader(QWidget *page);
    QGroupBox *_buildInputSection(QWidget *page);
    QGroupBox *_buildDisplaySection(QWidget *page);
    QWidget *_buildEditButtons(QWidget *page);
    SideControls _buildSide(QWidget *parent, QGridLayout *grid, int row, const QString &prefix, QLabel **portLabel,
                            SideFields fields);
    void _renderSide(const SideControls &side, const SideFields &fields);
    void _onGetState(const GetSerialPortSettingsState &state);
    void _onUpdateState(const UpdateSerialPortSettingsState &state);
    void _populateFields(const std::optional<SerialPortSettingsEntity> &settings);
    void _resetFields();
    void _saveSettings();
    void _openTest();
    void _refreshPorts();
    void _render();
    void _fillPortList(QComboBox *combo, const std::optional<QString> &chosen);
    void _showRecognisedFormat();
    SideFields _inputFields();
    SideFields _outputFields();

    std::shared_ptr<GetSerialPortSettingsCubit> m_getSettings;
    std::shared_ptr<UpdateSerialPortSettingsCubit> m_updateSettings;
    std::shared_ptr<ISerialPortService> m_serialPorts;
    TestCubitFactory m_testCubits;
    FrameFormatOptions m_frameFormats;
    QTimer m_recognisedTimer;

    bool m_isEditing = false;
    bool m_isSaving = false;
    bool m_rendering = false;
    std::optional<SerialPortSettingsEntity> m_loadedSettings;
    QStringList m_availablePorts;
    Form m_form;

    QStackedWidget *m_pages = nullptr;
    LoadingWidget *m_readLoading = nullptr;
    QLabel *m_readError = nullptr;
    QWidget *m_formPage = nullptr;
    QPushButton *m_testButton = nullptr;
    QPushButton *m_editButton = nullptr;
    LoadingWidget *m_saveLoading = nullptr;
    QPointer<QWidget> m_focusBack; // the control that had the focus when a save began
    QLabel *m_inputPortLabel = nullptr;
    QPushButton *m_refreshButton = nullptr;
    SideControls m_input;
    QCheckBox *m_activeSwitch = nullptr;
    QComboBox *m_frameFormat = nullptr;
    QLabel *m_recognisedFormat = nullptr;
    QPushButton *m_screenOption = nullptr;
    QPushButton *m_repeaterOption = nullptr;
    QWidget *m_outputSection = nullptr;
    SideControls m_output;
    QWidget *m_editButtons = nullptr;
    QPushButton *m_cancelButton = nullptr;
    AppValidationButton *m_saveButton = nullptr;
};

} // namespace tarvola
