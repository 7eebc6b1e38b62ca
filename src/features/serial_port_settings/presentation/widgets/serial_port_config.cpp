/*
 * Builds and drives the settings tab for the scale's serial port. A stacked widget switches
 * between a loading page, a read-error page and the form. States from the get cubit fill m_form
 * from the stored record. Edits write into m_form, and each change re-runs _render, which rebuilds
 * every control from m_form and the port list while m_rendering mutes the change handlers. Saving
 * goes through the update cubit; on success it reloads the record and leaves edit mode. "Tester"
 * opens a dialog with a fresh test cubit and input-side settings only.
 */
#include "features/serial_port_settings/presentation/widgets/serial_port_config.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/data_label.h"
#include "core/common/widgets/loading_widget.h"
#include "core/common/widgets/working_area.h"
#include "features/serial_port_settings/presentation/widgets/serial_port_test_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <functional>
#include <type_traits>

namespace tarvola {

namespace {

// A stored rate outside this list, such as 2400, still shows, because fillChoices adds it as the
// first choice.
const QList<int> kBaudRates{4800, 7200, 9600, 14400, 19200, 38400, 57600, 115200};
const QList<int> kDataBits{7, 8};
const QList<int> kStopBits{1, 2};
// Shown while a combo has no current item, which is index -1.
const QString kHint = QStringLiteral("Sélectionner");

QComboBox *makeCombo(QWidget *parent, const QString &objectName, const QString &label)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    combo->setPlaceholderText(kHint);
    combo->setAccessibleName(label);
    combo->setMinimumWidth(160);
    return combo;
}

// Fills `combo` with `choices` (label, value), plus `chosen` as one more
// choice when none of them matches it, and selects it. The items are only
// rebuilt when they change, so an open list is not disturbed by a redraw.
// `matches` says whether a choice's value stands for the chosen one.
void fillChoices(QComboBox *combo, QList<std::pair<QString, QVariant>> choices, const QVariant &chosen,
                 const std::function<bool(const QVariant &, const QVariant &)> &matches)
{
    // With no chosen value, selected stays -1 and the combo shows its placeholder.
    int selected = -1;
    if (chosen.isValid()) {
        for (int i = 0; i < choices.size(); ++i) {
            if (matches(choices[i].second, chosen)) {
                selected = i;
                break;
            }
        }
        // For choices 7 and 8 and a chosen 9, the list becomes 9, 7, 8 and index 0 is selected.
        if (selected < 0) {
            choices.prepend({chosen.toString(), chosen});
            selected = 0;
        }
    }
    // Items are kept only when the count, every label and every data value all match.
    bool same = combo->count() == choices.size();
    for (int i = 0; same && i < choices.size(); ++i) {
        same = combo->itemText(i) == choices[i].first && combo->itemData(i) == choices[i].second;
    }
    if (!same) {
        combo->clear();
        for (const auto &[label, value] : std::as_const(choices)) {
            combo->addItem(label, value);
        }
    }
    // The index is set even when the items were kept. Callers set m_rendering, so the resulting
    // currentIndexChanged writes nothing back.
    combo->setCurrentIndex(selected);
}

bool sameValue(const QVariant &choice, const QVariant &chosen)
{
    // Plain QVariant equality, used for numbers, ports and frame formats.
    return choice == chosen;
}

// Parity texts are read case-insensitively ("EVEN" is even parity).
bool sameParity(const QVariant &choice, const QVariant &chosen)
{
    return choice.toString().compare(chosen.toString(), Qt::CaseInsensitive) == 0;
}

void fillNumbers(QComboBox *combo, const QList<int> &values, const std::optional<int> &chosen)
{
    QList<std::pair<QString, QVariant>> choices;
    for (int value : values) {
        choices.append({QString::number(value), value});
    }
    // An empty optional becomes an invalid QVariant, which leaves the combo unselected.
    fillChoices(combo, choices, chosen ? QVariant(*chosen) : QVariant(), sameValue);
}

void fillParities(QComboBox *combo, const std::optional<QString> &chosen)
{
    QList<std::pair<QString, QVariant>> choices;
    // parityChoices gives (value, label); fillChoices wants (label, value), so the pair is
    // swapped.
    for (const auto &[value, label] : parityChoices()) {
        choices.append({label, value});
    }
    fillChoices(combo, choices, chosen ? QVariant(*chosen) : QVariant(), sameParity);
}

// Returns nothing when no item is current; otherwise the item's data converted to T.
template <class T> std::optional<T> chosen(const QComboBox *combo)
{
    if (combo->currentIndex() < 0) {
        return std::nullopt;
    }
    return combo->currentData().value<T>();
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("role", QStringLiteral("fieldLabel"));
    return label;
}

} // namespace

