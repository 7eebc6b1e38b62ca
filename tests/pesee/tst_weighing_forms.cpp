/*
 * Drives the application's weighing screen end to end through widgets found by object name, then
 * checks the rows that land in the database. initTestCase seeds one farmer, one product and one
 * container, configures the form fields, plugs the simulated scale and opens the window once.
 * Every test then reuses that window, and cleanup sends it back to the list view so the next test
 * opens its own form. The helpers keep the last reading sent to the simulator in m_lastReading and
 * m_lastStable, so repeated captures of the same weight do not restart the scale. Saved weighings
 * are never removed between tests, so rows are looked up as the last one or by weighing code.
 */
#include "app/app_windows.h"
#include "app/init_dependencies.h"
#include "core/common/screens/main_screen.h"
#include "core/common/widgets/app_notice.h"
#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "features/parametrages/presentation/state/weighing_form_fields_cubit.h"
#include "features/pesee/presentation/screens/pesee_screen.h"
#include "features/pesee/presentation/screens/weight_capture_section.h"
#include "features/serial_port_settings/domain/usecases/get_serial_port_settings_use_case.h"
#include "features/weighings/domain/usecases/weighing_use_cases.h"
#include "features/weight/data/services/weight_stream_service.h"
#include "features/weight/presentation/widgets/live_weight_display.h"
#include "support/serial/scale_simulator.h"
#include "support/serial/virtual_serial.h"
#include "support/test_environment.h"
#include "support/weighing_station.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <SQLiteCpp/Database.h>

using namespace tarvola;

// The two weighing forms, offscreen, inside the application's own main
// window over its real wiring: a real database file, the station's form
// configuration (the five defaults adjusted in the settings, plus custom
// fields) and scale readings from the simulator on a virtual serial port,
// sent as an indicator sends them: continuously, byte by byte at 9600 baud.
class WeighingFormsTest : public QObject {
    Q_OBJECT

    testing::TemporaryHome m_home;
    // Both ends of the virtual serial line. The simulator writes to one end, and the application
    // reads from the other as its configured scale port.
    std::unique_ptr<testing::VirtualSerialPair> m_scale;
    std::unique_ptr<testing::ScaleSimulator> m_simulator;
    std::unique_ptr<QWidget> m_window;
    PeseeScreen *m_screen = nullptr;
    // The value the simulator was last told to send. It is empty after plugScale, so the next
    // ensureReading always sends.
    std::optional<double> m_lastReading;
    bool m_lastStable = true;
    qint64 m_farmerId = 0;
    qint64 m_productId = 0;

    // Fetched from sl on each call rather than kept, so it stays usable until sl is reset in
    // cleanupTestCase.
    std::shared_ptr<AppDatabase> database() { return sl.get<AppDatabase>(); }

    // Searches only the children of the view the screen currently shows, and yields null when no
    // view is shown. Callers that dereference the result assume the form is already open.
    template <class T> T *inView(const QString &name)
    {
        return m_screen->currentView() ? m_screen->currentView()->findChild<T *>(name) : nullptr;
    }

    // Inputs for configured fields are named "field_" plus the field name, so "humidity" is looked
    // up as "field_humidity".
    QLineEdit *fieldInput(const QString &fieldName) { return inView<QLineEdit>(QStringLiteral("field_") + fieldName); }

    // An empty string when the window has no notice, so comparisons against an expected message
    // simply fail rather than crash.
    QString noticeText()
    {
        const AppNotice *notice = AppNotice::of(m_window.get());
        return notice ? notice->text() : QString();
    }

