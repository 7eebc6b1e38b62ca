// The farmers, products and containers screens driven offscreen over a real
// database file: list, create, edit, delete, their notices and failures.
#include "core/utils/weighable_range.h"
#include "features/clients/presentation/screens/clients_screen.h"
#include "features/farmers/data/datasources/farmer_local_data_source.h"
#include "features/farmers/data/repositories/farmer_repository.h"
#include "features/farmers/presentation/screens/farmers_list.h"
#include "features/farmers/presentation/widgets/farmer_form_dialog.h"
#include "features/products/data/datasources/product_local_data_source.h"
#include "features/products/data/repositories/product_repository.h"
#include "features/products/presentation/widgets/product_form_dialog.h"
#include "features/products/presentation/widgets/product_infos_config.h"
#include "features/weighing_containers/data/datasources/weighing_container_local_data_source.h"
#include "features/weighing_containers/data/repositories/weighing_container_repository.h"
#include "features/weighing_containers/presentation/widgets/weighing_container_form_dialog.h"
#include "features/weighing_containers/presentation/widgets/weighing_containers_config.h"
#include "support/gui_helpers.h"
#include "support/seed_weighings.h"
#include "support/test_environment.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

using namespace tarvola;
using namespace masterdata_testing;

// Each private slot is one test: QtTest runs init before it and cleanup after, so every test gets
// its own empty database in a fresh temporary directory. The test then drives a real screen
// through its widgets and checks the result both on screen and through the repositories.
class CatalogueScreensTest : public QObject {
    Q_OBJECT

private:
    // Owns the directory that holds the database file; cleanup releases it last, after everything
    // that uses the database inside it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Holds the database and the test clock that all three local data sources share; tests also
    // use it to insert raw rows, to seed weighings and to move time forward.
    std::unique_ptr<testing::TestDatabase> m_db;
    // The farmer repository is used both to build the screens and to seed or check rows directly,
    // bypassing the UI.
    std::shared_ptr<IFarmerRepository> m_farmers;
    std::shared_ptr<IProductRepository> m_products;
    std::shared_ptr<IWeighingContainerRepository> m_containers;

    // Builds a new database over the given directory and rebuilds all three repositories on it,
    // replacing the previous ones. Screens created afterwards use the new repositories; screens
    // created before keep the repositories they were given.
    void openDatabase(const QString &directory)
    {
        m_db = std::make_unique<testing::TestDatabase>(directory);
        m_farmers =
            std::make_shared<FarmerRepository>(std::make_shared<FarmerLocalDataSource>(m_db->database, m_db->clock));
        m_products =
            std::make_shared<ProductRepository>(std::make_shared<ProductLocalDataSource>(m_db->database, m_db->clock));
        m_containers = std::make_shared<WeighingContainerRepository>(
            std::make_shared<WeighingContainerLocalDataSource>(m_db->database, m_db->clock));
    }

    // Each call wires new list, create, update and delete cubits, each over its own use case on
    // m_farmers, so two screens never share cubit state.
    std::unique_ptr<ClientsScreen> clientsScreen()
    {
        auto screen = std::make_unique<ClientsScreen>(
            std::make_shared<GetFarmersCubit>(std::make_shared<GetFarmersUseCase>(m_farmers)),
            std::make_shared<CreateFarmerCubit>(std::make_shared<CreateFarmerUseCase>(m_farmers)),
            std::make_shared<UpdateFarmerCubit>(std::make_shared<UpdateFarmerUseCase>(m_farmers)),
            std::make_shared<DeleteFarmerCubit>(std::make_shared<DeleteFarmerUseCase>(m_farmers)));
        // A fixed size gives the table a known viewport, and that viewport height sets how many
        // rows are on view at once.
        screen->resize(900, 600);
        // The screen must be shown because isVisible is false for every child of a hidden widget,
        // and the helpers below rely on isVisible.
        screen->show();
        return screen;
    }

    // Builds the products tab with the same list, create, update and delete cubit wiring as the
    // clients screen, here over m_products.
    std::unique_ptr<ProductInfosConfig> productsTab()
    {
        auto screen = std::make_unique<ProductInfosConfig>(
            std::make_shared<GetProductsCubit>(std::make_shared<GetProductsUseCase>(m_products)),
            std::make_shared<CreateProductCubit>(std::make_shared<CreateProductUseCase>(m_products)),
            std::make_shared<UpdateProductCubit>(std::make_shared<UpdateProductUseCase>(m_products)),
            std::make_shared<DeleteProductCubit>(std::make_shared<DeleteProductUseCase>(m_products)));
        screen->resize(900, 600);
        screen->show();
        return screen;
    }

    // Builds the containers tab the same way, over m_containers.
    std::unique_ptr<WeighingContainersConfig> containersTab()
    {
        auto screen = std::make_unique<WeighingContainersConfig>(
            std::make_shared<GetWeighingContainersCubit>(std::make_shared<GetWeighingContainersUseCase>(m_containers)),
            std::make_shared<CreateWeighingContainerCubit>(
                std::make_shared<CreateWeighingContainerUseCase>(m_containers)),
            std::make_shared<UpdateWeighingContainerCubit>(
                std::make_shared<UpdateWeighingContainerUseCase>(m_containers)),
            std::make_shared<DeleteWeighingContainerCubit>(
                std::make_shared<DeleteWeighingContainerUseCase>(m_containers)));
        screen->resize(900, 600);
        screen->show();
        return screen;
    }

