/*
 * Checks the serial-port settings tab against a real settings table and FakeSerialPorts: loading,
 * an empty store, editing, cancelling, saving, store failures, the output section, the frame
 * format and the port test dialog. Tab builds the whole stack for one case: a temporary home, a
 * test database, the local data source and repository, and the two cubits over them. Before
 * showing the widget it can write a stored record or drop the table. The form is filled only once
 * its read completes, so cases wait up to kWait for loading to end before checking it.
 */
#include "core/common/widgets/app_notice.h"
#include "fake_serial_ports.h"
#include "features/serial_port_settings/data/datasources/serial_port_settings_local_data_source.h"
#include "features/serial_port_settings/data/repositories/serial_port_settings_repository.h"
#include "features/serial_port_settings/presentation/widgets/serial_port_config.h"
#include "features/serial_port_settings/presentation/widgets/serial_port_test_dialog.h"
#include "support/test_environment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <SQLiteCpp/Database.h>

using namespace tarvola;
using testing::FakeSerialPorts;

namespace {

// Upper bound in milliseconds for the QTRY waits on loading and saving; each wait returns as soon
// as its condition holds.
constexpr int kWait = 20000;

// The tab over a real database file and a fake port list.
struct Tab {
    // The record is written and the table dropped before the widget exists, so its first read sees
    // them. With breakStore that first read fails, which failedReadShowsTheError relies on.
    explicit Tab(QStringList ports = {}, std::optional<SerialPortSettingsEntity> stored = std::nullopt,
                 bool breakStore = false, SerialPortFrameFormats formats = {})
    {
        serialPorts->ports = std::move(ports);
        if (stored) {
            repository->updateSerialPortSettings(*stored);
        }
        if (breakStore) {
            dropTable();
        }
        widget = std::make_unique<SerialPortConfig>(
            std::make_shared<GetSerialPortSettingsCubit>(std::make_shared<GetSerialPortSettingsUseCase>(repository)),
            std::make_shared<UpdateSerialPortSettingsCubit>(
                std::make_shared<UpdateSerialPortSettingsUseCase>(repository)),
            serialPorts, SerialPortConfig::TestCubitFactory{}, nullptr, std::move(formats));
        widget->resize(900, 900);
        // Shown so that isVisible checks mean something, as isVisible is false for every child of
        // a hidden widget.
        widget->show();
    }
    void dropTable()
    {
        // Runs on the database thread, over the database the repository also uses, so later reads
        // and writes of the settings fail. IF EXISTS makes a second drop harmless.
        db.database->runInDatabaseThread(
            [](SQLite::Database &connection) { connection.exec("DROP TABLE IF EXISTS serial_port_settings"); });
    }
    template <class T> T *find(const char *name)
    {
        T *found = widget->findChild<T *>(QString::fromLatin1(name));
        if (found == nullptr) {
            // Logs the name before returning null, since callers dereference the result at once
            // and a crash alone would not say which widget was missing.
            qWarning() << "missing" << name;
        }
        return found;
    }
    QComboBox *combo(const char *name) { return find<QComboBox>(name); }
    void click(const char *name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
    bool loaded()
    {
        auto *pages = widget->findChild<QStackedWidget *>();
        // Loading is over once the stacked widget shows any page other than settingsLoading.
        return pages->currentWidget() != widget->findChild<QWidget *>(QStringLiteral("settingsLoading"));
    }
    std::optional<SerialPortSettingsEntity> stored()
    {
        auto read = repository->getSerialPortSettings();
        // Reads the repository directly, bypassing the widget; a failed read and an empty store
        // both give nullopt.
        return read ? *read : std::nullopt;
    }
    void choose(const char *name, const QString &text)
    {
        QComboBox *box = combo(name);
        const int index = box->findText(text);
        // A text missing from the combo is reported with that text, but the check only returns
        // from this helper and the case goes on.
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
    }

    // Members are built in declaration order: home, then the database inside it, then the
    // repository on it. The widget, declared last, is destroyed first, before the store it uses.
    testing::TemporaryHome home;
    testing::TestDatabase db{home.path()};
    std::shared_ptr<SerialPortSettingsRepository> repository = std::make_shared<SerialPortSettingsRepository>(
        std::make_shared<SerialPortSettingsLocalDataSource>(db.database, db.clock));
    std::shared_ptr<FakeSerialPorts> serialPorts = std::make_shared<FakeSerialPorts>();
    std::unique_ptr<SerialPortConfig> widget;
};

SerialPortSettingsEntity storedSettings(const QString &port)
{
    // Every value differs from the fallbacks an empty store shows (9600, 8, none, 1, inactive), so
    // a case can tell a loaded record from defaults.
    SerialPortSettingsEntity settings;
    settings.portName = port;
    settings.baudRate = 19200;
    settings.dataBits = 7;
    settings.parity = QStringLiteral("odd");
    settings.stopBits = 2;
    settings.isActive = true;
    return settings;
}

QString portLabel(Tab &tab)
{
    // The label above the input port list.
    for (QLabel *label : tab.widget->findChildren<QLabel *>()) {
        // Empty when no label starts with "Port (", so a comparison fails on the text instead of
        // crashing.
        if (label->text().startsWith(QStringLiteral("Port ("))) {
            return label->text();
        }
    }
    return {};
}

} // namespace

// QTest runs these slots in this declaration order, not in the order of the definitions below.
// Each case builds its own Tab.
class TestSerialPortConfig : public QObject {
    Q_OBJECT
private slots:
    void portLabelCountsEnumeratedPorts_data();
    void portLabelCountsEnumeratedPorts();
    void emptyStoreShowsNothingChosenAndSavesDefaults();
    void storedRecordFillsTheFormAndCancelRestoresIt();
    void repeaterOutputSectionFollowsTheChoice();
    void storedValuesOutsideTheListsAreShownAndKept();
    void failedSaveKeepsEditingWithTheUsersValues();
    void failedReadShowsTheError();
    void testButtonTestsTheValuesOnScreen();
    void keyboardFocusStaysInTheTab();
    void frameFormatIsChosenAndTheRecognisedOneShown();
};

void TestSerialPortConfig::frameFormatIsChosenAndTheRecognisedOneShown()
{
    QString recognised = QStringLiteral("aucune trame reçue");
    SerialPortFrameFormats formats;
    formats.choices = {{QStringLiteral("auto"), QStringLiteral("Automatique")},
                       {QStringLiteral("st-gs"), QStringLiteral("En-tête ST/US/OL,GS/NT")},
                       {QStringLiteral("mt-sics"), QStringLiteral("MT-SICS sur demande (SI)")}};
    // Captures recognised by reference: changing the local later is how the test makes the line
    // start carrying frames. The label must follow within 2 s, so the tab calls this callback
    // again while it is shown.
    formats.recognisedFormat = [&recognised] { return recognised; };
    Tab tab({QStringLiteral("/dev/ttyS0")}, storedSettings(QStringLiteral("/dev/ttyS0")), false, formats);
    QTRY_COMPARE_WITH_TIMEOUT(tab.combo("inputPortCombo")->currentText(), QStringLiteral("/dev/ttyS0"), kWait);
    QCOMPARE(tab.combo("frameFormatCombo")->currentText(), QStringLiteral("Automatique"));
    // The format can only be changed while editing.
    QVERIFY(!tab.combo("frameFormatCombo")->isEnabled());
    auto *label = tab.find<QLabel>("recognisedFormatLabel");
    QCOMPARE(label->text(), QStringLiteral("Format reconnu : aucune trame reçue"));
    QCOMPARE(label->accessibleName(), label->text());
    // The line starts to carry frames: the tab says so within a second.
    recognised = QStringLiteral("En-tête ST/US/OL,GS/NT");
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("Format reconnu : En-tête ST/US/OL,GS/NT"), 2000);