SerialPortConfig::SerialPortConfig(std::shared_ptr<GetSerialPortSettingsCubit> getSettings,
                                   std::shared_ptr<UpdateSerialPortSettingsCubit> updateSettings,
                                   std::shared_ptr<ISerialPortService> serialPorts, TestCubitFactory testCubits,
                                   QWidget *parent, FrameFormatOptions frameFormats)
    : QWidget(parent), m_getSettings(std::move(getSettings)), m_updateSettings(std::move(updateSettings)),
      m_serialPorts(std::move(serialPorts)), m_testCubits(std::move(testCubits)),
      m_frameFormats(std::move(frameFormats))
{
    setObjectName(QStringLiteral("serialPortConfig"));
    // What the line carries changes while the tab is open: asked again.
    m_recognisedTimer.setInterval(500);
    // Guards the slot against a missing label before it calls _showRecognisedFormat.
    connect(&m_recognisedTimer, &QTimer::timeout, this, [this] {
        if (m_recognisedFormat != nullptr) {
            _showRecognisedFormat();
        }
    });
    m_recognisedTimer.start();
    // Without a factory, each test dialog gets a new cubit on the same service.
    if (!m_testCubits) {
        auto service = m_serialPorts;
        m_testCubits = [service] { return std::make_shared<TestSerialPortCubit>(service); };
    }
    // The port list is read once here. After that, only "Rafraîchir" in edit mode reads it again.
    m_availablePorts = m_serialPorts->getAvailablePorts();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    m_readLoading = new LoadingWidget(AppTheme::primary, m_pages);
    m_readLoading->setObjectName(QStringLiteral("settingsLoading"));
    m_pages->addWidget(m_readLoading);
    m_readError = dataLabel(QString(), m_pages);
    m_readError->setObjectName(QStringLiteral("settingsReadError"));
    m_readError->setAlignment(Qt::AlignCenter);
    m_readError->setWordWrap(true);
    m_readError->setTextFormat(Qt::PlainText);
    m_readError->setProperty("role", QStringLiteral("error"));
    m_pages->addWidget(m_readError);
    m_formPage = _buildForm();
    m_pages->addWidget(m_formPage);
    m_pages->setCurrentWidget(m_formPage);

    // The listeners are attached before the first call, so its Loading state is seen.
    m_getSettings->listen(this, [this](const GetSerialPortSettingsState &state) { _onGetState(state); });
    m_updateSettings->listen(this, [this](const UpdateSerialPortSettingsState &state) { _onUpdateState(state); });
    // The controls are filled from the default-empty m_form before any record arrives.
    _render();
    // This starts the load; _onGetState then switches to the loading page.
    m_getSettings->call();
}

// The pointers aim into m_form, so one _buildSide and one _renderSide serve both the input and the
// output side.
SerialPortConfig::SideFields SerialPortConfig::_inputFields()
{
    return {&m_form.portName, &m_form.baudRate, &m_form.dataBits, &m_form.stopBits, &m_form.parity};
}

SerialPortConfig::SideFields SerialPortConfig::_outputFields()
{
    return {&m_form.outputPortName, &m_form.outputBaudRate, &m_form.outputDataBits, &m_form.outputStopBits,
            &m_form.outputParity};
}