    // All three screens name their table "catalogueTable" and their empty label "emptyLabel", so
    // these helpers work on any of them.
    static QTableView *table(QWidget *screen) { return child<QTableView>(screen, "catalogueTable"); }

    // The tests wait on this as the sign that a list with rows has loaded and the table has
    // replaced the empty or error state.
    static bool showsTable(QWidget *screen) { return table(screen)->isVisible(); }

    // Returns the label's text only while the label is visible, otherwise an empty string. A QTRY
    // on the exact text therefore waits for the empty state, and a QTRY on !isEmpty() waits until
    // loading has finished with no rows.
    static QString emptyText(QWidget *screen)
    {
        auto *label = child<QLabel>(screen, "emptyLabel");
        return label->isVisible() ? label->text() : QString();
    }

private slots:
    // Runs before every test slot, and before each data row of a data-driven slot.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        openDatabase(m_dir->path());
    }

    // Releases the repositories, then the database, then the directory, so the database is let go
    // before its directory is deleted.
    void cleanup()
    {
        m_farmers.reset();
        m_products.reset();
        m_containers.reset();
        m_db.reset();
        m_dir.reset();
    }

    // ---- farmers -------------------------------------------------------

    void farmerIsCreatedTrimmedAndListed()
    {
        // The screen loads asynchronously, so the QTRY polls until the empty state appears.
        auto screen = clientsScreen();
        QTRY_COMPARE(emptyText(screen.get()), QStringLiteral("Aucun producteur enregistré"));
        // Reads the header of every column in order, including the actions column.
        QStringList headers;
        for (int column = 0; column < table(screen.get())->model()->columnCount(); ++column) {
            headers << table(screen.get())->model()->headerData(column, Qt::Horizontal).toString();
        }
        QCOMPARE(headers, (QStringList{"Nom", "Téléphone", "Adresse", "Actions"}));

        // click and openDialog come from the GUI helpers; openDialog yields the screen's open form
        // dialog or null, which the QVERIFY after it checks.
        click(screen.get(), "newButton");
        auto *dialog = openDialog<FarmerFormDialog>(screen.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Nouveau producteur"));
        QCOMPARE(child<QAbstractButton>(dialog, "saveButton")->text(), QStringLiteral("Créer"));
        // The padding is there to check trimming: the name is stored as "Awa Kone", the phone of
        // spaces only becomes no phone and shows as "-", and " Daloa " becomes "Daloa".
        type(dialog, "nameInput", QStringLiteral("  Awa Kone  "));
        type(dialog, "phoneInput", QStringLiteral("   "));
        type(dialog, "addressInput", QStringLiteral(" Daloa "));
        click(dialog, "saveButton");

        QTRY_COMPARE(noticeText(screen.get()), QStringLiteral("Producteur créé avec succès"));
        QTRY_VERIFY(showsTable(screen.get()));
        // mid(0, 3) skips the actions column, which holds buttons rather than text.
        QCOMPARE(rowTexts(table(screen.get()), 0).mid(0, 3), (QStringList{"Awa Kone", "-", "Daloa"}));
        const auto stored = m_farmers->getFarmers()->first();
        // The phone must be an empty optional, not an empty string.
        QCOMPARE(stored.phone, std::optional<QString>());
        QCOMPARE(stored.address, std::optional<QString>(QStringLiteral("Daloa")));
    }

    void farmerNameOfSpacesIsRefused()
    {
        auto screen = clientsScreen();
        // Waits for the load to finish so the click below lands on a ready screen.
        QTRY_VERIFY(!emptyText(screen.get()).isEmpty());
        click(screen.get(), "newButton");
        auto *dialog = openDialog<FarmerFormDialog>(screen.get());
        QVERIFY(dialog);
        type(dialog, "nameInput", QStringLiteral("    "));
        click(dialog, "saveButton");
        // The refusal shows as a notice on the dialog itself, and the dialog stays open.
        QCOMPARE(noticeText(dialog), QStringLiteral("Le nom est requis"));
        QVERIFY(dialog->isVisible());
        // The pause gives any asynchronous save time to land, so the empty check below would catch
        // a write that slipped past validation.
        QTest::qWait(50);
        QVERIFY(m_farmers->getFarmers()->isEmpty());
        click(dialog, "cancelButton");
        // After cancel, waits until the screen has no form dialog child left.
        QTRY_VERIFY(!screen->findChild<FarmerFormDialog *>());
    }

    void farmerEditKeepsIdAndExoticNamesShowExactly()
    {
        // The farmer is seeded through the repository, not the UI.
        FarmerEntity farmer;
        farmer.name = QStringLiteral("Yao");
        QVERIFY(m_farmers->createFarmer(farmer).has_value());
        // The row is captured before the edit so its id and syncStatus can be compared afterwards.
        const auto before = m_farmers->getFarmers()->first();
        auto screen = clientsScreen();
        QTRY_VERIFY(showsTable(screen.get()));

        clickRowAction(table(screen.get()), 0, "editButton");
        auto *dialog = openDialog<FarmerFormDialog>(screen.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Modifier le producteur"));
        QCOMPARE(inputText(dialog, "nameInput"), QStringLiteral("Yao"));
        // The name mixes an apostrophe, double quotes, and % and _ (the wildcards of SQL LIKE)
        // with 100 accented letters; it must be stored and shown exactly as typed.
        const QString exotic = QStringLiteral("N'Guessan \"Kouamé\" 50% _") + QString(100, QChar(u'é'));
        child<AppTextInput>(dialog, "nameInput")->lineEdit()->setText(exotic);
        click(dialog, "saveButton");

        QTRY_COMPARE(noticeText(screen.get()), QStringLiteral("Producteur modifié avec succès"));
        QTRY_COMPARE(rowTexts(table(screen.get()), 0).first(), exotic);
        const auto after = m_farmers->getFarmers()->first();
        QCOMPARE(after.id, before.id);
        QCOMPARE(after.name, exotic);
        // Editing the name leaves the id and syncStatus as they were.
        QCOMPARE(after.syncStatus, before.syncStatus);
    }

    // The search box keeps the farmers whose name (whatever the case and
    // the accents) or phone (whatever the spaces) holds what is typed; the
    // actions of a row found act on that farmer.
    void farmerSearchFindsByNameOrPhone_data()
    {
        // typed is the search text; found lists the names expected, in table order, and an empty
        // list means the no-match label is expected.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        // Worked case: "kouame" matches "Kouamé Yao" and "Aya Kouamé" but not "Awa Koné". "05 44"
        // read without spaces is "0544", which only the phone "0544556677" contains.
        QTest::newRow("name, accents aside") << "kouame" << QStringList{"Kouamé Yao", "Aya Kouamé"};
        QTest::newRow("name, capitals") << "AYA" << QStringList{"Aya Kouamé"};
        QTest::newRow("phone with spaces") << "05 44" << QStringList{"Awa Koné"};
        QTest::newRow("nothing") << "Traoré" << QStringList{};
        QTest::newRow("empty: everyone") << "" << QStringList{"Kouamé Yao", "Awa Koné", "Aya Kouamé"};
    }

    void farmerSearchFindsByNameOrPhone()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        // The three farmers are seeded in this order, and every expected list follows the same
        // order.
        for (const auto &[name, phone] : {std::pair{"Kouamé Yao", "0701020304"}, std::pair{"Awa Koné", "0544556677"},
                                          std::pair{"Aya Kouamé", "0102030405"}}) {
            FarmerEntity farmer;
            farmer.name = QString::fromUtf8(name);
            farmer.phone = QString::fromUtf8(phone);
            QVERIFY(m_farmers->createFarmer(farmer).has_value());
        }
        auto screen = clientsScreen();
        QTRY_VERIFY(showsTable(screen.get()));
        auto *search = child<QLineEdit>(screen.get(), "catalogueSearchEdit");
        // The search box's accessible name is checked as its visible hint.
        QCOMPARE(search->accessibleName(), QStringLiteral("Rechercher un producteur (nom ou téléphone)..."));
        // The rows are read right after this, without waiting, so the filter is expected to apply
        // at once.
        search->setText(typed);
        QStringList shown;
        for (int row = 0; row < table(screen.get())->model()->rowCount(); ++row) {
            shown << cellData(table(screen.get()), row, 0).toString();
        }
        // With no match, the no-match label shows rather than the empty label, since the catalogue
        // itself still has rows.
        if (found.isEmpty()) {
            QVERIFY(child<QLabel>(screen.get(), "noMatchLabel")->isVisible());
            return;
        }
        QCOMPARE(shown, found);
        // Edit the last one found: the dialog opens on that farmer.
        clickRowAction(table(screen.get()), int(found.size()) - 1, "editButton");
        auto *dialog = openDialog<FarmerFormDialog>(screen.get());
        QVERIFY(dialog);
        QCOMPARE(inputText(dialog, "nameInput"), found.last());
        // Closes the dialog without saving.
        dialog->reject();
    }

    // Thousands of farmers: only the rows on view carry buttons.
    void aLongCatalogueGivesButtonsToTheRowsOnViewOnly()
    {
        // Inserts the rows with raw SQL on the database thread, bypassing the repository; a single
        // transaction commits all 5000 inserts at once.
        m_db->database->runInDatabaseThread([](SQLite::Database &raw) {
            SQLite::Transaction transaction(raw);
            SQLite::Statement insert(raw, "INSERT INTO farmers (name, phone) VALUES (?, ?)");
            for (int i = 0; i < 5000; ++i) {
                insert.bind(1, "Producteur " + std::to_string(i));
                // Phones run from "0710000000" for i = 0 to "0710004999" for i = 4999.
                insert.bind(2, "07" + std::to_string(10000000 + i));
                insert.exec();
                // reset lets the same prepared statement run again with the next bindings.
                insert.reset();
            }
            transaction.commit();
        });
        auto screen = clientsScreen();
        // Loading 5000 rows gets a ten-second timeout instead of the default.
        QTRY_VERIFY_WITH_TIMEOUT(showsTable(screen.get()), 10000);
        QCOMPARE(table(screen.get())->model()->rowCount(), 5000);
        // First waits until some row carries its buttons, then requires fewer than 40 edit buttons
        // for 5000 rows.
        QTRY_VERIFY(!screen->findChildren<QWidget *>(QStringLiteral("editButton")).isEmpty());
        QVERIFY(screen->findChildren<QWidget *>(QStringLiteral("editButton")).size() < 40);
        // The last row, scrolled to, has its own.
        clickRowAction(table(screen.get()), 4999, "editButton");
        auto *dialog = openDialog<FarmerFormDialog>(screen.get());
        QVERIFY(dialog);
        QCOMPARE(inputText(dialog, "nameInput"), QStringLiteral("Producteur 4999"));
        dialog->reject();
        // After scrolling, the count is still under 40, so buttons of rows that left the view are
        // not kept.
        QVERIFY(screen->findChildren<QWidget *>(QStringLiteral("editButton")).size() < 40);
    }

    void farmerDeleteAsksThenDeletesOrReportsMissingRow()
    {
        FarmerEntity farmer;
        farmer.name = QStringLiteral("Awa");
        QVERIFY(m_farmers->createFarmer(farmer).has_value());
        auto screen = clientsScreen();
        QTRY_VERIFY(showsTable(screen.get()));

        // ConfirmationDialog returns the preset answer instead of waiting for a user, and records
        // the question it was asked in lastQuestion.
        ConfirmationDialog::setNextAnswer(false);
        clickRowAction(table(screen.get()), 0, "deleteButton");
        QCOMPARE(ConfirmationDialog::lastQuestion(), QStringLiteral("Voulez-vous vraiment supprimer \"Awa\" ?"));
        // The pause lets any wrongly started delete land before the count is checked.
        QTest::qWait(50);
        QCOMPARE(m_farmers->getFarmers()->size(), 1);

        // The row disappears behind the screen's back: the delete reports it.
        QVERIFY(m_farmers->deleteFarmer(*m_farmers->getFarmers()->first().id).has_value());
        ConfirmationDialog::setNextAnswer(true);
        clickRowAction(table(screen.get()), 0, "deleteButton");
        // The repository's error message reaches the screen behind the "Erreur: " prefix.
        QTRY_COMPARE(noticeText(screen.get()), QStringLiteral("Erreur: Farmer not found"));

        // The farmer is recreated in the database, but the screen does not know yet; saving "Bema"
        // from the dialog reloads the list, which then holds both rows.
        QVERIFY(m_farmers->createFarmer(farmer).has_value());
        // A farmer added from the dialog reloads the list, which then holds both.
        click(screen.get(), "newButton");
        auto *dialog = openDialog<FarmerFormDialog>(screen.get());
        QVERIFY(dialog);
        type(dialog, "nameInput", QStringLiteral("Bema"));
        click(dialog, "saveButton");
        QTRY_COMPARE(table(screen.get())->model()->rowCount(), 2);
        ConfirmationDialog::setNextAnswer(true);
        // The first delete leaves one row; the second, below, leaves the empty state.
        clickRowAction(table(screen.get()), 0, "deleteButton");
        QTRY_COMPARE(noticeText(screen.get()), QStringLiteral("Producteur supprimé avec succès"));
        QTRY_COMPARE(table(screen.get())->model()->rowCount(), 1);
        ConfirmationDialog::setNextAnswer(true);
        clickRowAction(table(screen.get()), 0, "deleteButton");
        QTRY_COMPARE(emptyText(screen.get()), QStringLiteral("Aucun producteur enregistré"));
    }

    // A farmer or product that weighings name is not deleted (their history
    // would lose its names): the refusal gives the count and offers to
    // archive it, which hides it from new weighings; deleting an archived
    // one offers to bring it back.
    void usedRowsAreArchivedInsteadOfDeleted_data()
    {
        // farmers chooses the clients screen when true and the products tab when false; weighings
        // is how many seeded weighings name the row.
        QTest::addColumn<bool>("farmers");
        QTest::addColumn<int>("weighings");
        // refusal is the expected question; the count changes the verb, "1 pesée l'utilise" versus
        // "3 pesées l'utilisent", and only the farmer text mentions searches.
        QTest::addColumn<QString>("refusal");
        QTest::newRow("farmer of three weighings")
            << true << 3
            << QStringLiteral("Impossible de supprimer ce producteur : 3 pesées l'utilisent. Archivez-le pour le "
                              "retirer des nouvelles pesées et des recherches ; il restera dans l'historique, les "
                              "rapports et les exports.");
        QTest::newRow("product of one weighing")
            << false << 1
            << QStringLiteral("Impossible de supprimer ce produit : 1 pesée l'utilise. Archivez-le pour le retirer "
                              "des nouvelles pesées ; il restera dans l'historique, les rapports et les exports.");
    }
    void usedRowsAreArchivedInsteadOfDeleted()
    {
        QFETCH(bool, farmers);
        QFETCH(int, weighings);
        QFETCH(QString, refusal);
        // Holds the id of the single row created below.
        qint64 id = 0;
        if (farmers) {
            FarmerEntity farmer;
            farmer.name = QStringLiteral("Awa");
            QVERIFY(m_farmers->createFarmer(farmer).has_value());
            id = *m_farmers->getFarmers()->first().id;
        } else {
            ProductEntity product;
            product.name = QStringLiteral("Awa");
            QVERIFY(m_products->createProduct(product).has_value());
            id = *m_products->getProducts()->first().id;
        }
        for (int index = 0; index < weighings; ++index) {
            // Each seed gets its own key; arg pads index + 1 to four decimal digits with zeros, so
            // index 0 gives the suffix 0001.
            testing::SeedWeighing seed{QStringLiteral("20240315-%1").arg(index + 1, 4, 10, QLatin1Char('0'))};
            (farmers ? seed.farmerId : seed.productId) = id;
            testing::seedWeighing(*m_db->database, seed);
        }
        // The lambdas read the repository again on each call, so every check sees the current
        // state.
        const auto archived = [&] {
            return farmers ? m_farmers->getFarmers()->first().isArchived
                           : m_products->getProducts()->first().isArchived;
        };
        const auto rowCount = [&] {
            return farmers ? m_farmers->getFarmers()->size() : m_products->getProducts()->size();
        };
        // A QWidget pointer holds either screen, so the steps below run the same way for both.
        std::unique_ptr<QWidget> screen;
        if (farmers) {
            screen = clientsScreen();
        } else {
            screen = productsTab();
        }
        QTRY_VERIFY(showsTable(screen.get()));
        const QString what = farmers ? QStringLiteral("Producteur") : QStringLiteral("Produit");

        // Refused, and the offer declined: nothing changes.
        ConfirmationDialog::setNextAnswer(true);
        clickRowAction(table(screen.get()), 0, "deleteButton");
        ConfirmationDialog::setNextAnswer(false);
        QTRY_COMPARE(ConfirmationDialog::lastQuestion(), refusal);
        // The pause leaves time for any archive to happen before the checks below.
        QTest::qWait(50);
        QCOMPARE(rowCount(), 1);
        QVERIFY(!archived());

        // Refused, and archived instead.
        ConfirmationDialog::setNextAnswer(true);
        clickRowAction(table(screen.get()), 0, "deleteButton");
        ConfirmationDialog::setNextAnswer(true);
        QTRY_COMPARE(noticeText(screen.get()), what + QStringLiteral(" archivé avec succès"));
        QVERIFY(archived());
        QCOMPARE(rowCount(), 1);
        // The archived row stays listed, with " (archivé)" added to its name.
        QTRY_COMPARE(cellData(table(screen.get()), 0, 0).toString(), QStringLiteral("Awa (archivé)"));
        if (farmers) {
            // The archived farmer no longer turns up in a name search.
            QCOMPARE(m_farmers->searchFarmersByName(QStringLiteral("Awa"))->size(), 0);
        }
        // The weighings keep their names.
        const auto stored = m_db->database->getWeighingWithNamesById(1);
        QCOMPARE(farmers ? stored->farmerName : stored->productName, std::optional<QString>(QStringLiteral("Awa")));

        // Deleting the archived row offers to bring it back.
        ConfirmationDialog::setNextAnswer(true);
        clickRowAction(table(screen.get()), 0, "deleteButton");
        ConfirmationDialog::setNextAnswer(true);
        QTRY_COMPARE(noticeText(screen.get()), what + QStringLiteral(" réactivé avec succès"));
        // Only the end of the question is fixed by this check.
        QVERIFY(ConfirmationDialog::lastQuestion().endsWith(
            QStringLiteral("Il est déjà archivé. Le réactiver pour les nouvelles pesées ?")));
        QVERIFY(!archived());
        QTRY_COMPARE(cellData(table(screen.get()), 0, 0).toString(), QStringLiteral("Awa"));
    }

    // ---- products ------------------------------------------------------

    void productPriceIsRead_data()
    {
        // shown is the price column's text; "-" means no price was stored.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("decimal comma") << "12,50"
                                       << "12.50";
        QTest::newRow("decimal point") << "12.5"
                                       << "12.50";
        QTest::newRow("spaces around") << " 7 "
                                       << "7.00";
        QTest::newRow("zero") << "0"
                              << "0.00";
        // "-0" is read as zero and accepted, while "-0,01" in the next test is refused as
        // negative, so the sign check is made on the value.
        QTest::newRow("negative zero") << "-0"
                                       << "0.00";
        QTest::newRow("empty") << ""
                               << "-";
    }
    void productPriceIsRead()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        auto screen = productsTab();
        QTRY_COMPARE(emptyText(screen.get()), QStringLiteral("Aucun produit enregistré"));
        click(screen.get(), "newButton");
        auto *dialog = openDialog<ProductFormDialog>(screen.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Nouveau produit"));
        // The dialog opens at a fixed width of 500.
        QCOMPARE(dialog->width(), 500);
        // The unit is prefilled with "kg"; the test then clears it, and the row still shows "kg".
        QCOMPARE(inputText(dialog, "unitInput"), QStringLiteral("kg"));
        QVERIFY(child<QCheckBox>(dialog, "activeCheckBox")->isChecked());
        type(dialog, "nameInput", QStringLiteral(" Cacao "));
        type(dialog, "unitPriceInput", typed);
        type(dialog, "unitInput", QString());
        click(dialog, "saveButton");

        QTRY_COMPARE(noticeText(screen.get()), QStringLiteral("Produit créé avec succès"));
        QTRY_VERIFY(showsTable(screen.get()));
        // The columns are name, code, price and unit; with no code typed, the code column shows
        // "-".
        QCOMPARE(rowTexts(table(screen.get()), 0).mid(0, 4), (QStringList{"Cacao", "-", shown, "kg"}));
        // Column 4 carries the active flag under Qt::UserRole, and a new product is active by
        // default.
        QCOMPARE(cellData(table(screen.get()), 0, 4, Qt::UserRole).toBool(), true);
    }

    void productPriceThatIsNotANumberIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // Values that cannot be read as numbers and negative values get two different messages.
        const QString notANumber = QStringLiteral("Veuillez entrer un nombre valide");
        const QString negative = QStringLiteral("Veuillez entrer un nombre positif");
        QTest::newRow("words") << "douze" << notANumber;
        // Only a plain decimal with one separator is read: mixed separators, an exponent and a
        // grouping space are all refused.
        QTest::newRow("two separators") << "12,5.0" << notANumber;
        QTest::newRow("exponent") << "1e3" << notANumber;
        QTest::newRow("grouping") << "1 000" << notANumber;
        QTest::newRow("negative") << "-50.00" << negative;
        QTest::newRow("slightly negative") << "-0,01" << negative;
    }
    void productPriceThatIsNotANumberIsRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        auto screen = productsTab();
        QTRY_VERIFY(!emptyText(screen.get()).isEmpty());
        click(screen.get(), "newButton");
        auto *dialog = openDialog<ProductFormDialog>(screen.get());
        QVERIFY(dialog);
        type(dialog, "nameInput", QStringLiteral("Cacao"));
        type(dialog, "unitPriceInput", typed);
        click(dialog, "saveButton");
        // The refusal shows as an inline error under the price input, not as a notice.
        QCOMPARE(inputError(dialog, "unitPriceInput"), message);
        QVERIFY(dialog->isVisible());
        QTest::qWait(50);
        QVERIFY(m_products->getProducts()->isEmpty());
    }

    void productNameOfSpacesIsRefused()
    {
        auto screen = productsTab();
        QTRY_VERIFY(!emptyText(screen.get()).isEmpty());
        click(screen.get(), "newButton");
        auto *dialog = openDialog<ProductFormDialog>(screen.get());
        QVERIFY(dialog);
        type(dialog, "nameInput", QStringLiteral("   "));
        click(dialog, "saveButton");
        // This product-name refusal shows as a notice on the dialog, not under the input.
        QCOMPARE(noticeText(dialog), QStringLiteral("Le nom du produit est requis"));
        QVERIFY(dialog->isVisible());
    }

    void productEditKeepsIdentityAndInactiveStaysListed()
    {
        ProductEntity product;
        product.name = QStringLiteral("Café");
        product.code = QStringLiteral("CF");
        product.unitPrice = 12.0;
        QVERIFY(m_products->createProduct(product).has_value());
        const auto before = m_products->getProducts()->first();
        // The clock moves a day forward, so updatedAt differs from createdAt and the final check
        // shows the update takes its time from the clock.
        m_db->clock->set(m_db->clock->now().addDays(1));
        auto screen = productsTab();
        QTRY_VERIFY(showsTable(screen.get()));

        clickRowAction(table(screen.get()), 0, "editButton");
        auto *dialog = openDialog<ProductFormDialog>(screen.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Modifier le produit"));
        QCOMPARE(child<QAbstractButton>(dialog, "saveButton")->text(), QStringLiteral("Modifier"));
        // The form shows the stored price with one decimal, while the table shows two.
        QCOMPARE(inputText(dialog, "unitPriceInput"), QStringLiteral("12.0"));
        QCOMPARE(inputText(dialog, "codeInput"), QStringLiteral("CF"));
        type(dialog, "unitInput", QStringLiteral("  tonne "));
        // The click lands near the left edge, on the check indicator, so it toggles the box the
        // way a user's click would.
        QTest::mouseClick(child<QCheckBox>(dialog, "activeCheckBox"), Qt::LeftButton, {},
                          QPoint(4, child<QCheckBox>(dialog, "activeCheckBox")->height() / 2));
        click(dialog, "saveButton");

        QTRY_COMPARE(noticeText(screen.get()), QStringLiteral("Produit modifié avec succès"));
        // The unit "  tonne " is stored trimmed.
        QTRY_COMPARE(rowTexts(table(screen.get()), 0).at(3), QStringLiteral("tonne"));
        QCOMPARE(cellData(table(screen.get()), 0, 4, Qt::UserRole).toBool(), false);
        const auto after = m_products->getProducts()->first();
        QCOMPARE(after.id, before.id);
        // The edit leaves createdAt as it was.
        QCOMPARE(after.createdAt, before.createdAt);
        QCOMPARE(after.updatedAt, std::optional<QDateTime>(m_db->clock->now()));
        QCOMPARE(after.isActive, false);
    }

    void productDeleteConfirmsAndReportsMissingRow()
    {
        ProductEntity product;
        product.name = QStringLiteral("Cacao");
        QVERIFY(m_products->createProduct(product).has_value());
        auto screen = productsTab();
        QTRY_VERIFY(showsTable(screen.get()));

        // The row is deleted behind the screen's back before the delete button is used.
        QVERIFY(m_products->deleteProduct(*m_products->getProducts()->first().id).has_value());
        ConfirmationDialog::setNextAnswer(true);
        clickRowAction(table(screen.get()), 0, "deleteButton");
        QCOMPARE(ConfirmationDialog::lastQuestion(),
                 QStringLiteral("Voulez-vous vraiment supprimer le produit \"Cacao\" ?"));
        QTRY_COMPARE(noticeText(screen.get()), QStringLiteral("Erreur: Product not found"));

        // The product is recreated in the database; adding "Manioc" through the dialog reloads the
        // list, which then holds both rows.
        QVERIFY(m_products->createProduct(product).has_value());
        click(screen.get(), "newButton");
        auto *dialog = openDialog<ProductFormDialog>(screen.get());
        QVERIFY(dialog);
        type(dialog, "nameInput", QStringLiteral("Manioc"));
        click(dialog, "saveButton");
        QTRY_COMPARE(table(screen.get())->model()->rowCount(), 2);
        // Row 0 is deleted twice; after the first delete the table must drop to one row, and after
        // the last the empty state follows.
        for (int remaining = 2; remaining > 0; --remaining) {
            ConfirmationDialog::setNextAnswer(true);
            clickRowAction(table(screen.get()), 0, "deleteButton");
            QTRY_COMPARE(noticeText(screen.get()), QStringLiteral("Produit supprimé avec succès"));
            if (remaining > 1) {
                QTRY_COMPARE(table(screen.get())->model()->rowCount(), remaining - 1);
            }
        }
        QTRY_COMPARE(emptyText(screen.get()), QStringLiteral("Aucun produit enregistré"));
    }

    void failedLoadShowsTheErrorAndRetries()
    {
        // The database directory is blocked by a file: opening fails until
        // the file goes away, then the retry button loads the list.
        const QString blocked = m_dir->filePath(QStringLiteral("blocked"));
        {
            // An empty file takes the database directory's path; the inner scope closes the file
            // before the database tries to open there.
            QFile file(blocked);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Only the repositories created here are given to the screens below; the path is a file,
        // so their loads fail.
        openDatabase(blocked);
        auto products = productsTab();
        QTRY_VERIFY(child<QLabel>(products.get(), "errorLabel")->isVisible());
        // The products tab shows an error message behind the "Erreur: " prefix.
        QVERIFY(child<QLabel>(products.get(), "errorLabel")->text().startsWith(QStringLiteral("Erreur: ")));
        QCOMPARE(child<QAbstractButton>(products.get(), "retryButton")->text(), QStringLiteral("Réessayer"));

        auto containers = containersTab();
        // The containers tab shows the fixed message "Problème interne" for the same failure.
        QTRY_COMPARE(child<QLabel>(containers.get(), "errorLabel")->text(), QStringLiteral("Erreur: Problème interne"));
        QCOMPARE(child<QAbstractButton>(containers.get(), "retryButton")->text(), QStringLiteral("Réessayer"));

        // The file is swapped for a directory, and openDatabase is not called again: the retries
        // go through the same repositories and now succeed.
        QVERIFY(QFile::remove(blocked));
        QVERIFY(QDir().mkpath(blocked));
        click(products.get(), "retryButton");
        QTRY_COMPARE(emptyText(products.get()), QStringLiteral("Aucun produit enregistré"));
        click(containers.get(), "retryButton");
        QTRY_COMPARE(emptyText(containers.get()), QStringLiteral("Aucun contenant enregistré"));
    }

    // The selected row answers the keyboard: Delete asks the same question as the delete button,
    // Return opens the edit dialog, and Escape closes it.
    void selectedRowAnswersTheKeyboard()
    {
        ProductEntity product;
        product.name = QStringLiteral("Cacao");
        QVERIFY(m_products->createProduct(product).has_value());
        auto screen = productsTab();
        QTRY_VERIFY(showsTable(screen.get()));
        auto *productTable = table(screen.get());
        // Focus and a current index are set so the key events reach the table and point at row 0.
        productTable->setFocus();
        productTable->setCurrentIndex(productTable->model()->index(0, 0));

        ConfirmationDialog::setNextAnswer(false);
        QTest::keyClick(productTable, Qt::Key_Delete);
        QCOMPARE(ConfirmationDialog::lastQuestion(),
                 QStringLiteral("Voulez-vous vraiment supprimer le produit \"Cacao\" ?"));

        QTest::keyClick(productTable, Qt::Key_Return);
        auto *dialog = openDialog<ProductFormDialog>(screen.get());
        QVERIFY(dialog);
        QCOMPARE(inputText(dialog, "nameInput"), QStringLiteral("Cacao"));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!screen->findChild<ProductFormDialog *>());
        // Neither the declined delete nor the escaped dialog changed the data.
        QCOMPARE(m_products->getProducts()->size(), 1);
    }

    // ---- containers ----------------------------------------------------

    void containerTareIsReadOrRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // empty: refused with `message`
        QTest::addColumn<QString>("message");
        // An empty tare is stored as zero and shown as "0.00".
        QTest::newRow("empty is zero") << ""
                                       << "0.00" << QString();
        QTest::newRow("default") << "0.0"
                                 << "0.00" << QString();
        QTest::newRow("decimal comma") << "12,5"
                                       << "12.50" << QString();
        QTest::newRow("decimal point") << "12.5"
                                       << "12.50" << QString();
        QTest::newRow("negative") << "-2.00"
                                  << ""
                                  << "Veuillez entrer un nombre positif";
        QTest::newRow("words") << "lourd"
                               << ""
                               << "Veuillez entrer un nombre valide";
        // No scale weighs beyond 1 000 t: 1e23 kg is a slip of the finger.
        const QString beyondAnyScale = QStringLiteral("La tare ne peut pas dépasser %1").arg(maxWeighableText());
        // Exactly 1000000 is accepted while one hundredth more is refused, so the limit itself is
        // allowed.
        QTest::newRow("the heaviest load a scale weighs") << "1000000"
                                                          << "1000000.00" << QString();
        QTest::newRow("just beyond it") << "1000000,01"
                                        << "" << beyondAnyScale;
        // A value that reads as a number but is far past the limit gets the limit message, not the
        // not-a-number one.
        QTest::newRow("1e23 typed as digits") << "100000000000000000000000"
                                              << "" << beyondAnyScale;
    }
    void containerTareIsReadOrRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        auto screen = containersTab();
        QTRY_COMPARE(emptyText(screen.get()), QStringLiteral("Aucun contenant enregistré"));
        click(screen.get(), "newButton");
        auto *dialog = openDialog<WeighingContainerFormDialog>(screen.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Nouveau contenant"));
        QCOMPARE(child<QAbstractButton>(dialog, "saveButton")->text(), QStringLiteral("Créer"));
        // The tare input is prefilled with "0.0".
        QCOMPARE(inputText(dialog, "tareInput"), QStringLiteral("0.0"));
        type(dialog, "nameInput", QStringLiteral("Sac jute"));
        // For the "0.0" row the prefilled value is kept as is, so this row checks that the default
        // saves as 0.00.
        if (typed != QStringLiteral("0.0")) {
            type(dialog, "tareInput", typed);
        }
        click(dialog, "saveButton");
        // An empty shown means a refusal is expected, carrying message.
        if (shown.isEmpty()) {
            QCOMPARE(inputError(dialog, "tareInput"), message);
            QVERIFY(dialog->isVisible());
            QTest::qWait(50);
            QVERIFY(m_containers->getWeighingContainers()->isEmpty());
            return;
        }
        QTRY_COMPARE(noticeText(screen.get()), QStringLiteral("Contenant créé avec succès"));
        QTRY_VERIFY(showsTable(screen.get()));
        QCOMPARE(rowTexts(table(screen.get()), 0).mid(0, 3), (QStringList{"Sac jute", "-", shown}));
    }

    // Both errors show at once, each inline under its own input, and the dialog stays open.
    void containerNameIsRequiredInline()
    {
        auto screen = containersTab();
        QTRY_VERIFY(!emptyText(screen.get()).isEmpty());
        click(screen.get(), "newButton");
        auto *dialog = openDialog<WeighingContainerFormDialog>(screen.get());
        QVERIFY(dialog);
        type(dialog, "nameInput", QStringLiteral("  "));
        type(dialog, "tareInput", QStringLiteral("x"));
        click(dialog, "saveButton");
        QCOMPARE(inputError(dialog, "nameInput"), QStringLiteral("Le nom est requis"));
        QCOMPARE(inputError(dialog, "tareInput"), QStringLiteral("Veuillez entrer un nombre valide"));
        QVERIFY(dialog->isVisible());
    }

    void containerEditKeepsMarksAndMissingDeleteIsSuccess()
    {
        WeighingContainerEntity crate;
        crate.name = QStringLiteral("Caisse");
        crate.tareWeight = 25.0;
        QVERIFY(m_containers->createWeighingContainer(crate).has_value());
        const auto before = m_containers->getWeighingContainers()->first();
        auto screen = containersTab();
        QTRY_VERIFY(showsTable(screen.get()));

        clickRowAction(table(screen.get()), 0, "editButton");
        auto *dialog = openDialog<WeighingContainerFormDialog>(screen.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Modifier le contenant"));
        QCOMPARE(inputText(dialog, "tareInput"), QStringLiteral("25.0"));
        type(dialog, "descriptionInput", QStringLiteral("  bois  "));
        // setChecked changes the switch directly, without a mouse click.
        child<QCheckBox>(dialog, "activeSwitch")->setChecked(false);
        click(dialog, "saveButton");
        QTRY_COMPARE(noticeText(screen.get()), QStringLiteral("Contenant modifié avec succès"));
        // The description "  bois  " is stored trimmed, and a tare of 25 shows as "25.00".
        QTRY_COMPARE(rowTexts(table(screen.get()), 0).mid(0, 3), (QStringList{"Caisse", "bois", "25.00"}));
        // For containers the active flag is in column 3 under Qt::UserRole; for products it is in
        // column 4.
        QCOMPARE(cellData(table(screen.get()), 0, 3, Qt::UserRole).toBool(), false);
        const auto after = m_containers->getWeighingContainers()->first();
        QCOMPARE(after.id, before.id);
        QCOMPARE(after.syncStatus, before.syncStatus);
        QCOMPARE(after.createdAt, before.createdAt);
        QVERIFY(after.updatedAt.has_value());

        // The container is deleted behind the screen's back. Unlike farmers and products, deleting
        // the missing row is then reported as a success and empties the list.
        QVERIFY(m_containers->deleteWeighingContainer(*before.id).has_value());
        ConfirmationDialog::setNextAnswer(true);
        clickRowAction(table(screen.get()), 0, "deleteButton");
        QCOMPARE(ConfirmationDialog::lastQuestion(),
                 QStringLiteral("Voulez-vous vraiment supprimer le contenant \"Caisse\" ?"));
        QTRY_COMPARE(noticeText(screen.get()), QStringLiteral("Contenant supprimé avec succès"));
        QTRY_COMPARE(emptyText(screen.get()), QStringLiteral("Aucun contenant enregistré"));
    }
};

// Generates main, which creates the QApplication the widgets need and runs each private slot, once
// per data row, between init and cleanup.
QTEST_MAIN(CatalogueScreensTest)
#include "tst_catalogue_screens.moc"