    // Makes the scale send `kilograms` (stable or not) from now on, unless
    // it already does, and waits until the live reading shows it.
    void ensureReading(double kilograms, bool stable = true)
    {
        // An empty optional never equals a double, so the first call after plugScale always sends.
        // A stopped simulator is also restarted, even when the value and the stability are
        // unchanged.
        if (m_lastReading != kilograms || m_lastStable != stable || !m_simulator->isSending()) {
            QVERIFY2(m_simulator->send(kilograms, stable), qPrintable(m_simulator->errors()));
            m_lastReading = kilograms;
            m_lastStable = stable;
        }
        // Waits until the cubit holds a WeightReceived whose weight and stability both match
        // exactly. The 10 s timeout leaves room for frames that arrive byte by byte at 9600 baud.
        auto weight = sl.get<WeightCubit>();
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<WeightReceived>(weight->state()) &&
                                     std::get<WeightReceived>(weight->state()).data.weight == kilograms &&
                                     std::get<WeightReceived>(weight->state()).data.isStable == stable,
                                 10000);
    }

    // Puts a stable reading on the scale, clicks the capture button, then waits until the capture
    // section holds exactly that weight.
    void captureWeight(double kilograms)
    {
        CHECKED(ensureReading(kilograms));
        auto *capture = inView<QPushButton>(QStringLiteral("captureWeightButton"));
        QVERIFY(capture);
        QTest::mouseClick(capture, Qt::LeftButton);
        // The section is found by type, not by name, and is assumed to exist once the form is
        // open.
        auto *section = m_screen->currentView()->findChild<WeightCaptureSection *>();
        QTRY_COMPARE(section->capturedWeight(), std::optional<double>(kilograms));
    }

    void openNewWeighingForm()
    {
        // Waits for the custom "humidity" input and for both combos to be filled. These are built
        // after showNewWeighing returns, so using them earlier would find nothing or an empty
        // list.
        m_screen->showNewWeighing();
        QTRY_VERIFY(fieldInput(QStringLiteral("humidity")) && fieldInput(QStringLiteral("humidity"))->isVisible());
        QTRY_VERIFY(inView<QComboBox>(QStringLiteral("productChoice"))->count() > 0);
        QTRY_VERIFY(inView<QComboBox>(QStringLiteral("containerChoice"))->count() > 0);
    }

    void choose(const QString &comboName, const QString &entryStart)
    {
        auto *combo = inView<QComboBox>(comboName);
        QVERIFY(combo);
        // Matches only the start of each entry, so callers pass the leading name. A value of -1
        // fails the check, with the searched text as the message.
        const int index = combo->findText(entryStart, Qt::MatchStartsWith);
        QVERIFY2(index >= 0, qPrintable(entryStart));
        combo->setCurrentIndex(index);
    }

    void chooseRefraction(const QString &entry)
    {
        auto *combo = inView<QComboBox>(QStringLiteral("refractionChoice"));
        // An exact match, so "5.0 %" cannot select some other entry that merely starts the same
        // way.
        const int index = combo->findText(entry, Qt::MatchExactly);
        QVERIFY2(index >= 0, qPrintable(entry));
        combo->setCurrentIndex(index);
    }

    void selectFarmer(const QString &search, const QString &name)
    {
        auto *edit = inView<QLineEdit>(QStringLiteral("farmerSearchEdit"));
        QTRY_VERIFY(edit->isVisible());
        // The search is typed key by key, then the test waits until exactly one result is listed.
        // The click lands on the centre of the first item's rectangle in the list viewport,
        // because list items are not widgets of their own.
        QTest::keyClicks(edit, search);
        auto *results = inView<QListWidget>(QStringLiteral("farmerResults"));
        QTRY_VERIFY(results->isVisible() && results->count() == 1);
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->visualItemRect(results->item(0)).center());
        QTRY_COMPARE(inView<QLabel>(QStringLiteral("selectedFarmerName"))->text(), name);
    }

    void typeInto(const QVariantMap &typed)
    {
        // QTest::keyClicks appends to whatever the input holds, so this assumes empty inputs. A
        // QVariantMap visits its keys in sorted order, not in the order they were written.
        for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
            QLineEdit *edit = fieldInput(it.key());
            QVERIFY2(edit && edit->isVisible(), qPrintable(it.key()));
            QTest::keyClicks(edit, it.value().toString());
        }
    }

    void submitFirstWeighing()
    {
        // Success is recognised by the screen returning to list mode, and then by the notice
        // ending with the saved message.
        QTest::mouseClick(inView<QPushButton>(QStringLiteral("validateButton")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->mode(), WeighingViewMode::list, 10000);
        QVERIFY2(noticeText().endsWith(QStringLiteral(" enregistrée avec succès")), qPrintable(noticeText()));
    }

    // Treats the back of getAllWeighings as the weighing just saved.
    db::Weighing lastWeighing() { return database()->getAllWeighings().back(); }

    db::Weighing weighingByCode(const QString &code)
    {
        for (const auto &row : database()->getAllWeighings()) {
            if (row.weighingCode == code) {
                return row;
            }
        }
        // A default row when no code matches, so the caller's field comparisons fail instead of
        // the lookup throwing.
        return {};
    }

    static QJsonObject jsonObject(const std::optional<QString> &text)
    {
        // Both an absent text and text that is not a JSON object give an empty QJsonObject.
        return text ? QJsonDocument::fromJson(text->toUtf8()).object() : QJsonObject();
    }

    // A pending weighing of 1500 kg stored as a first weighing would store it.
    QString insertPendingWeighing(std::optional<double> refraction, std::optional<qint64> farmerId,
                                  std::optional<qint64> productId)
    {
        db::WeighingsCompanion row;
        row.weighingDate1 = QDateTime::currentDateTime();
        row.weight1 = 1500.0;
        row.refraction = refraction;
        row.farmerId = farmerId;
        row.productId = productId;
        row.movement = QStringLiteral("Entree");
        // The "in_progress" status together with weight1 is what openSecondWeighingForm then finds
        // through the pending-weighings use case. No weight2 or net weight is set.
        row.status = QStringLiteral("in_progress");
        row.userId = sl.get<AuthCubit>()->signedInUser()->id;
        // insertWeighingWithNewCode returns a pair, and only its second member, the generated
        // weighing code, is kept.
        return database()->insertWeighingWithNewCode(row).second;
    }

    // Opens the second weighing form of the pending weighing `code`, as the
    // pending list does.
    void openSecondWeighingForm(const QString &code)
    {
        const auto pending = sl.get<GetPendingWeighingsUseCase>()->call(std::nullopt);
        // Fails the test when the use case returns no value at all, before the list is searched
        // for the code.
        QVERIFY(pending.has_value());
        const auto it = std::find_if(pending->cbegin(), pending->cend(),
                                     [&](const WeighingEntity &weighing) { return weighing.weighingCode == code; });
        QVERIFY2(it != pending->cend(), qPrintable(code));
        m_screen->showSecondWeighing(*it);
        // The humidity input appearing shows that the second form has built its configured fields.
        QTRY_VERIFY(fieldInput(QStringLiteral("humidity")) && fieldInput(QStringLiteral("humidity"))->isVisible());
        QCOMPARE(inView<QLabel>(QStringLiteral("weighingCodeLabel"))->text(), code);
    }

    void finishSecondWeighing()
    {
        QTest::mouseClick(inView<QPushButton>(QStringLiteral("finishButton")), Qt::LeftButton);
        // Only the return to list mode is awaited here. Callers check the notice or the stored row
        // themselves.
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->mode(), WeighingViewMode::list, 10000);
    }

    // A new scale line, stored as the station's scale port; the simulator
    // plays the indicator at its far end.
    void plugScale()
    {
        CHECKED(testing::station::plugScale(m_scale, &m_simulator));
        // The new simulator sends nothing yet, so the remembered reading is forgotten and the next
        // ensureReading sends again.
        m_lastReading.reset();
    }

    // May be null while no view is shown, which is why one caller tests it before use.
    LiveWeightDisplay *livePanel() { return m_screen->currentView()->findChild<LiveWeightDisplay *>(); }

    // The station's configuration: the five defaults with "origin" and
    // "container" made standard and "representative" hidden, then three
    // custom fields.
    void configureFormFields()
    {
        auto fieldsCubit = sl.get<WeighingFormFieldsCubit>();
        // The stored rows are read below only after the cubit reports them loaded, and the cubit
        // is closed before the rows are changed directly in the database.
        fieldsCubit->loadFields();
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<WeighingFormFieldsLoaded>(fieldsCubit->state()), 10000);
        fieldsCubit->close();
        // Tracks the highest stored displayOrder. If that is N, humidity, quality and lot get N+1,
        // N+2 and N+3, which places them after every default.
        qint64 order = 0;
        for (const db::WeighingFormField &stored : database()->getAllWeighingFormFields()) {
            db::WeighingFormFieldsCompanion field;
            field.id = stored.id;
            field.fieldName = stored.fieldName;
            field.label = stored.label;
            // Only these two fields get a new type. For the others fieldType is left unset in the
            // companion row.
            if (stored.fieldName == QLatin1String("origin") || stored.fieldName == QLatin1String("container")) {
                field.fieldType = fieldTypeText(FieldType::standard);
            }
            // Every stored field is made visible except "representative". This includes any field
            // hidden earlier.
            field.isVisible = stored.fieldName != QLatin1String("representative");
            database()->updateWeighingFormField(field);
            order = std::max(order, stored.displayOrder);
        }
        // "lot" is declared a number field, yet the tests type words into it, to see how such
        // input is stored.
        const std::tuple<const char *, QString, FieldType> custom[] = {
            {"humidity", QStringLiteral("Humidité"), FieldType::number},
            {"quality", QStringLiteral("Qualité"), FieldType::text},
            {"lot", QStringLiteral("Numéro de lot"), FieldType::number},
        };
        for (const auto &[name, label, type] : custom) {
            db::WeighingFormFieldsCompanion field;
            field.fieldName = QString::fromLatin1(name);
            field.label = label;
            field.fieldType = fieldTypeText(type);
            field.displayOrder = ++order;
            database()->insertWeighingFormField(field);
        }
    }