// Lays out one side in rows row to row+6. Row row+2 and column 1 of rows row+5 and row+6 are left
// free; the input section puts "Rafraîchir" and the État switch there.
SerialPortConfig::SideControls SerialPortConfig::_buildSide(QWidget *parent, QGridLayout *grid, int row,
                                                            const QString &prefix, QLabel **portLabel,
                                                            SideFields fields)
{
    SideControls side;
    *portLabel = fieldLabel(QString(), parent);
    side.port = makeCombo(parent, prefix + QStringLiteral("PortCombo"), QString());
    side.baudRate = makeCombo(parent, prefix + QStringLiteral("BaudRateCombo"), QStringLiteral("Bits par seconde"));
    side.dataBits = makeCombo(parent, prefix + QStringLiteral("DataBitsCombo"), QStringLiteral("Bits de données"));
    side.parity = makeCombo(parent, prefix + QStringLiteral("ParityCombo"), QStringLiteral("Parité"));
    side.stopBits = makeCombo(parent, prefix + QStringLiteral("StopBitsCombo"), QStringLiteral("Bits d'arrêt"));

    grid->addWidget(*portLabel, row, 0);
    grid->addWidget(fieldLabel(QStringLiteral("Bits par seconde"), parent), row, 1);
    grid->addWidget(side.port, row + 1, 0);
    grid->addWidget(side.baudRate, row + 1, 1);
    grid->addWidget(fieldLabel(QStringLiteral("Bits de données"), parent), row + 3, 0);
    grid->addWidget(fieldLabel(QStringLiteral("Parité"), parent), row + 3, 1);
    grid->addWidget(side.dataBits, row + 4, 0);
    grid->addWidget(side.parity, row + 4, 1);
    grid->addWidget(fieldLabel(QStringLiteral("Bits d'arrêt"), parent), row + 5, 0);
    grid->addWidget(side.stopBits, row + 6, 0);

    // Each list writes its own setting only: the others keep their values
    // exactly as stored (a parity read as "EVEN" stays "EVEN").
    const auto onChange = [this](QComboBox *combo, auto *field) {
        using Value = typename std::remove_pointer_t<decltype(field)>::value_type;
        // Without the m_rendering check, _render's own index changes would write back into m_form
        // and call _render again.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, field] {
            if (!m_rendering) {
                *field = chosen<Value>(combo);
                _render();
            }
        });
    };
    // Each combo is bound to its own field, so changing one never rewrites another's stored text.
    onChange(side.port, fields.port);
    onChange(side.baudRate, fields.baudRate);
    onChange(side.dataBits, fields.dataBits);
    onChange(side.parity, fields.parity);
    onChange(side.stopBits, fields.stopBits);
    return side;
}

QWidget *SerialPortConfig::_buildForm()
{
    auto *page = new QWidget(m_pages);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(_buildHeader(page));
    m_saveLoading = new LoadingWidget(AppTheme::primary, page);
    m_saveLoading->setObjectName(QStringLiteral("saveLoading"));
    layout->addWidget(m_saveLoading);
    layout->addWidget(_buildInputSection(page));
    layout->addWidget(_buildDisplaySection(page));
    layout->addWidget(_buildEditButtons(page));
    layout->addStretch(1);
    return page;
}

// The form's sections, top to bottom, built in this order (the order of the
// keyboard's walk through the form).

// The title, "Tester" and "Modifier".
QHBoxLayout *SerialPortConfig::_buildHeader(QWidget *page)
{
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Configuration du port série"), page);
    title->setProperty("role", QStringLiteral("title"));
    header->addWidget(title, 1);
    m_testButton = new AppPrimaryButton(
        QStringLiteral("Tester"), appIcon(AppIconKind::Test, AppTheme::primary), [this] { _openTest(); }, page);
    m_testButton->setObjectName(QStringLiteral("testPortButton"));
    header->addWidget(m_testButton);
    m_editButton = new AppPrimaryButton(
        QStringLiteral("Modifier"), appIcon(AppIconKind::Edit, AppTheme::primary),
        [this] {
            // "Modifier" hides: the focus goes to the first setting.
            const bool focusInside = holdFocus(this) || hasFocus();
            // The controls are enabled by _render before the focus moves, since a disabled widget
            // cannot take focus.
            m_isEditing = true;
            _render();
            if (focusInside) {
                passFocusOn(this);
            }
        },
        page);
    m_editButton->setObjectName(QStringLiteral("editButton"));
    header->addWidget(m_editButton);
    return header;
}

