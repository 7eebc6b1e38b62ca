// The settings screen, the company form and the weighing-form fields tab,
// driven offscreen over a real database file with the registrations of this
// area in the service locator.
#include "app/init_dependencies.h"
#include "app/screen_factories.h"
#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/dialogs.h"
#include "core/dependencies/service_locator.h"
#include "core/platform/preferences_store.h"
#include "features/backup/presentation/widgets/backup_settings_tab.h"
#include "features/clients/presentation/screens/clients_screen.h"
#include "features/company_settings/data/datasources/i_company_settings_local_data_source.h"
#include "features/company_settings/domain/repositories/i_company_settings_repository.h"
#include "features/company_settings/presentation/widgets/company_settings_form.h"
#include "features/farmers/data/datasources/i_farmer_local_data_source.h"
#include "features/farmers/presentation/state/farmer_cubits.h"
#include "features/parametrages/data/datasources/i_parametrages_local_data_source.h"
#include "features/parametrages/domain/repositories/i_parametrages_repository.h"
#include "features/parametrages/presentation/widgets/add_field_dialog.h"
#include "features/parametrages/presentation/widgets/config_pesee_form.h"
#include "features/parametrages/presentation/widgets/edit_label_dialog.h"
#include "features/products/data/datasources/i_product_local_data_source.h"
#include "features/products/presentation/widgets/product_infos_config.h"
#include "features/sync/presentation/screens/network_settings_tab.h"
#include "features/weighing_containers/data/datasources/i_weighing_container_local_data_source.h"
#include "features/weighing_containers/presentation/widgets/weighing_containers_config.h"
#include "support/gui_helpers.h"
#include "support/test_environment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <typeindex>

using namespace tarvola;
using namespace masterdata_testing;

namespace {

// Collects only the visible widgets named fieldRow and sorts them by y, so the list follows the
// screen from top to bottom and not findChildren order. Rows that are hidden, such as those behind
// an error, are left out. It relies on the form being shown and laid out, otherwise the y
// positions mean nothing.
QList<QWidget *> fieldRows(QWidget *form)
{
    QList<QWidget *> rows;
    for (auto *row : form->findChildren<QWidget *>(QStringLiteral("fieldRow"))) {
        if (row->isVisible()) {
            rows << row;
        }
    }
    std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    return rows;
}

// Each visible row's fieldLabel text, top to bottom.
QStringList rowLabels(QWidget *form)
{
    QStringList labels;
    for (auto *row : fieldRows(form)) {
        labels << child<QLabel>(row, "fieldLabel")->text();
    }
    return labels;
}

// Matches on the row's fieldName property, not its label, so the row is still found after its
// label is edited. It returns nullptr when no visible row has that name, which the delete test
// checks with QVERIFY(!rowOf(...)).
QWidget *rowOf(QWidget *form, const QString &fieldName)
{
    for (auto *row : fieldRows(form)) {
        if (row->property("fieldName").toString() == fieldName) {
            return row;
        }
    }
    return nullptr;
}

} // namespace