    tab.click("editButton");
    QVERIFY(tab.combo("frameFormatCombo")->isEnabled());
    tab.choose("frameFormatCombo", QStringLiteral("MT-SICS sur demande (SI)"));
    tab.click("saveButton");
    QTRY_VERIFY_WITH_TIMEOUT(!tab.widget->isEditing(), kWait);
    // The saved value is the key of the choice, not its label: "MT-SICS sur demande (SI)" is
    // stored as "mt-sics".
    QCOMPARE(tab.stored()->frameFormat, QStringLiteral("mt-sics"));
    QCOMPARE(tab.stored()->baudRate, 19200); // nothing else changed

    // A stored key this version does not know is shown and kept.
    SerialPortSettingsEntity unknown = storedSettings(QStringLiteral("/dev/ttyS0"));
    unknown.frameFormat = QStringLiteral("future-format");
    // A second Tab with its own temporary home. The key matches none of the three choices, yet it
    // is shown as is and settingsFromForm returns it unchanged.
    Tab later({QStringLiteral("/dev/ttyS0")}, unknown, false, formats);
    QTRY_COMPARE_WITH_TIMEOUT(later.combo("frameFormatCombo")->currentText(), QStringLiteral("future-format"), kWait);
    QCOMPARE(later.widget->settingsFromForm().frameFormat, QStringLiteral("future-format"));
}