// The scale's port: its line settings, "Rafraîchir", the switch that turns
// the reading on, and the frame format with the one recognised.
QGroupBox *SerialPortConfig::_buildInputSection(QWidget *page)
{
    auto *input = new QGroupBox(QStringLiteral("Port d'entrée (Balance)"), page);
    input->setObjectName(QStringLiteral("inputSection"));
    auto *inputGrid = new QGridLayout(input);
    m_input = _buildSide(input, inputGrid, 0, QStringLiteral("input"), &m_inputPortLabel, _inputFields());
    m_refreshButton = new QPushButton(QStringLiteral("Rafraîchir"), input);
    m_refreshButton->setObjectName(QStringLiteral("refreshPortsButton"));
    m_refreshButton->setProperty("variant", QStringLiteral("link"));
    m_refreshButton->setFlat(true);
    m_refreshButton->setCursor(Qt::PointingHandCursor);
    connect(m_refreshButton, &QPushButton::clicked, this, &SerialPortConfig::_refreshPorts);
    // This fills the free row 2, under the port combo.
    inputGrid->addWidget(m_refreshButton, 2, 0, Qt::AlignLeft);
    inputGrid->addWidget(fieldLabel(QStringLiteral("État"), input), 5, 1);
    m_activeSwitch = new QCheckBox(input);
    m_activeSwitch->setObjectName(QStringLiteral("activeSwitch"));
    m_activeSwitch->setAccessibleName(QStringLiteral("État"));
    m_activeSwitch->setProperty("variant", QStringLiteral("switch"));
    connect(m_activeSwitch, &QCheckBox::toggled, this, [this](bool on) {
        // setChecked during _render emits toggled too, and this check ignores it.
        if (!m_rendering) {
            m_form.isActive = on;
            _render();
        }
    });
    inputGrid->addWidget(m_activeSwitch, 6, 1);
    inputGrid->addWidget(fieldLabel(QStringLiteral("Format des trames"), input), 7, 0);
    m_frameFormat = makeCombo(input, QStringLiteral("frameFormatCombo"), QStringLiteral("Format des trames"));
    connect(m_frameFormat, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_rendering) {
            // Having no current item gives "auto".
            m_form.frameFormat = chosen<QString>(m_frameFormat).value_or(QStringLiteral("auto"));
            _render();
        }
    });
    inputGrid->addWidget(m_frameFormat, 8, 0, 1, 2);
    m_recognisedFormat = new QLabel(input);
    m_recognisedFormat->setObjectName(QStringLiteral("recognisedFormatLabel"));
    m_recognisedFormat->setWordWrap(true);
    m_recognisedFormat->setTextFormat(Qt::PlainText);
    // The combo spans columns 0 and 1, and the recognised format sits beside it in columns 2 and
    // 3.
    inputGrid->addWidget(m_recognisedFormat, 8, 2, 1, 2);
    return input;
}