// Each test runs against a new temporary directory and database, with the service locator rebuilt
// from scratch in init.
class SettingsScreensTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<testing::TestDatabase> m_db;

    // Resetting the locator first discards every earlier registration, so calling this a second
    // time replaces the whole area. Clock and AppDatabase are registered before the five feature
    // initialisers, which then run in a fixed sequence; registrationsFollowTheFixedOrder checks
    // the resulting order type by type.
    void registerArea(const QString &directory)
    {
        sl.reset();
        m_db = std::make_unique<testing::TestDatabase>(directory);
        auto database = m_db->database;
        auto clock = m_db->clock;
        sl.registerLazySingleton<Clock>([clock] { return clock; });
        sl.registerLazySingleton<AppDatabase>([database] { return database; });
        _initParametrages();
        _initProductsFeature();
        _initFarmersFeature();
        _initCompanySettingsFeature();
        _initWeighingContainersFeature();
    }

    // Shown at a fixed size so the visibility checks and row positions reflect a real layout; a
    // new cubit is taken from the locator for each form.
    std::unique_ptr<CompanySettingsForm> companyForm()
    {
        auto form = std::make_unique<CompanySettingsForm>(sl.get<GetCompanySettingsCubit>(),
                                                          sl.get<UpdateCompanySettingsCubit>());
        form->resize(1400, 700);
        form->show();
        return form;
    }

    std::unique_ptr<ConfigPeseeForm> fieldsTab()
    {
        auto form = std::make_unique<ConfigPeseeForm>(sl.get<WeighingFormFieldsCubit>());
        form->resize(900, 700);
        form->show();
        return form;
    }

    // True once the company form's fields are on screen, which happens only after the company read
    // has finished without error.
    static bool showsForm(QWidget *form) { return child<AppTextInput>(form, "nameInput")->isVisible(); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        registerArea(m_dir->path());
    }

    // The locator is reset before the database so nothing registered still refers to it, and the
    // directory is removed last, after the database is gone.
    void cleanup()
    {
        sl.reset();
        m_db.reset();
        m_dir.reset();
    }

    void registrationsFollowTheFixedOrder()
    {
        // Clock and database come first, then each feature's data source, repository, use cases
        // and cubits, one feature after another.
        const std::vector<std::type_index> expected = {
            typeid(Clock), typeid(AppDatabase),
            // parametrages
            typeid(IParametragesLocalDataSource), typeid(IParametragesRepository), typeid(WeighingFormFieldsCubit),
            // products
            typeid(IProductLocalDataSource), typeid(IProductRepository), typeid(GetProductsUseCase),
            typeid(CreateProductUseCase), typeid(UpdateProductUseCase), typeid(DeleteProductUseCase),
            typeid(GetProductsCubit), typeid(CreateProductCubit), typeid(UpdateProductCubit),
            typeid(DeleteProductCubit),
            // farmers
            typeid(IFarmerLocalDataSource), typeid(IFarmerRepository), typeid(GetFarmersUseCase),
            typeid(SearchFarmersUseCase), typeid(CreateFarmerUseCase), typeid(UpdateFarmerUseCase),
            typeid(DeleteFarmerUseCase), typeid(GetFarmersCubit), typeid(CreateFarmerCubit), typeid(UpdateFarmerCubit),
            typeid(DeleteFarmerCubit),
            // company settings
            typeid(ICompanySettingsLocalDataSource), typeid(ICompanySettingsRepository),
            typeid(GetCompanySettingsUseCase), typeid(UpdateCompanySettingsUseCase), typeid(GetCompanySettingsCubit),
            typeid(UpdateCompanySettingsCubit),
            // weighing containers
            typeid(IWeighingContainerLocalDataSource), typeid(IWeighingContainerRepository),
            typeid(GetWeighingContainersUseCase), typeid(CreateWeighingContainerUseCase),
            typeid(UpdateWeighingContainerUseCase), typeid(DeleteWeighingContainerUseCase),
            typeid(GetWeighingContainersCubit), typeid(CreateWeighingContainerCubit),
            typeid(UpdateWeighingContainerCubit), typeid(DeleteWeighingContainerCubit)};
        QVERIFY(sl.registrationOrder() == expected);
        // Shared objects below the state holders; a new state holder each time.
        QCOMPARE(sl.get<IFarmerRepository>(), sl.get<IFarmerRepository>());
        QCOMPARE(sl.get<SearchFarmersUseCase>(), sl.get<SearchFarmersUseCase>());
        // Two get calls give different cubit instances, while repositories and use cases come back
        // as the same pointer.
        QVERIFY(sl.get<GetProductsCubit>() != sl.get<GetProductsCubit>());
        QVERIFY(sl.get<WeighingFormFieldsCubit>() != sl.get<WeighingFormFieldsCubit>());
    }

    // ---- settings screen ------------------------------------------------

    void settingsScreenHostsItsTabsInOrder()
    {
        // These extra registrations are made only in this test, after the fixed order was set, so
        // the order test does not see them.
        _initBackupFeature(); // the "Sauvegardes" tab
        _initSyncFeature();   // the "Réseau" tab, with the session's password store
        sl.registerLazySingleton<PreferencesStore>([] { return std::make_shared<SessionPreferencesStore>(); });
        int serialBuilt = 0;
        // The serial tab builder counts its calls, and the test later checks it ran exactly once
        // while the screen was built.
        std::unique_ptr<ParametragesScreen> screen(createParametragesScreen(
            [&](QWidget *parent) -> QWidget * {
                ++serialBuilt;
                auto *tab = new QLabel(QStringLiteral("port"), parent);
                tab->setObjectName(QStringLiteral("serialTab"));
                return tab;
            },
            nullptr));
        screen->resize(1200, 800);
        screen->show();
        QCOMPARE(child<QLabel>(screen.get(), "screenTitle")->text(), QStringLiteral("Configurations"));
        auto *tabs = screen->tabBar();
        QStringList labels;
        for (int index = 0; index < tabs->count(); ++index) {
            labels << tabs->tabText(index);
        }
        QCOMPARE(labels, (QStringList{"Infos entreprise", "Formulaire", "Produits", "Contenant pesée", "Config com",
                                      "Opérateurs", "Sauvegardes", "Réseau"}));
        // The first tab, the company form, is the one selected when the screen opens.
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(qobject_cast<CompanySettingsForm *>(screen->tabContent(0)));
        QVERIFY(qobject_cast<ConfigPeseeForm *>(screen->tabContent(1)));
        QVERIFY(dynamic_cast<ProductInfosConfig *>(screen->tabContent(2)));
        QVERIFY(dynamic_cast<WeighingContainersConfig *>(screen->tabContent(3)));
        QCOMPARE(screen->tabContent(4)->objectName(), QStringLiteral("serialTab"));
        QCOMPARE(serialBuilt, 1);
        QVERIFY(screen->tabContent(5)->children().isEmpty()); // no operators feature given
        QVERIFY(qobject_cast<BackupSettingsTab *>(screen->tabContent(6)));
        QVERIFY(qobject_cast<sync::NetworkSettingsTab *>(screen->tabContent(7)));

        // A fresh installation shows the five default fields on "Formulaire".
        tabs->setCurrentIndex(1);
        // Switching to the tab loads the fields from the new database; QTRY waits for the five
        // default rows to be laid out.
        QTRY_COMPARE(fieldRows(screen->tabContent(1)).size(), 5);
    }

    void clientsScreenIsBuiltFromTheRegistrations()
    {
        std::unique_ptr<ClientsScreen> screen(createClientsScreen());
        screen->show();
        // A new database has no farmers, so the clients screen settles on its empty message.
        QTRY_COMPARE(child<QLabel>(screen.get(), "emptyLabel")->text(), QStringLiteral("Aucun producteur enregistré"));
        QTRY_VERIFY(child<QLabel>(screen.get(), "emptyLabel")->isVisible());
    }

    // ---- company form ----------------------------------------------------

    void companyFormSavesThenUpdatesTheSameRow()
    {
        // With no stored company row the form starts empty and read-only, showing only the edit
        // button.
        auto form = companyForm();
        QTRY_VERIFY(showsForm(form.get()));
        auto *name = child<AppTextInput>(form.get(), "nameInput");
        QCOMPARE(name->text(), QString());
        QVERIFY(!name->lineEdit()->isEnabled());
        QVERIFY(child<QWidget>(form.get(), "editButton")->isVisible());
        QVERIFY(!child<QWidget>(form.get(), "saveButton")->isVisible());

        click(form.get(), "editButton");
        QVERIFY(form->isEditing());
        QVERIFY(name->lineEdit()->isEnabled());
        QVERIFY(!child<QWidget>(form.get(), "editButton")->isVisible());
        // The leading and trailing spaces are removed when saving (checked on the stored name),
        // while the phone is cut down to its digits as it is typed.
        type(form.get(), "nameInput", QStringLiteral("  Coop Abengourou  "));
        type(form.get(), "phoneInput", QStringLiteral("07 01-02.03 04"));
        QCOMPARE(child<AppTextInput>(form.get(), "phoneInput")->text(), QStringLiteral("0701020304"));
        // A value that does not look like an email is saved as typed; only the phone is checked on
        // save.
        type(form.get(), "emailInput", QStringLiteral("pas un email"));
        click(form.get(), "saveButton");
        // The save is running: Valider is disabled and Annuler does nothing.
        QVERIFY(!child<QWidget>(form.get(), "saveButton")->isEnabled());
        // Cancel is ignored while the save runs, so the form is still in edit mode.
        click(form.get(), "cancelButton");
        QVERIFY(form->isEditing());

        QTRY_COMPARE(noticeText(form.get()), QStringLiteral("Informations sauvegardées"));
        QTRY_VERIFY(!form->isEditing());
        auto repository = sl.get<ICompanySettingsRepository>();
        // The first dereference unwraps the Result and the second the optional row, which exists
        // after the save.
        const auto first = **repository->getCompanySettings();
        QCOMPARE(first.name, QStringLiteral("Coop Abengourou"));
        QCOMPARE(first.email, QStringLiteral("pas un email"));
        QTRY_VERIFY(showsForm(form.get()));
        QTRY_COMPARE(name->text(), QStringLiteral("Coop Abengourou"));

        // Moving the clock forward 30 seconds makes the second save's updatedAt strictly later,
        // and the same id shows the existing row was updated rather than a second row inserted.
        m_db->clock->set(m_db->clock->now().addSecs(30));
        click(form.get(), "editButton");
        type(form.get(), "cityInput", QStringLiteral("Abengourou"));
        click(form.get(), "saveButton");
        QTRY_VERIFY(!form->isEditing());
        QTRY_COMPARE((*repository->getCompanySettings())->city, QStringLiteral("Abengourou"));
        const auto second = **repository->getCompanySettings();
        QCOMPARE(second.id, first.id);
        QVERIFY(*second.updatedAt > *first.updatedAt);
    }

    // Used from the keyboard, the form keeps the focus when its buttons
    // hide or wait (the control before it in the window, here the menu,
    // must never receive it): Space on "Modifier" leads to the first field,
    // Space on "Valider" back to "Modifier", and so does "Annuler".
    void companyFormKeepsTheKeyboardFocus()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *menu = new QPushButton(QStringLiteral("Accueil"), &window);
        layout->addWidget(menu);
        auto *form =
            new CompanySettingsForm(sl.get<GetCompanySettingsCubit>(), sl.get<UpdateCompanySettingsCubit>(), &window);
        layout->addWidget(form);
        window.resize(1400, 700);
        window.show();
        // Keyboard focus moves only inside an active window, so the test waits for activation
        // before setting focus.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(showsForm(form));
        auto *edit = child<QPushButton>(form, "editButton");
        edit->setFocus();

        // Space on Modifier enters edit mode and puts the focus in the name field.
        QTest::keyClick(edit, Qt::Key_Space);
        QVERIFY(child<AppTextInput>(form, "nameInput")->lineEdit()->hasFocus());
        type(form, "nameInput", QStringLiteral("Coop Abengourou"));
        type(form, "phoneInput", QStringLiteral("0701020304"));
        auto *save = child<QPushButton>(form, "saveButton");
        save->setFocus();
        // Once the save finishes, the focus returns to Modifier and not to the menu button placed
        // before the form.
        QTest::keyClick(save, Qt::Key_Space);
        QTRY_VERIFY(!form->isEditing());
        QTRY_VERIFY(edit->hasFocus());
        QVERIFY(!menu->hasFocus());

        QTest::keyClick(edit, Qt::Key_Space);
        auto *cancel = child<QPushButton>(form, "cancelButton");
        cancel->setFocus();
        // Cancel takes effect at once, with no wait: edit mode ends and the focus returns to
        // Modifier.
        QTest::keyClick(cancel, Qt::Key_Space);
        QVERIFY(!form->isEditing());
        QVERIFY(edit->hasFocus());
    }

    void companyTelephoneIsChecked_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("message");
        // Rows cover the required message, a refused 08 prefix, a number one digit short, and an
        // accepted 05 number that gives no error.
        QTest::newRow("empty") << ""
                               << "Le numéro de téléphone est obligatoire";
        QTest::newRow("starts with 08") << "0801020304"
                                        << "Numéro de téléphone invalide";
        QTest::newRow("nine digits") << "070102030"
                                     << "Numéro de téléphone invalide";
        QTest::newRow("accepted 05") << "0501020304"
                                     << "";
    }
    void companyTelephoneIsChecked()
    {
        QFETCH(QString, phone);
        QFETCH(QString, message);
        auto form = companyForm();
        QTRY_VERIFY(showsForm(form.get()));
        click(form.get(), "editButton");
        type(form.get(), "phoneInput", phone);
        click(form.get(), "saveButton");
        QCOMPARE(inputError(form.get(), "phoneInput"), message);
        auto repository = sl.get<ICompanySettingsRepository>();
        // An accepted number is eventually stored. A refused one keeps the form editing, and after
        // a short wait still no company row exists.
        if (message.isEmpty()) {
            QTRY_VERIFY(repository->getCompanySettings()->has_value());
        } else {
            QVERIFY(form->isEditing());
            QTest::qWait(50);
            QVERIFY(!repository->getCompanySettings()->has_value());
        }
    }

    void companyCancelRefillsAndLogoSurvives()
    {
        CompanySettingsEntity stored;
        stored.name = QStringLiteral("Coop A");
        stored.phone = QStringLiteral("0101020304");
        stored.logoPath = QStringLiteral("/srv/logo.png");
        auto repository = sl.get<ICompanySettingsRepository>();
        // The row is written straight through the repository with a logo path, so the form loads
        // from stored data.
        QVERIFY(repository->updateCompanySettings(stored).has_value());

        auto form = companyForm();
        QTRY_COMPARE(child<AppTextInput>(form.get(), "nameInput")->text(), QStringLiteral("Coop A"));
        click(form.get(), "editButton");
        type(form.get(), "nameInput", QStringLiteral("Coop B"));
        // Cancel discards the typed name and refills the field from the stored row.
        click(form.get(), "cancelButton");
        QVERIFY(!form->isEditing());
        QCOMPARE(child<AppTextInput>(form.get(), "nameInput")->text(), QStringLiteral("Coop A"));

        click(form.get(), "editButton");
        type(form.get(), "countryInput", QStringLiteral("Côte d'Ivoire"));
        click(form.get(), "saveButton");
        QTRY_VERIFY(!form->isEditing());
        QTRY_COMPARE((*repository->getCompanySettings())->country, QStringLiteral("Côte d'Ivoire"));
        // The form's save keeps the stored logo path, even though the form never edited it.
        QCOMPARE((*repository->getCompanySettings())->logoPath, stored.logoPath);
    }

    void companyLoadFailureIsShown()
    {
        // A plain file named "blocked" is passed as the database directory, so the database cannot
        // be created under it; registerArea then rebuilds the whole area over that path.
        const QString blocked = m_dir->filePath(QStringLiteral("blocked"));
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        registerArea(blocked);
        auto form = companyForm();
        QTRY_VERIFY(child<QLabel>(form.get(), "errorLabel")->isVisible());
        QVERIFY(child<QLabel>(form.get(), "errorLabel")->text().startsWith(QStringLiteral("Erreur: ")));
        // On a load failure the form shows the error prefixed with "Erreur: " and offers no edit
        // button.
        QVERIFY(!child<QWidget>(form.get(), "editButton")->isVisible());
    }

    // ---- weighing-form fields tab ---------------------------------------

    void freshInstallationShowsTheDefaults()
    {
        auto form = fieldsTab();
        // A new database holds five default fields in this order, each visible and each with a
        // delete button.
        QTRY_COMPARE(rowLabels(form.get()),
                     (QStringList{"Provenance", "Transporteur", "Immatriculation", "Représentant", "Contenant"}));
        for (auto *row : fieldRows(form.get())) {
            QVERIFY(child<QCheckBox>(row, "visibilitySwitch")->isChecked());
            QVERIFY(child<QWidget>(row, "deleteFieldButton"));
        }
        QCOMPARE(child<QLabel>(rowOf(form.get(), "origin"), "fieldDetails")->text(),
                 QStringLiteral("Type : Texte | Code : origin"));
    }

    void switchHidesAndGreysTheField()
    {
        auto form = fieldsTab();
        QTRY_COMPARE(fieldRows(form.get()).size(), 5);
        // The click lands at (5, 5) inside the switch so that it toggles it.
        QTest::mouseClick(child<QCheckBox>(rowOf(form.get(), "transporter"), "visibilitySwitch"), Qt::LeftButton, {},
                          QPoint(5, 5));
        // The rows are rebuilt after the change, so rowOf is called again each time instead of
        // keeping the earlier pointer.
        QTRY_VERIFY(rowOf(form.get(), "transporter") &&
                    !rowOf(form.get(), "transporter")->property("fieldVisible").toBool());
        auto *row = rowOf(form.get(), "transporter");
        QVERIFY(!child<QCheckBox>(row, "visibilitySwitch")->isChecked());
        // Greyed by the theme's rule for hidden fields.
        QVERIFY(child<QLabel>(row, "fieldLabel")->property("hiddenField").toBool());
        // Hiding keeps the field stored at the same position, with isVisible false; the list still
        // has five entries.
        const auto stored = sl.get<IParametragesRepository>()->getWeighingFields();
        QCOMPARE(stored->at(1).fieldName, QStringLiteral("transporter"));
        QVERIFY(!stored->at(1).isVisible);
        QCOMPARE(stored->size(), 5);
    }

    void addFieldTrimsAndLowersTheName()
    {
        auto form = fieldsTab();
        QTRY_COMPARE(fieldRows(form.get()).size(), 5);
        click(form.get(), "newFieldButton");
        auto *dialog = openDialog<AddFieldDialog>(form.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Ajouter un nouveau champ"));
        auto *typeChoice = child<QComboBox>(dialog, "fieldTypeChoice");
        // The type choice starts on Texte and offers two types.
        QCOMPARE(typeChoice->currentText(), QStringLiteral("Texte"));
        QCOMPARE(typeChoice->count(), 2);
        type(dialog, "fieldNameInput", QStringLiteral("  HUMIDITE  "));
        // With the label still empty, only the label shows an error; the name typed with spaces
        // and capitals raises none.
        click(dialog, "addButton"); // label still empty: the dialog says so and stays
        QVERIFY(dialog->isVisible());
        QCOMPARE(inputError(dialog, "labelInput"), QStringLiteral("Le libellé est requis"));
        QCOMPARE(inputError(dialog, "fieldNameInput"), QString());
        type(dialog, "labelInput", QStringLiteral(" Humidite % "));
        // Index 1 is the Nombre type, as the details label checked below confirms.
        typeChoice->setCurrentIndex(1);
        click(dialog, "addButton");
        QTRY_COMPARE(fieldRows(form.get()).size(), 6);
        const auto stored = sl.get<IParametragesRepository>()->getWeighingFields()->last();
        // The stored name is trimmed and lowercased, and the label is trimmed.
        QCOMPARE(stored.fieldName, QStringLiteral("humidite"));
        QCOMPARE(stored.label, QStringLiteral("Humidite %"));
        QCOMPARE(stored.displayOrder, 10);
        QCOMPARE(stored.fieldType, FieldType::number);
        QCOMPARE(child<QLabel>(rowOf(form.get(), "humidite"), "fieldDetails")->text(),
                 QStringLiteral("Type : Nombre | Code : humidite"));
    }

    void labelEditAndDeleteWithConfirmation()
    {
        auto form = fieldsTab();
        QTRY_COMPARE(fieldRows(form.get()).size(), 5);
        click(rowOf(form.get(), "origin"), "editLabelButton");
        auto *dialog = openDialog<EditLabelDialog>(form.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Modifier le libellé"));
        // The dialog opens filled with the current label and puts the focus in it.
        QCOMPARE(inputText(dialog, "labelInput"), QStringLiteral("Provenance"));
        QTRY_VERIFY(child<AppTextInput>(dialog, "labelInput")->lineEdit()->hasFocus());
        type(dialog, "labelInput", QStringLiteral("Zone d'origine "));
        click(dialog, "saveButton");
        // The edited label is stored with its trailing space kept.
        QTRY_COMPARE(rowLabels(form.get()).first(), QStringLiteral("Zone d'origine "));

        // The confirmation is answered in advance, so no dialog waits for input, and the question
        // it was asked is recorded for the check.
        ConfirmationDialog::setNextAnswer(false);
        click(rowOf(form.get(), "container"), "deleteFieldButton");
        QCOMPARE(ConfirmationDialog::lastQuestion(),
                 QStringLiteral("Êtes-vous sûr de vouloir supprimer le champ \"Contenant\" ?"));
        QTest::qWait(50);
        // A refused confirmation leaves all five rows in place after a short wait.
        QCOMPARE(fieldRows(form.get()).size(), 5);
        ConfirmationDialog::setNextAnswer(true);
        click(rowOf(form.get(), "container"), "deleteFieldButton");
        QTRY_COMPARE(fieldRows(form.get()).size(), 4);
        QVERIFY(!rowOf(form.get(), "container"));
    }

    // A label the table would refuse is refused in the dialog, in French,
    // before anything is stored; the list stays as it was.
    void labelOutsideTheTableLimitsIsRefusedInTheDialog_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("message");
        // Rows cover an empty label, a label of spaces only, and 101 characters, one past the
        // limit the message names.
        QTest::newRow("empty") << QString() << "Le libellé est requis";
        QTest::newRow("spaces only") << "   "
                                     << "Le libellé est requis";
        QTest::newRow("101 characters") << QString(101, QLatin1Char('x')) << "100 caractères maximum";
    }

    void labelOutsideTheTableLimitsIsRefusedInTheDialog()
    {
        QFETCH(QString, label);
        QFETCH(QString, message);
        auto form = fieldsTab();
        QTRY_COMPARE(fieldRows(form.get()).size(), 5);
        click(rowOf(form.get(), "origin"), "editLabelButton");
        auto *dialog = openDialog<EditLabelDialog>(form.get());
        QVERIFY(dialog);
        type(dialog, "labelInput", label);
        click(dialog, "saveButton");
        QVERIFY(dialog->isVisible());
        QCOMPARE(inputError(dialog, "labelInput"), message);
        // The wait gives any save time to take effect; the list and the first label are unchanged.
        QTest::qWait(100);
        QCOMPARE(fieldRows(form.get()).size(), 5);
        QCOMPARE(rowLabels(form.get()).first(), QStringLiteral("Provenance"));
        // The dialog stays open after a refused label, so the test closes it itself.
        dialog->reject();
    }

    void exportImportThroughTheFileDialogs()
    {
        auto form = fieldsTab();
        QTRY_COMPARE(fieldRows(form.get()).size(), 5);

        // Cancelled dialog: nothing written, nothing shown.
        FileDialogs::setNextFileName(QString());
        click(form.get(), "exportButton");
        QTest::qWait(50);
        QCOMPARE(fieldRows(form.get()).size(), 5);
        QVERIFY(!child<QLabel>(form.get(), "errorLabel")->isVisible());

        const QString exported = m_dir->filePath(QStringLiteral("config_pesee.json"));
        FileDialogs::setNextFileName(exported);
        click(form.get(), "exportButton");
        // Export runs asynchronously, so QTRY waits both for the file and for content in it.
        QTRY_VERIFY(QFile::exists(exported));
        QTRY_VERIFY(QFile(exported).size() > 0);

        // The file brings a built-in field back: it has no delete action.
        QFile file(exported);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray content = file.readAll();
        file.close();
        // The replacement matches the exported origin entry byte for byte, so it depends on the
        // export writing compact JSON with its keys in this order. The entry becomes a field named
        // lot with type standard.
        content.replace("\"fieldName\":\"origin\",\"label\":\"Provenance\",\"isVisible\":true,\"isRequired\":false,"
                        "\"fieldType\":\"text\"",
                        "\"fieldName\":\"lot\",\"label\":\"Lot\",\"isVisible\":true,\"isRequired\":false,"
                        "\"fieldType\":\"standard\"");
        const QString edited = m_dir->filePath(QStringLiteral("edited.json"));
        QFile out(edited);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
        out.close();
        FileDialogs::setNextFileName(edited);
        click(form.get(), "importButton");
        // The file's five entries are added to the five already stored, giving ten rows.
        QTRY_COMPARE(fieldRows(form.get()).size(), 10);
        QVERIFY(rowOf(form.get(), "lot"));
        QVERIFY(!child<QWidget>(rowOf(form.get(), "lot"), "deleteFieldButton"));

        // Not an array: the list gives way to the import error.
        const QString wrong = m_dir->filePath(QStringLiteral("wrong.json"));
        QFile wrongFile(wrong);
        QVERIFY(wrongFile.open(QIODevice::WriteOnly));
        // A JSON object instead of an array makes the import fail.
        wrongFile.write("{\"fieldName\":\"a\"}");
        wrongFile.close();
        FileDialogs::setNextFileName(wrong);
        click(form.get(), "importButton");
        QTRY_VERIFY(child<QLabel>(form.get(), "errorLabel")->isVisible());
        QVERIFY(child<QLabel>(form.get(), "errorLabel")
                    ->text()
                    .startsWith(QStringLiteral("Erreur: Erreur d'importation: ")));
        // On the import error the rows give way to the error label, and the stored list keeps its
        // ten fields.
        QVERIFY(fieldRows(form.get()).isEmpty());
        QCOMPARE(sl.get<IParametragesRepository>()->getWeighingFields()->size(), 10);
    }
};

QTEST_MAIN(SettingsScreensTest)
#include "tst_settings_screens.moc"