void TestSerialPortConfig::portLabelCountsEnumeratedPorts_data()
{
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("label");
    // Singular for one port, plural with the count for more, and a separate text when no port is
    // found.
    QTest::newRow("none") << QStringList{} << "Port (aucun détecté)";
    QTest::newRow("one") << QStringList{QStringLiteral("/dev/ttyS0")} << "Port (1 disponible)";
    QTest::newRow("three") << QStringList{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1"),
                                          QStringLiteral("/dev/ttyUSB0")}
                           << "Port (3 disponibles)";
}

void TestSerialPortConfig::portLabelCountsEnumeratedPorts()
{
    QFETCH(QStringList, ports);
    QFETCH(QString, label);
    Tab tab(ports);
    QTRY_VERIFY_WITH_TIMEOUT(tab.loaded(), kWait);
    QCOMPARE(portLabel(tab), label);
    // With nothing stored, the combo holds exactly the enumerated ports.
    QCOMPARE(tab.combo("inputPortCombo")->count(), ports.size());
}

void TestSerialPortConfig::emptyStoreShowsNothingChosenAndSavesDefaults()
{
    Tab tab({QStringLiteral("/dev/ttyS0")});
    QTRY_VERIFY_WITH_TIMEOUT(tab.loaded(), kWait);
    for (const char *name :
         {"inputPortCombo", "inputBaudRateCombo", "inputDataBitsCombo", "inputParityCombo", "inputStopBitsCombo"}) {
        // With nothing stored, each combo has no current item, shows the placeholder and stays
        // disabled outside editing.
        QCOMPARE(tab.combo(name)->currentIndex(), -1);
        QCOMPARE(tab.combo(name)->placeholderText(), QStringLiteral("Sélectionner"));
        QVERIFY(!tab.combo(name)->isEnabled());
    }
    QCOMPARE(tab.find<QCheckBox>("activeSwitch")->text(), QStringLiteral("Inactive"));
    QVERIFY(tab.find<QPushButton>("screenOutputOption")->isChecked());
    QVERIFY(!tab.find<QWidget>("outputSection")->isVisible());
    QVERIFY(!tab.find<QPushButton>("testPortButton")->isVisible()); // no input port chosen
    QVERIFY(tab.find<QPushButton>("editButton")->isVisible());
    QVERIFY(!tab.find<QPushButton>("saveButton")->isVisible());

    tab.click("editButton");
    QVERIFY(tab.widget->isEditing());
    QVERIFY(tab.find<QPushButton>("refreshPortsButton")->isVisible());
    QVERIFY(!tab.find<QPushButton>("editButton")->isVisible());
    tab.click("cancelButton");
    QVERIFY(!tab.widget->isEditing());
    // After a cancel, the combos show the fallbacks 9600, 8, none and 1, while the port stays
    // unset.
    QCOMPARE(tab.combo("inputBaudRateCombo")->currentText(), QStringLiteral("9600"));
    QCOMPARE(tab.combo("inputDataBitsCombo")->currentText(), QStringLiteral("8"));
    QCOMPARE(tab.combo("inputParityCombo")->currentText(), QStringLiteral("Aucune"));
    QCOMPARE(tab.combo("inputStopBitsCombo")->currentText(), QStringLiteral("1"));
    QCOMPARE(tab.combo("inputPortCombo")->currentIndex(), -1);

    tab.click("editButton");
    tab.click("saveButton");
    QTRY_VERIFY_WITH_TIMEOUT(!tab.widget->isEditing(), kWait);
    QCOMPARE(AppNotice::of(tab.widget.get())->text(), QStringLiteral("Configuration sauvegardée"));
    const auto stored = tab.stored();
    QVERIFY(stored.has_value());
    SerialPortSettingsEntity expected;
    // id and updatedAt are taken from the stored row because the store sets them; every other
    // field must equal a default-constructed entity.
    expected.id = stored->id;
    expected.updatedAt = stored->updatedAt;
    QCOMPARE(*stored, expected); // every default, empty port, switched off, screen
    QTRY_VERIFY_WITH_TIMEOUT(tab.loaded(), kWait);
}