// The customer display: the kind of output, and the output port's settings
// for a repeater.
QGroupBox *SerialPortConfig::_buildDisplaySection(QWidget *page)
{
    auto *display = new QGroupBox(QStringLiteral("Affichage client"), page);
    display->setObjectName(QStringLiteral("clientDisplaySection"));
    auto *displayLayout = new QVBoxLayout(display);
    displayLayout->addWidget(fieldLabel(QStringLiteral("Type de sortie"), display));
    auto *options = new QHBoxLayout;
    auto makeOption = [&](const QString &objectName, const QString &label, const QString &line, const QString &value) {
        auto *option = new QPushButton(label + QLatin1Char('\n') + line, display);
        option->setObjectName(objectName);
        option->setAccessibleName(label);
        option->setCheckable(true);
        option->setProperty("variant", QStringLiteral("option"));
        // A click toggles the checkable button by itself. _render runs even when nothing was
        // written, so the checked state is reset from m_form, and clicking the already checked
        // option does not uncheck it.
        connect(option, &QPushButton::clicked, this, [this, value] {
            if (!m_rendering && m_isEditing) {
                m_form.outputType = value;
            }
            _render();
        });
        options->addWidget(option);
        return option;
    };
    m_screenOption = makeOption(QStringLiteral("screenOutputOption"), QStringLiteral("Écran"),
                                QStringLiteral("Fenêtre secondaire"), QStringLiteral("screen"));
    m_repeaterOption = makeOption(QStringLiteral("repeaterOutputOption"), QStringLiteral("Répétiteur"),
                                  QStringLiteral("Port série"), QStringLiteral("repeater"));
    displayLayout->addLayout(options);

    m_outputSection = new QWidget(display);
    m_outputSection->setObjectName(QStringLiteral("outputSection"));
    auto *outputGrid = new QGridLayout(m_outputSection);
    outputGrid->setContentsMargins(0, 0, 0, 0);
    QLabel *outputPortLabel = nullptr;
    m_output = _buildSide(m_outputSection, outputGrid, 0, QStringLiteral("output"), &outputPortLabel, _outputFields());
    // _buildSide leaves the port label empty. The output label is fixed here, while _render writes
    // the input label with the port count.
    outputPortLabel->setText(QStringLiteral("Port de sortie"));
    m_output.port->setAccessibleName(QStringLiteral("Port de sortie"));
    displayLayout->addWidget(m_outputSection);
    return display;
}

// "Annuler" and "Valider", shown while editing.
QWidget *SerialPortConfig::_buildEditButtons(QWidget *page)
{
    m_editButtons = new QWidget(page);
    auto *buttons = new QHBoxLayout(m_editButtons);
    buttons->addStretch(1);
    m_cancelButton = new AppCancelButton([this] { _resetFields(); }, QStringLiteral("Annuler"), m_editButtons);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(m_cancelButton);
    m_saveButton = new AppValidationButton(
        QStringLiteral("Valider"), [this] { _saveSettings(); }, true, m_editButtons);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    buttons->addWidget(m_saveButton);
    return m_editButtons;
}

void SerialPortConfig::_onGetState(const GetSerialPortSettingsState &state)
{
    if (std::holds_alternative<GetSerialPortSettingsLoading>(state)) {
        m_pages->setCurrentWidget(m_readLoading);
    } else if (const auto *failure = std::get_if<GetSerialPortSettingsFailure>(&state)) {
        m_readError->setText(errorText(failure->failure));
        m_pages->setCurrentWidget(m_readError);
    } else if (const auto *success = std::get_if<GetSerialPortSettingsSuccess>(&state)) {
        m_pages->setCurrentWidget(m_formPage);
        // The form is repopulated only when the record differs, so the same record arriving again
        // leaves the form as it stands.
        if (success->value != m_loadedSettings) {
            m_loadedSettings = success->value;
            _populateFields(m_loadedSettings);
        }
    }
}

void SerialPortConfig::_onUpdateState(const UpdateSerialPortSettingsState &state)
{
    QWidget *focusTarget = nullptr;
    if (std::holds_alternative<UpdateSerialPortSettingsLoading>(state)) {
        m_isSaving = true;
        // The focused widget is kept, so a failed save can put the focus back there.
        m_focusBack = holdFocus(this);
    } else if (std::holds_alternative<UpdateSerialPortSettingsSuccess>(state)) {
        focusTarget = m_editButton;
        m_isSaving = false;
        AppNotice::show(this, QStringLiteral("Configuration sauvegardée"), AppNotice::Kind::Success);
        // Reloading gives m_loadedSettings the stored record, including the id that the next save
        // carries.
        m_getSettings->call();
        m_isEditing = false;
    } else if (const auto *failed = std::get_if<UpdateSerialPortSettingsFailed>(&state)) {
        m_isSaving = false;
        AppNotice::showFailure(this, failed->failure);
        focusTarget = m_focusBack;
    }
    // Rendered for every state, so the save spinner and the buttons follow m_isSaving and
    // m_isEditing.
    _render();
    if (focusTarget) {
        // Saved: back on "Modifier"; refused: back where the user was.
        passFocusOn(this, focusTarget);
    }
}