private slots:
    void initTestCase()
    {
        // A non-empty reason skips every test of the case, since without the sandbox there is no
        // serial line for the simulator.
        const QString reason = testing::serialSandboxUnavailableReason();
        if (!reason.isEmpty()) {
            QSKIP(qPrintable(reason));
        }
        initDependancies();
        db::FarmersCompanion farmer;
        farmer.name = QStringLiteral("Kouassi Adjoua");
        farmer.phone = QStringLiteral("0708091011");
        m_farmerId = database()->insertFarmer(farmer);
        db::ProductsCompanion product;
        product.name = QStringLiteral("Cacao");
        product.unitPrice = 1500.0;
        m_productId = database()->insertProduct(product);
        db::WeighingContainersCompanion container;
        container.name = QStringLiteral("Sac de jute");
        // Tare weight, in the same kilogram unit as the scale readings.
        container.tareWeight = 0.8;
        database()->insertWeighingContainer(container);
        // The fields are configured before the screen is opened, so the forms are built from this
        // configuration.
        CHECKED(configureFormFields());

        CHECKED(plugScale());

        CHECKED(testing::station::createAdministrator());
        testing::station::openWeighingScreen(m_window, m_screen, QSize(1500, 950));
    }

    void cleanupTestCase()
    {
        // Tears down in the reverse order of setup: the window first, then the simulator, then the
        // serial line, and the shared dependencies last.
        m_window.reset();
        m_simulator.reset();
        m_scale.reset();
        sl.reset();
    }

    void cleanup()
    {
        // Runs after each test, including failed ones. It leaves the list view showing, so the
        // next test starts from a freshly opened form. m_screen stays null if initTestCase
        // skipped.
        if (m_screen) {
            m_screen->showList();
        }
    }

    void firstFormLaysOutVisibleFieldsBySection()
    {
        CHECKED(openNewWeighingForm());
        QLineEdit *hidden = fieldInput(QStringLiteral("representative"));
        // A hidden field may be absent or merely invisible, and either one is accepted.
        QVERIFY(!hidden || !hidden->isVisible());

        // Section, row, column and column span of each visible input: the
        // hidden field leaves no gap, the last odd field takes half a row.
        const auto sectionOf = [this](const QString &title) -> QWidget * {
            for (auto *label : m_screen->currentView()->findChildren<QLabel *>()) {
                if (label->text() == title) {
                    return label->isVisible() ? label->parentWidget() : nullptr;
                }
            }
            return nullptr;
        };
        QWidget *customSection = sectionOf(QStringLiteral("Informations spécifiques"));
        QWidget *standardSection = sectionOf(QStringLiteral("Informations complémentaires"));
        QVERIFY(customSection && standardSection);
        const struct {
            const char *field;
            QWidget *section;
            int row, column, span;
        } cells[] = {
            {"transporter", customSection, 0, 0, 1}, {"license_plate", customSection, 0, 1, 1},
            {"humidity", customSection, 1, 0, 1},    {"quality", customSection, 1, 1, 1},
            {"lot", customSection, 2, 0, 1},         {"origin", standardSection, 0, 0, 1},
            {"container", standardSection, 0, 1, 1},
        };
        // "transporter" and "license_plate" keep their default type and so sit in the custom
        // section with the three added fields, ahead of them. "origin" and "container", made
        // standard, share the first row of the other section.
        for (const auto &cell : cells) {
            QLineEdit *edit = fieldInput(QString::fromLatin1(cell.field));
            QVERIFY2(edit && edit->isVisible(), cell.field);
            QVERIFY2(cell.section->isAncestorOf(edit), cell.field);
            // Only the first grid in the section is used. The row span is read but not compared.
            auto *grid = cell.section->findChild<QGridLayout *>();
            int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(grid->indexOf(edit), &row, &column, &rowSpan, &columnSpan);
            QCOMPARE(QList<int>({row, column, columnSpan}), QList<int>({cell.row, cell.column, cell.span}));
        }
        // The accessible name of an input comes from the field's label, not from its name.
        QCOMPARE(fieldInput(QStringLiteral("humidity"))->accessibleName(), QStringLiteral("Humidité"));
    }

    void firstFormStoresTypedValues_data()
    {
        QTest::addColumn<QVariantMap>("typed");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("refraction");
        QTest::addColumn<QString>("customFields");
        QTest::addColumn<QVariant>("storedContainer");
        QTest::addColumn<QVariant>("storedRefraction");
        QTest::addColumn<QVariant>("storedOrigin");

        // Row one: "12.5" is stored as the number 12.5, while "douze" in the number field "lot" is
        // kept as the string. "origin" goes to its own column rather than into the JSON. The
        // container column takes the combo's choice over the "Bidon" typed in the container input.
        // "0.0 %" is stored as 0.0, not as null.
        QTest::newRow("number, words, empty field, zero réfraction")
            << QVariantMap{{"humidity", "12.5"}, {"lot", "douze"}, {"origin", "Daloa"}, {"container", "Bidon"}}
            << "Sac de jute"
            << "0.0 %"
            << R"({"humidity": 12.5, "lot": "douze"})" << QVariant("Sac de jute") << QVariant(0.0) << QVariant("Daloa");
        // Row two: with nothing typed in custom fields the JSON column is null rather than "{}".
        // With no combo choice the container column is null, even though "Bidon" is typed again.
        QTest::newRow("no custom value, no container, no réfraction")
            << QVariantMap{{"container", "Bidon"}} << QString() << QString() << QString() << QVariant() << QVariant()
            << QVariant();
    }

    void firstFormStoresTypedValues()
    {
        QFETCH(QVariantMap, typed);
        QFETCH(QString, container);
        QFETCH(QString, refraction);
        QFETCH(QString, customFields);
        QFETCH(QVariant, storedContainer);
        QFETCH(QVariant, storedRefraction);
        QFETCH(QVariant, storedOrigin);

        CHECKED(openNewWeighingForm());
        CHECKED(typeInto(typed));
        if (!container.isEmpty()) {
            CHECKED(choose(QStringLiteral("containerChoice"), container));
        }
        if (!refraction.isEmpty()) {
            CHECKED(chooseRefraction(refraction));
        }
        CHECKED(captureWeight(1500));
        CHECKED(submitFirstWeighing());

        const db::Weighing row = lastWeighing();
        QCOMPARE(row.weight1, std::optional<double>(1500));
        // An empty expected string stands for a null column, and anything else is compared as
        // parsed JSON objects, so key order does not matter.
        if (customFields.isEmpty()) {
            QCOMPARE(row.customFields, std::nullopt);
        } else {
            QVERIFY(row.customFields.has_value());
            QCOMPARE(jsonObject(row.customFields), QJsonDocument::fromJson(customFields.toUtf8()).object());
        }
        QCOMPARE(row.container, storedContainer.isValid() ? std::optional(storedContainer.toString()) : std::nullopt);
        QCOMPARE(row.refraction,
                 storedRefraction.isValid() ? std::optional(storedRefraction.toDouble()) : std::nullopt);
        QCOMPARE(row.origin, storedOrigin.isValid() ? std::optional(storedOrigin.toString()) : std::nullopt);
        // The hidden "representative" field is never filled, so its column stays null in every
        // row.
        QCOMPARE(row.representative, std::nullopt);
    }

    void closingTheChosenFarmerBringsBackAnEmptySearch()
    {
        CHECKED(openNewWeighingForm());
        CHECKED(selectFarmer(QStringLiteral("Ko"), QStringLiteral("Kouassi Adjoua")));
        auto *search = inView<QLineEdit>(QStringLiteral("farmerSearchEdit"));
        // Once a farmer is chosen, the search input is hidden and the name label is shown in its
        // place.
        QVERIFY(!search->isVisible());

        QTest::mouseClick(inView<QToolButton>(QStringLiteral("clearFarmerButton")), Qt::LeftButton);
        QTRY_VERIFY(search->isVisible());
        QCOMPARE(search->text(), QString());
        QVERIFY(!inView<QLabel>(QStringLiteral("selectedFarmerName"))->isVisible());
        QVERIFY(!inView<QListWidget>(QStringLiteral("farmerResults"))->isVisible());

        // The selection is really gone: the weighing is stored without farmer.
        CHECKED(captureWeight(1500));
        CHECKED(submitFirstWeighing());
        QCOMPARE(lastWeighing().farmerId, std::nullopt);
    }

    void failedSaveKeepsEverythingTyped()
    {
        const auto runSql = [this](const char *sql) {
            // The SQL runs on the database's own thread through runInDatabaseThread, which gives
            // it the same connection the application writes with.
            database()->runInDatabaseThread([sql](SQLite::Database &raw) { return raw.exec(sql); });
        };
        // The row count before the attempt, so a failed save can be shown to insert nothing.
        const qsizetype before = database()->getAllWeighings().size();

        CHECKED(openNewWeighingForm());
        CHECKED(selectFarmer(QStringLiteral("Ad"), QStringLiteral("Kouassi Adjoua")));
        CHECKED(choose(QStringLiteral("productChoice"), QStringLiteral("Cacao")));
        CHECKED(choose(QStringLiteral("containerChoice"), QStringLiteral("Sac de jute")));
        CHECKED(chooseRefraction(QStringLiteral("5.0 %")));
        const QVariantMap typed{{"humidity", "12.5"}, {"quality", "bonne"}, {"origin", "Soubre"}};
        CHECKED(typeInto(typed));
        CHECKED(captureWeight(1500));

        // The trigger aborts every insert into weighings with the message "disque plein", and that
        // message is expected to reach the notice.
        runSql("CREATE TRIGGER refuse_weighings BEFORE INSERT ON weighings "
               "BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
        // Drops the trigger when a check fails and the function returns early, so later tests can
        // still save.
        auto dropTrigger = qScopeGuard([&] { runSql("DROP TRIGGER IF EXISTS refuse_weighings"); });
        auto *validate = inView<QPushButton>(QStringLiteral("validateButton"));
        QTest::mouseClick(validate, Qt::LeftButton);
        // The notice is written after the failed insert returns, hence the wait for its "Erreur: "
        // prefix.
        QTRY_VERIFY_WITH_TIMEOUT(noticeText().startsWith(QStringLiteral("Erreur: ")), 10000);
        QVERIFY2(noticeText().contains(QStringLiteral("disque plein")), qPrintable(noticeText()));
        QCOMPARE(database()->getAllWeighings().size(), before);

        QCOMPARE(m_screen->mode(), WeighingViewMode::newWeighing);
        // Awaited rather than checked at once, since the button may be enabled again only after
        // the failure is handled.
        QTRY_VERIFY(validate->isEnabled());
        QCOMPARE(inView<QLabel>(QStringLiteral("selectedFarmerName"))->text(), QStringLiteral("Kouassi Adjoua"));
        QVERIFY(inView<QLabel>(QStringLiteral("selectedFarmerName"))->isVisible());
        QVERIFY(inView<QComboBox>(QStringLiteral("productChoice"))->currentText().startsWith(QStringLiteral("Cacao")));
        QVERIFY(inView<QComboBox>(QStringLiteral("containerChoice"))
                    ->currentText()
                    .startsWith(QStringLiteral("Sac de jute")));
        QCOMPARE(inView<QComboBox>(QStringLiteral("refractionChoice"))->currentText(), QStringLiteral("5.0 %"));
        for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
            QCOMPARE(fieldInput(it.key())->text(), it.value().toString());
        }
        QCOMPARE(m_screen->currentView()->findChild<WeightCaptureSection *>()->capturedWeight(),
                 std::optional<double>(1500));

        // Once the database accepts again, the same form saves all of it.
        dropTrigger.dismiss();
        runSql("DROP TRIGGER refuse_weighings");
        CHECKED(submitFirstWeighing());
        const db::Weighing row = lastWeighing();
        QCOMPARE(row.farmerId, std::optional<qint64>(m_farmerId));
        QCOMPARE(row.productId, std::optional<qint64>(m_productId));
        QCOMPARE(row.container, std::optional<QString>(QStringLiteral("Sac de jute")));
        QCOMPARE(row.refraction, std::optional<double>(5));
        QCOMPARE(row.origin, std::optional<QString>(QStringLiteral("Soubre")));
        // Only the custom fields are in the JSON. "origin" went to its column, and humidity is
        // stored as a number.
        QCOMPARE(jsonObject(row.customFields), (QJsonObject{{"humidity", 12.5}, {"quality", "bonne"}}));
        QCOMPARE(row.weight1, std::optional<double>(1500));
    }

    void secondFormCompletesCustomValues()
    {
        CHECKED(openNewWeighingForm());
        CHECKED(choose(QStringLiteral("containerChoice"), QStringLiteral("Sac de jute")));
        CHECKED(typeInto({{"humidity", "12.5"}, {"quality", "bonne"}, {"lot", "douze"}, {"origin", "Daloa"}}));
        CHECKED(captureWeight(1500));
        CHECKED(submitFirstWeighing());
        const QString code = lastWeighing().weighingCode;

        // A field added in the settings after the first weighing.
        db::WeighingFormFieldsCompanion bags;
        bags.fieldName = QStringLiteral("bags");
        bags.label = QStringLiteral("Nombre de sacs");
        bags.fieldType = fieldTypeText(FieldType::number);
        // An order of 100 places the new field after the configured ones.
        bags.displayOrder = 100;
        const qint64 bagsId = database()->insertWeighingFormField(bags);
        // Deletes the added field on every exit, so the forms of later tests do not show it.
        auto removeBags = qScopeGuard([&] { database()->deleteWeighingFormField(bagsId); });

        CHECKED(openSecondWeighingForm(code));
        // Stored custom values come back into their inputs, and the new field is shown empty.
        // Origin and container appear as read-only labels named "value_" plus the field name.
        QCOMPARE(fieldInput(QStringLiteral("humidity"))->text(), QStringLiteral("12.5"));
        QCOMPARE(fieldInput(QStringLiteral("quality"))->text(), QStringLiteral("bonne"));
        QCOMPARE(fieldInput(QStringLiteral("lot"))->text(), QStringLiteral("douze"));
        QVERIFY(fieldInput(QStringLiteral("bags"))->isVisible());
        QCOMPARE(fieldInput(QStringLiteral("bags"))->text(), QString());
        QCOMPARE(inView<QLabel>(QStringLiteral("value_origin"))->text(), QStringLiteral("Daloa"));
        QCOMPARE(inView<QLabel>(QStringLiteral("value_container"))->text(), QStringLiteral("Sac de jute"));
        QLineEdit *hidden = fieldInput(QStringLiteral("representative"));
        QVERIFY(!hidden || !hidden->isVisible());

        // Cleared: kept as stored. Changed: replaced. New field: added.
        QLineEdit *quality = fieldInput(QStringLiteral("quality"));
        quality->selectAll();
        QTest::keyClick(quality, Qt::Key_Backspace);
        QCOMPARE(quality->text(), QString());
        QLineEdit *lot = fieldInput(QStringLiteral("lot"));
        // selectAll followed by typing replaces "douze" with "treize".
        lot->selectAll();
        QTest::keyClicks(lot, QStringLiteral("treize"));
        QTest::keyClicks(fieldInput(QStringLiteral("bags")), QStringLiteral("40"));
        CHECKED(captureWeight(500));
        CHECKED(finishSecondWeighing());

        const db::Weighing row = weighingByCode(code);
        QCOMPARE(row.status, QStringLiteral("completed"));
        // bags is stored as the number 40. humidity keeps its stored 12.5 because it was not
        // touched.
        QCOMPARE(jsonObject(row.customFields),
                 (QJsonObject{{"humidity", 12.5}, {"quality", "bonne"}, {"lot", "treize"}, {"bags", 40}}));
        QCOMPARE(row.origin, std::optional<QString>(QStringLiteral("Daloa")));
        QCOMPARE(row.container, std::optional<QString>(QStringLiteral("Sac de jute")));
    }

    void secondFormOfARemovedFarmerAndProductShowsDashes()
    {
        db::FarmersCompanion farmer;
        farmer.name = QStringLiteral("Ancien Planteur");
        const qint64 farmerId = database()->insertFarmer(farmer);
        db::ProductsCompanion product;
        product.name = QStringLiteral("Hevea");
        const qint64 productId = database()->insertProduct(product);
        // The weighing refers to the farmer and product by id, and both are then deleted. Each
        // delete is expected to report exactly one removed row.
        const QString code = insertPendingWeighing(std::nullopt, farmerId, productId);
        QCOMPARE(database()->deleteFarmer(farmerId), 1);
        QCOMPARE(database()->deleteProduct(productId), 1);

        CHECKED(openSecondWeighingForm(code));
        QCOMPARE(inView<QLabel>(QStringLiteral("farmerValue"))->text(), QStringLiteral("-"));
        QCOMPARE(inView<QLabel>(QStringLiteral("productValue"))->text(), QStringLiteral("-"));
        // The first weight is shown with three decimals and the "kg" unit.
        QCOMPARE(inView<QLabel>(QStringLiteral("firstWeightValue"))->text(), QStringLiteral("1500.000 kg"));
    }

    void secondFormShowsOnlyTheNetWeightWithoutRefraction_data()
    {
        QTest::addColumn<QVariant>("refraction");
        QTest::addColumn<double>("secondWeight");
        // The first weight is 1500 kg: either way the net weight is 1000 kg.
        QTest::newRow("none, lighter second weight") << QVariant() << 500.0;
        // Net weight is the difference between the two weights, whichever is larger: 1500 − 500 =
        // 1000 and 2500 − 1500 = 1000.
        QTest::newRow("zero, heavier second weight") << QVariant(0.0) << 2500.0;
    }

    void secondFormShowsOnlyTheNetWeightWithoutRefraction()
    {
        QFETCH(QVariant, refraction);
        QFETCH(double, secondWeight);
        const std::optional<double> stored =
            refraction.isValid() ? std::optional<double>(refraction.toDouble()) : std::nullopt;
        const QString code = insertPendingWeighing(stored, m_farmerId, m_productId);

        CHECKED(openSecondWeighingForm(code));
        CHECKED(captureWeight(secondWeight));
        // Awaited, because the net weight label updates only after the capture is taken.
        QTRY_COMPARE(inView<QLabel>(QStringLiteral("netWeightValue"))->text(), QStringLiteral("1000.000 kg"));
        QVERIFY(inView<QLabel>(QStringLiteral("netWeightValue"))->isVisible());
        // The refracted weight stays hidden both when refraction is null and when it is 0.0.
        QVERIFY(!inView<QLabel>(QStringLiteral("refractedWeightValue"))->isVisible());
        CHECKED(finishSecondWeighing());
        // The notice shows the net weight with one decimal, while the form label shows three.
        QCOMPARE(noticeText(), QStringLiteral("Pesée terminée - Poids net: 1000.0 kg"));

        const db::Weighing row = weighingByCode(code);
        QCOMPARE(row.status, QStringLiteral("completed"));
        QCOMPARE(row.weight2, std::optional<double>(secondWeight));
        QCOMPARE(row.netWeight, std::optional<double>(1000));
        QCOMPARE(row.refraction, stored);
        // No refracted weight is stored, even when a refraction of 0.0 is stored.
        QCOMPARE(row.refractedWeight, std::nullopt);
    }

    // What the scale shows cannot be trusted: the capture is refused with a
    // notice that says why, and the delivery cannot be completed with an
    // old, swinging or lost weight. Once a stable reading arrives, it is the
    // one taken.
    void captureIsRefusedWhenTheScaleCannotBeTrusted_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("refusal");
        // Each refusal text comes from a static WeightCubit function, so the test follows any
        // change in wording.
        QTest::newRow("weight swinging") << "unstable" << WeightCubit::unstableRefusal();
        QTest::newRow("scale silent") << "silent" << WeightCubit::noRecentReadingRefusal();
        QTest::newRow("scale line lost") << "lost" << WeightCubit::notConnectedRefusal();
    }

    void captureIsRefusedWhenTheScaleCannotBeTrusted()
    {
        QFETCH(QString, fault);
        QFETCH(QString, refusal);
        // A pending weighing with a refraction of 5.0, so the refracted path is in play as well.
        const QString code = insertPendingWeighing(5.0, m_farmerId, m_productId);
        CHECKED(openSecondWeighingForm(code));
        auto *section = m_screen->currentView()->findChild<WeightCaptureSection *>();
        auto weight = sl.get<WeightCubit>();

        if (fault == QLatin1String("unstable")) {
            // A non-stable reading. ensureReading waits until the cubit shows it with isStable
            // false.
            CHECKED(ensureReading(15788.55, false));
        } else if (fault == QLatin1String("silent")) {
            CHECKED(ensureReading(7777));
            // After stopping the simulator, the test waits for the cubit to turn the last reading
            // into WeightStale, and for the panel to say so.
            m_simulator->stop();
            QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<WeightStale>(weight->state()), 10000);
            QCOMPARE(livePanel()->conditionText(), QStringLiteral("Pas de lecture récente"));
        } else {
            // A weight captured while the scale was there, then the line is
            // lost and the operator drops the captured weight.
            CHECKED(captureWeight(2500));
            // The simulator is destroyed before the line is killed, and the test waits until the
            // cubit reports the connection gone.
            m_simulator.reset();
            m_scale->kill();
            QTRY_VERIFY_WITH_TIMEOUT(!weight->isConnected(), 10000);
            QTest::mouseClick(inView<QPushButton>(QStringLiteral("resetWeightButton")), Qt::LeftButton);
            QTRY_VERIFY(livePanel() && livePanel()->showsNotConnected());
            QCOMPARE(livePanel()->weightText(), QStringLiteral("---")); // not the old figure, as if live
        }

        QTest::mouseClick(inView<QPushButton>(QStringLiteral("captureWeightButton")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(noticeText(), refusal, 10000);
        QCOMPARE(section->capturedWeight(), std::nullopt);
        // Finishing is refused with its own message, and both the status and weight2 stay as
        // inserted.
        QTest::mouseClick(inView<QPushButton>(QStringLiteral("finishButton")), Qt::LeftButton);
        QCOMPARE(noticeText(), QStringLiteral("Capturez le second poids avant de terminer la pesée"));
        QCOMPARE(weighingByCode(code).status, QStringLiteral("in_progress"));
        QCOMPARE(weighingByCode(code).weight2, std::nullopt);

        if (fault == QLatin1String("lost")) {
            // The scale is plugged in again and listening restarts.
            CHECKED(plugScale());
            // Listening restarts with the stored port settings, and value() assumes those settings
            // can be read.
            weight->startListening(*sl.get<GetSerialPortSettingsUseCase>()->call().value());
            QTRY_VERIFY_WITH_TIMEOUT(weight->isConnected(), 10000);
        }
        // The capture waits for a stable reading and takes it.
        QTest::mouseClick(inView<QPushButton>(QStringLiteral("captureWeightButton")), Qt::LeftButton);
        QVERIFY2(m_simulator->send(500), qPrintable(m_simulator->errors()));
        // send is called directly here, so the remembered reading is updated by hand to keep later
        // ensureReading calls consistent with what the scale sends.
        m_lastReading = 500;
        m_lastStable = true;
        QTRY_COMPARE_WITH_TIMEOUT(section->capturedWeight(), std::optional<double>(500), 10000);
        CHECKED(finishSecondWeighing());
        QCOMPARE(weighingByCode(code).weight2, std::optional<double>(500));
        // Net weight 1000 = 1500 − 500.
        QCOMPARE(weighingByCode(code).netWeight, std::optional<double>(1000));
    }

    void secondFormRefusesToFinishWithoutASecondWeight()
    {
        const QString code = insertPendingWeighing(5.0, m_farmerId, m_productId);
        CHECKED(openSecondWeighingForm(code));
        QTest::mouseClick(inView<QPushButton>(QStringLiteral("finishButton")), Qt::LeftButton);
        QCOMPARE(noticeText(), QStringLiteral("Capturez le second poids avant de terminer la pesée"));
        // A refused finish leaves the second form open instead of returning to the list.
        QCOMPARE(m_screen->mode(), WeighingViewMode::secondWeighing);
        const db::Weighing row = weighingByCode(code);
        QCOMPARE(row.status, QStringLiteral("in_progress"));
        QCOMPARE(row.weight2, std::nullopt);
    }
};

int main(int argc, char **argv)
{
    // Sets up the serial sandbox before QApplication is created. initTestCase later skips
    // everything when serialSandboxUnavailableReason is non-empty.
    tarvola::testing::enterSerialSandbox(argc, argv, TARVOLA_SERIAL_SHIM);
    QApplication app(argc, argv);
    WeighingFormsTest test;
    // qExec runs the private slots in declaration order, and the exit code is non-zero when any
    // test fails.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_weighing_forms.moc"