// Used from the keyboard, the tab keeps the focus when its buttons hide or
// wait (the control before it in the window, here the menu, must never get
// it): "Modifier" leads to the first setting, "Valider" and "Annuler"
// back to "Modifier".
void TestSerialPortConfig::keyboardFocusStaysInTheTab()
{
    Tab tab({QStringLiteral("/dev/ttyS0")});
    // A button placed before the tab stands in for the menu, so focus leaving the tab has a
    // control to land on.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *menu = new QPushButton(QStringLiteral("Accueil"), &window);
    layout->addWidget(menu);
    SerialPortConfig *config = tab.widget.release(); // the window owns it now
    layout->addWidget(config);
    window.resize(900, 900);
    window.show();
    // Key clicks only move the focus once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Written out rather than calling tab.loaded(), because tab.widget is null after the release
    // above.
    QTRY_VERIFY_WITH_TIMEOUT(config->findChild<QStackedWidget *>()->currentWidget() !=
                                 config->findChild<QWidget *>(QStringLiteral("settingsLoading")),
                             kWait);
    const auto button = [config](const char *name) {
        return config->findChild<QPushButton *>(QString::fromLatin1(name));
    };
    button("editButton")->setFocus();
    // Space on a focused push button clicks it, as a keyboard user would.
    QTest::keyClick(button("editButton"), Qt::Key_Space);
    QVERIFY(config->isEditing());
    QVERIFY(config->findChild<QComboBox *>(QStringLiteral("inputPortCombo"))->hasFocus());

    button("saveButton")->setFocus();
    QTest::keyClick(button("saveButton"), Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(!config->isEditing(), kWait);
    // QTRY because the save finishes later and only then hands the focus back to editButton.
    QTRY_VERIFY(button("editButton")->hasFocus());

    QTest::keyClick(button("editButton"), Qt::Key_Space);
    button("cancelButton")->setFocus();
    QTest::keyClick(button("cancelButton"), Qt::Key_Space);
    QVERIFY(!config->isEditing());
    QVERIFY(button("editButton")->hasFocus());
    QVERIFY(!menu->hasFocus());
}

void TestSerialPortConfig::storedRecordFillsTheFormAndCancelRestoresIt()
{
    // The stored port is no longer enumerated: still offered first, chosen.
    Tab tab({QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1")},
            storedSettings(QStringLiteral("/dev/ttyOLD")));
    QTRY_COMPARE_WITH_TIMEOUT(tab.combo("inputPortCombo")->currentText(), QStringLiteral("/dev/ttyOLD"), kWait);
    QCOMPARE(tab.combo("inputPortCombo")->itemText(0), QStringLiteral("/dev/ttyOLD"));
    // The stored port heads the combo, but the label counts only the two enumerated ports.
    QCOMPARE(portLabel(tab), QStringLiteral("Port (2 disponibles)"));
    QCOMPARE(tab.combo("inputBaudRateCombo")->currentText(), QStringLiteral("19200"));
    QCOMPARE(tab.combo("inputDataBitsCombo")->currentText(), QStringLiteral("7"));
    QCOMPARE(tab.combo("inputParityCombo")->currentText(), QStringLiteral("Impaire"));
    QCOMPARE(tab.combo("inputStopBitsCombo")->currentText(), QStringLiteral("2"));
    QCOMPARE(tab.find<QCheckBox>("activeSwitch")->text(), QStringLiteral("Active"));
    QVERIFY(tab.find<QPushButton>("testPortButton")->isVisible());
    QCOMPARE(tab.combo("inputBaudRateCombo")->itemText(0), QStringLiteral("4800"));
    // The eight baud choices start at 4800; storedValuesOutsideTheListsAreShownAndKept depends on
    // this count.
    QCOMPARE(tab.combo("inputBaudRateCombo")->count(), 8);

    tab.click("editButton");
    tab.choose("inputPortCombo", QStringLiteral("/dev/ttyS1"));
    tab.choose("inputParityCombo", QStringLiteral("Paire"));
    tab.find<QCheckBox>("activeSwitch")->click();
    QCOMPARE(tab.find<QCheckBox>("activeSwitch")->text(), QStringLiteral("Inactive"));
    QCOMPARE(tab.widget->settingsFromForm().parity, QStringLiteral("even"));

    // "Rafraichir" enumerates again.
    tab.serialPorts->ports.append(QStringLiteral("/dev/ttyUSB0"));
    tab.click("refreshPortsButton");
    // The count rises to 3 while the port chosen during the edit stays selected.
    QCOMPARE(portLabel(tab), QStringLiteral("Port (3 disponibles)"));
    QCOMPARE(tab.combo("inputPortCombo")->currentText(), QStringLiteral("/dev/ttyS1"));

    tab.click("cancelButton");
    // Cancel restores every field from the stored record, including a port that is no longer
    // enumerated and the active switch.
    QCOMPARE(tab.combo("inputPortCombo")->currentText(), QStringLiteral("/dev/ttyOLD"));
    QCOMPARE(tab.combo("inputParityCombo")->currentText(), QStringLiteral("Impaire"));
    QCOMPARE(tab.find<QCheckBox>("activeSwitch")->text(), QStringLiteral("Active"));
    QVERIFY(!tab.widget->isEditing());
}

void TestSerialPortConfig::repeaterOutputSectionFollowsTheChoice()
{
    Tab tab({QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1")}, storedSettings(QStringLiteral("/dev/ttyS0")));
    QTRY_COMPARE_WITH_TIMEOUT(tab.combo("inputPortCombo")->currentText(), QStringLiteral("/dev/ttyS0"), kWait);
    // Outside editing the options do not react.
    tab.click("repeaterOutputOption");
    QVERIFY(!tab.find<QWidget>("outputSection")->isVisible());

    tab.click("editButton");
    tab.click("repeaterOutputOption");
    // Inside editing, choosing repeater shows the output section, and the two options exclude each
    // other.
    QVERIFY(tab.find<QWidget>("outputSection")->isVisible());
    QVERIFY(tab.find<QPushButton>("repeaterOutputOption")->isChecked());
    QVERIFY(!tab.find<QPushButton>("screenOutputOption")->isChecked());
    tab.choose("outputPortCombo", QStringLiteral("/dev/ttyS1"));
    tab.choose("outputBaudRateCombo", QStringLiteral("115200"));
    tab.click("screenOutputOption");
    QVERIFY(!tab.find<QWidget>("outputSection")->isVisible());

    tab.click("saveButton");
    QTRY_VERIFY_WITH_TIMEOUT(!tab.widget->isEditing(), kWait);
    const auto stored = tab.stored();
    QCOMPARE(stored->outputType, QStringLiteral("screen"));
    QCOMPARE(stored->outputPortName, QStringLiteral("/dev/ttyS1")); // kept although hidden
    QCOMPARE(stored->outputBaudRate, 115200);
    QCOMPARE(stored->portName, QStringLiteral("/dev/ttyS0"));
    QCOMPARE(stored->baudRate, 19200);
}

void TestSerialPortConfig::storedValuesOutsideTheListsAreShownAndKept()
{
    // A working indicator at 2400 baud, 6 data bits, parity written in
    // capitals, 3 stop bits on the output: none of these is in the lists.
    SerialPortSettingsEntity stored = storedSettings(QStringLiteral("/dev/ttyS0"));
    // Neither 2400 nor the output values are in their lists, so the combos must add them.
    stored.baudRate = 2400;
    stored.dataBits = 6;
    stored.parity = QStringLiteral("EVEN");
    stored.outputParity = QStringLiteral("mark");
    stored.outputStopBits = 3;
    stored.outputBaudRate = 1200;
    Tab tab({QStringLiteral("/dev/ttyS0")}, stored);
    QTRY_COMPARE_WITH_TIMEOUT(tab.combo("inputPortCombo")->currentText(), QStringLiteral("/dev/ttyS0"), kWait);
    QCOMPARE(tab.combo("inputBaudRateCombo")->currentText(), QStringLiteral("2400"));
    // 2400 is added to the eight listed rates, giving nine entries.
    QCOMPARE(tab.combo("inputBaudRateCombo")->count(), 9); // the eight choices and the stored one
    QCOMPARE(tab.combo("inputDataBitsCombo")->currentText(), QStringLiteral("6"));
    QCOMPARE(tab.combo("inputParityCombo")->currentText(), QStringLiteral("Paire")); // read case-insensitively
    // The stored "EVEN" matches the listed "Paire" regardless of case, so no extra parity entry is
    // added and the count stays 3.
    QCOMPARE(tab.combo("inputParityCombo")->count(), 3);
    QCOMPARE(tab.combo("outputParityCombo")->currentText(), QStringLiteral("mark"));
    QCOMPARE(tab.combo("outputStopBitsCombo")->currentText(), QStringLiteral("3"));
    QCOMPARE(tab.combo("outputBaudRateCombo")->currentText(), QStringLiteral("1200"));

    // Changing one setting saves that one and keeps every other as stored.
    tab.click("editButton");
    tab.choose("inputStopBitsCombo", QStringLiteral("2"));
    QCOMPARE(tab.combo("inputStopBitsCombo")->currentText(), QStringLiteral("2"));
    tab.click("saveButton");
    QTRY_VERIFY_WITH_TIMEOUT(!tab.widget->isEditing(), kWait);
    // Starts from the stored record, so equality proves the odd values were written back unchanged
    // and only stopBits became 2.
    SerialPortSettingsEntity expected = stored;
    expected.stopBits = 2;
    SerialPortSettingsEntity saved = *tab.stored();
    expected.id = saved.id;
    expected.updatedAt = saved.updatedAt;
    QCOMPARE(saved, expected);

    // The user can still leave an odd value for a listed one; the extra
    // choice goes once it is no longer the stored value.
    QTRY_COMPARE_WITH_TIMEOUT(tab.combo("inputBaudRateCombo")->currentText(), QStringLiteral("2400"), kWait);
    tab.click("editButton");
    tab.choose("inputBaudRateCombo", QStringLiteral("9600"));
    tab.choose("inputParityCombo", QStringLiteral("Impaire"));
    // Choosing 9600 removes the extra 2400 entry, leaving the eight listed rates.
    QCOMPARE(tab.combo("inputBaudRateCombo")->count(), 8);
    QCOMPARE(tab.widget->settingsFromForm().baudRate, 9600);
    QCOMPARE(tab.widget->settingsFromForm().parity, QStringLiteral("odd"));
    tab.click("cancelButton");
    QCOMPARE(tab.combo("inputBaudRateCombo")->currentText(), QStringLiteral("2400"));
    // Cancel brings 2400 back and the parity exactly as stored, "EVEN", not rewritten in lower
    // case.
    QCOMPARE(tab.widget->settingsFromForm().parity, QStringLiteral("EVEN"));
}

void TestSerialPortConfig::failedSaveKeepsEditingWithTheUsersValues()
{
    Tab tab({QStringLiteral("/dev/ttyS0")});
    QTRY_VERIFY_WITH_TIMEOUT(tab.loaded(), kWait);
    tab.click("editButton");
    tab.choose("inputPortCombo", QStringLiteral("/dev/ttyS0"));
    tab.choose("inputBaudRateCombo", QStringLiteral("38400"));
    // Dropped after loading, so only the save fails.
    tab.dropTable();
    tab.click("saveButton");
    QTRY_VERIFY_WITH_TIMEOUT(AppNotice::of(tab.widget.get()) != nullptr, kWait);
    // On a failed save, the notice shows the store's error, editing stays on with the user's port
    // and 38400, and Save can be pressed again.
    QCOMPARE(AppNotice::of(tab.widget.get())->text(), QStringLiteral("Erreur: Problème interne"));
    QVERIFY(tab.widget->isEditing());
    QVERIFY(tab.find<QPushButton>("saveButton")->isEnabled());
    QCOMPARE(tab.combo("inputPortCombo")->currentText(), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(tab.combo("inputBaudRateCombo")->currentText(), QStringLiteral("38400"));
}

void TestSerialPortConfig::failedReadShowsTheError()
{
    // breakStore drops the table before the widget reads, so the first read fails and the error
    // label is shown.
    Tab tab({}, std::nullopt, true);
    auto *error = tab.find<QLabel>("settingsReadError");
    QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), kWait);
    QCOMPARE(error->text(), QStringLiteral("Erreur: Problème interne"));
}

void TestSerialPortConfig::testButtonTestsTheValuesOnScreen()
{
    SerialPortSettingsEntity stored = storedSettings(QStringLiteral("/dev/ttyS0"));
    stored.outputType = QStringLiteral("repeater");
    stored.outputPortName = QStringLiteral("/dev/ttyS1");
    Tab tab({QStringLiteral("/dev/ttyS0")}, stored);
    QTRY_COMPARE_WITH_TIMEOUT(tab.combo("inputPortCombo")->currentText(), QStringLiteral("/dev/ttyS0"), kWait);
    tab.click("editButton");
    // The test dialog is given the values currently in the form, this unsaved 9600 included.
    tab.choose("inputBaudRateCombo", QStringLiteral("9600")); // not saved
    tab.click("testPortButton");
    auto *dialog = tab.widget->findChild<SerialPortTestDialog *>();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("testedSettingsLabel"))->text(),
             QStringLiteral("9600 bps | 7 bits | Parité : impaire | Stop : 2"));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("startStopTestButton")), Qt::LeftButton);
    QCOMPARE(tab.serialPorts->tested.size(), 1);
    const SerialPortSettingsEntity tested = tab.serialPorts->tested[0];
    QCOMPARE(tested.portName, QStringLiteral("/dev/ttyS0"));
    QCOMPARE(tested.baudRate, 9600);
    // Repeater is stored, yet the settings under test send screen output with an empty output
    // port; the stored id comes along.
    QCOMPARE(tested.outputType, QStringLiteral("screen"));
    QCOMPARE(tested.outputPortName, QString());
    QVERIFY(tested.id.has_value());
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("closeTestButton")), Qt::LeftButton);
    // The fake only drops its channel in closeConnection, so a null channel shows that closing the
    // dialog closed the connection.
    QVERIFY(tab.serialPorts->channel == nullptr);
}

// Creates the application and runs every slot in declaration order.
QTEST_MAIN(TestSerialPortConfig)
#include "tst_serial_port_config.moc"