void SerialPortConfig::_populateFields(const std::optional<SerialPortSettingsEntity> &settings)
{
    Form form;
    // With no record, the entity defaults apply: 9600 baud, 8 data bits, parity "none", 1 stop
    // bit, output "screen", frame format "auto".
    const SerialPortSettingsEntity values = settings.value_or(SerialPortSettingsEntity{});
    // An empty port name stays unset, so the combo shows its placeholder and "Tester" is hidden.
    if (!values.portName.isEmpty()) {
        form.portName = values.portName;
    }
    form.baudRate = values.baudRate;
    form.dataBits = values.dataBits;
    form.parity = values.parity;
    form.stopBits = values.stopBits;
    form.isActive = values.isActive;
    form.outputType = values.outputType;
    if (!values.outputPortName.isEmpty()) {
        form.outputPortName = values.outputPortName;
    }
    form.outputBaudRate = values.outputBaudRate;
    form.outputDataBits = values.outputDataBits;
    form.outputParity = values.outputParity;
    form.outputStopBits = values.outputStopBits;
    form.frameFormat = values.frameFormat;
    m_form = form;
    _render();
}

void SerialPortConfig::_resetFields()
{
    // While a save is pending, the edits stay as sent.
    if (m_isSaving) {
        return;
    }
    const bool focusInside = holdFocus(this) || hasFocus();
    m_isEditing = false;
    // The form is rebuilt from the last loaded record, which discards the user's edits.
    _populateFields(m_loadedSettings);
    if (focusInside) {
        passFocusOn(this, m_editButton);
    }
}

SerialPortSettingsEntity SerialPortConfig::settingsFromForm() const
{
    SerialPortSettingsEntity settings;
    // The loaded record's id is carried over; there is none when nothing was loaded.
    settings.id = m_loadedSettings ? m_loadedSettings->id : std::nullopt;
    settings.portName = m_form.portName.value_or(QString());
    // Unset fields fall back to the entity's own defaults.
    settings.baudRate = m_form.baudRate.value_or(9600);
    settings.dataBits = m_form.dataBits.value_or(8);
    settings.parity = m_form.parity.value_or(QStringLiteral("none"));
    settings.stopBits = m_form.stopBits.value_or(1);
    settings.isActive = m_form.isActive;
    settings.outputType = m_form.outputType;
    settings.outputPortName = m_form.outputPortName.value_or(QString());
    settings.outputBaudRate = m_form.outputBaudRate.value_or(9600);
    settings.outputDataBits = m_form.outputDataBits.value_or(8);
    settings.outputParity = m_form.outputParity.value_or(QStringLiteral("none"));
    settings.outputStopBits = m_form.outputStopBits.value_or(1);
    settings.frameFormat = m_form.frameFormat;
    // The stored time is stamped by the data source, so none is sent.
    settings.updatedAt = std::nullopt;
    return settings;
}

SerialPortSettingsEntity SerialPortConfig::testSettingsFromForm() const
{
    SerialPortSettingsEntity settings = settingsFromForm();
    // The test opens only the input port, so the output side is reset to the entity defaults.
    settings.outputType = QStringLiteral("screen");
    settings.outputPortName.clear();
    settings.outputBaudRate = 9600;
    settings.outputDataBits = 8;
    settings.outputParity = QStringLiteral("none");
    settings.outputStopBits = 1;
    return settings;
}

void SerialPortConfig::_saveSettings()
{
    if (m_isSaving) {
        return;
    }
    // This guard stops a second submission while the first is still loading.
    m_updateSettings->call(settingsFromForm());
}

void SerialPortConfig::_openTest()
{
    // Each dialog gets its own cubit from the factory and deletes itself on close.
    auto *dialog = new SerialPortTestDialog(testSettingsFromForm(), m_testCubits(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void SerialPortConfig::_refreshPorts()
{
    // The refresh button is hidden outside edit mode, and this makes a call from elsewhere do
    // nothing too.
    if (!m_isEditing) {
        return;
    }
    m_availablePorts = m_serialPorts->getAvailablePorts();
    _render();
}

void SerialPortConfig::_fillPortList(QComboBox *combo, const std::optional<QString> &chosenPort)
{
    // A chosen port that is not plugged in now is kept first (fillChoices).
    QList<std::pair<QString, QVariant>> choices;
    for (const QString &name : std::as_const(m_availablePorts)) {
        choices.append({name, name});
    }
    // An unplugged chosen port is added first, so a stored "COM7" still shows after the port list
    // drops it.
    fillChoices(combo, choices, chosenPort ? QVariant(*chosenPort) : QVariant(), sameValue);
}

void SerialPortConfig::_showRecognisedFormat()
{
    const QString recognised =
        m_frameFormats.recognisedFormat ? m_frameFormats.recognisedFormat() : QStringLiteral("balance non connectée");
    m_recognisedFormat->setText(QStringLiteral("Format reconnu : ") + recognised);
    m_recognisedFormat->setAccessibleName(m_recognisedFormat->text());
}

void SerialPortConfig::_renderSide(const SideControls &side, const SideFields &fields)
{
    // The pointers are dereferenced to pass the current m_form values.
    _fillPortList(side.port, *fields.port);
    fillNumbers(side.baudRate, kBaudRates, *fields.baudRate);
    fillNumbers(side.dataBits, kDataBits, *fields.dataBits);
    fillParities(side.parity, *fields.parity);
    fillNumbers(side.stopBits, kStopBits, *fields.stopBits);
}

void SerialPortConfig::_render()
{
    // While this is set, every change handler leaves m_form alone, since the signals below come
    // from _render itself.
    m_rendering = true;
    const qsizetype count = m_availablePorts.size();
    // The count gives 0 → "Port (aucun détecté)", 1 → "Port (1 disponible)" and 3 → "Port (3
    // disponibles)".
    m_inputPortLabel->setText(
        count == 0
            ? QStringLiteral("Port (aucun détecté)")
            : QStringLiteral("Port (%1 disponible%2)").arg(count).arg(count >= 2 ? QStringLiteral("s") : QString()));
    m_input.port->setAccessibleName(m_inputPortLabel->text());
    _renderSide(m_input, _inputFields());
    _renderSide(m_output, _outputFields());
    QList<std::pair<QString, QVariant>> formats;
    for (const auto &[key, label] : std::as_const(m_frameFormats.choices)) {
        formats.append({label, key});
    }
    // frameFormat is always a valid QVariant, so an unknown key is added as the first choice, not
    // left unselected.
    fillChoices(m_frameFormat, formats, m_form.frameFormat, sameValue);
    _showRecognisedFormat();
    m_activeSwitch->setChecked(m_form.isActive);
    m_activeSwitch->setText(m_form.isActive ? QStringLiteral("Active") : QStringLiteral("Inactive"));
    m_screenOption->setChecked(m_form.outputType == QLatin1String("screen"));
    m_repeaterOption->setChecked(m_form.outputType == QLatin1String("repeater"));

    for (QWidget *control : std::initializer_list<QWidget *>{
             m_input.port, m_input.baudRate, m_input.dataBits, m_input.parity, m_input.stopBits, m_output.port,
             m_output.baudRate, m_output.dataBits, m_output.parity, m_output.stopBits, m_activeSwitch, m_screenOption,
             m_repeaterOption, m_frameFormat}) {
        // Every input follows edit mode; outside it, the form is read-only.
        control->setEnabled(m_isEditing);
    }
    m_refreshButton->setVisible(m_isEditing);
    // "Tester" needs a chosen input port.
    m_testButton->setVisible(m_form.portName.has_value());
    m_editButton->setVisible(!m_isEditing);
    m_saveLoading->setVisible(m_isSaving);
    // Only a repeater uses the output port settings.
    m_outputSection->setVisible(m_form.outputType == QLatin1String("repeater"));
    m_editButtons->setVisible(m_isEditing);
    m_saveButton->setButtonEnabled(!m_isSaving);
    // Cleared only after every control is updated, so no handler writes mid-render.
    m_rendering = false;
}

} // namespace tarvola
