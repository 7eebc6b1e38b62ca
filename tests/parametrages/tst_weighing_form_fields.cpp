// The weighing-form fields: defaults, changes, and the configuration file's
// export and import through real files and a real database.
#include "features/parametrages/data/datasources/parametrages_local_data_source.h"
#include "features/parametrages/data/form_configuration_codec.h"
#include "features/parametrages/data/repositories/parametrages_repository.h"
#include "features/parametrages/presentation/state/weighing_form_fields_cubit.h"
#include "support/test_environment.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <SQLiteCpp/Database.h>

#include <limits>

using namespace tarvola;

namespace {

// Collects the labels in list order, so one QStringList comparison checks both which fields there
// are and the order the cubit sorted them into.
QStringList labels(const QList<WeighingFormFieldEntity> &fields)
{
    QStringList result;
    for (const auto &field : fields) {
        result << field.label;
    }
    return result;
}

// Truncate makes a shorter write replace a longer existing file outright. On failure QVERIFY
// returns only from this helper, but the test is still marked failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// Each test function starts from nothing. init builds a fresh temporary directory, database,
// repository and cubit, and cleanup discards them, so no stored fields carry over from one test to
// the next.
class WeighingFormFieldsTest : public QObject {
    Q_OBJECT

private:
    // Holds the database file and every file a test writes; it is released last in cleanup so
    // nothing is still using it when it is removed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<testing::TestDatabase> m_db;
    // Shared because the cubit keeps it, and tests also call it directly to see what is actually
    // stored rather than what the state shows.
    std::shared_ptr<ParametragesRepository> m_repository;
    std::unique_ptr<WeighingFormFieldsCubit> m_cubit;

    // Returns a reference into the cubit's current state, or a static empty list when the state is
    // not Loaded. Tests that keep the list across later emissions copy it first, since a new state
    // replaces the one referenced.
    const QList<WeighingFormFieldEntity> &loadedFields()
    {
        static const QList<WeighingFormFieldEntity> none;
        const auto *loaded = std::get_if<WeighingFormFieldsLoaded>(&m_cubit->state());
        return loaded ? loaded->fields : none;
    }

    // Empty whenever the state is not an error, which lets tests wait on !errorMessage().isEmpty()
    // for a failure to arrive.
    QString errorMessage() const
    {
        const auto *error = std::get_if<WeighingFormFieldsError>(&m_cubit->state());
        return error ? error->message : QString();
    }

    bool isLoaded() const { return std::holds_alternative<WeighingFormFieldsLoaded>(m_cubit->state()); }

    QString path(const QString &name) const { return m_dir->filePath(name); }

private slots:
    // Built in dependency order: the data source needs the database and its clock, the repository
    // needs the data source, the cubit needs the repository.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = std::make_unique<testing::TestDatabase>(m_dir->path());
        m_repository = std::make_shared<ParametragesRepository>(
            std::make_shared<ParametragesLocalDataSource>(m_db->database, m_db->clock));
        m_cubit = std::make_unique<WeighingFormFieldsCubit>(m_repository);
    }

    // Released in the reverse order of init, so each object goes before the one it uses and the
    // database is closed before its directory is deleted.
    void cleanup()
    {
        m_cubit.reset();
        m_repository.reset();
        m_db.reset();
        m_dir.reset();
    }

    void freshDatabaseGetsTheFiveDefaults()
    {
        QList<WeighingFormFieldsState> seen;
        // Registered before loadFields so the very first emission is recorded; that is how the
        // Loading state is seen before Loaded.
        m_cubit->listen([&](const WeighingFormFieldsState &state) { seen << state; });
        m_cubit->loadFields();
        // Loading completes asynchronously, so QTRY_VERIFY keeps processing events until the state
        // becomes Loaded or the wait times out.
        QTRY_VERIFY(isLoaded());
        QVERIFY(std::holds_alternative<WeighingFormFieldsLoading>(seen.first()));
        const auto fields = loadedFields();
        QCOMPARE(labels(fields),
                 (QStringList{"Provenance", "Transporteur", "Immatriculation", "Représentant", "Contenant"}));
        QStringList names;
        for (const auto &field : fields) {
            names << field.fieldName;
            QVERIFY(field.id.has_value());
            QVERIFY(field.isVisible);
            QVERIFY(!field.isRequired);
            QCOMPARE(field.fieldType, FieldType::text);
            // An empty optional, not an empty list: default fields carry no options at all.
            QCOMPARE(field.options, std::optional<QStringList>());
        }
        QCOMPARE(names, (QStringList{"origin", "transporter", "license_plate", "representative", "container"}));
        QCOMPARE(fields.last().displayOrder, 5);

        // A second load does not add them again.
        m_cubit->loadFields();
        QTRY_VERIFY(isLoaded());
        // Counts stored rows through the repository, so a second seeding would show here even if
        // the state looked the same.
        QCOMPARE(m_repository->getWeighingFields()->size(), 5);
    }

    void changesReloadTheList()
    {
        m_cubit->loadFields();
        QTRY_VERIFY(isLoaded());

        WeighingFormFieldEntity humidity;
        humidity.fieldName = QStringLiteral("humidite");
        humidity.label = QStringLiteral("Humidité %");
        humidity.fieldType = FieldType::number;
        // Order 10 is above the defaults' last order of 5, so the new field sorts last and .last()
        // finds it.
        humidity.displayOrder = 10;
        m_cubit->addField(humidity);
        QTRY_COMPARE(loadedFields().size(), 6);
        // Copied, because later emissions replace the list that loadedFields() refers to; the copy
        // keeps the database id used for the delete at the end.
        const auto added = loadedFields().last();
        QCOMPARE(added.label, QStringLiteral("Humidité %"));
        QCOMPARE(added.fieldType, FieldType::number);

        m_cubit->toggleVisibility(added);
        QTRY_VERIFY(isLoaded() && !loadedFields().last().isVisible);
        // Toggling edits the existing row in place, so the count stays at 6.
        QCOMPARE(loadedFields().size(), 6);

        m_cubit->updateLabel(loadedFields().last(), QStringLiteral("  Taux d'humidité  "));
        // The surrounding spaces are stored as given, showing that labels are not trimmed.
        QTRY_VERIFY(isLoaded() && loadedFields().last().label == QStringLiteral("  Taux d'humidité  "));
        QVERIFY(!loadedFields().last().isVisible);

        // An empty label breaks the minimum-length rule. The state becomes an error carrying that
        // rule's message, and the stored label stays as it was.
        m_cubit->updateLabel(loadedFields().last(), QString());
        QTRY_VERIFY(!errorMessage().isEmpty());
        QVERIFY2(errorMessage().contains(QStringLiteral("Must at least be 1 characters long.")),
                 qPrintable(errorMessage()));
        QCOMPARE(m_repository->getWeighingFields()->last().label, QStringLiteral("  Taux d'humidité  "));

        m_cubit->deleteField(*added.id);
        QTRY_VERIFY(isLoaded());
        QCOMPARE(loadedFields().size(), 5);
    }

    // Once the table is empty, the next load seeds the five defaults again, just as for a new
    // database.
    void deletingEveryFieldBringsTheDefaultsBack()
    {
        m_cubit->loadFields();
        QTRY_VERIFY(isLoaded());
        const auto stored = m_repository->getWeighingFields();
        QVERIFY(stored.has_value());
        for (const auto &field : *stored) {
            QVERIFY(m_repository->deleteWeighingField(*field.id).has_value());
        }
        m_cubit->loadFields();
        QTRY_VERIFY(isLoaded());
        QCOMPARE(loadedFields().size(), 5);
    }

    void exportWritesCompactJsonInKeyOrder()
    {
        m_cubit->loadFields();
        QTRY_VERIFY(isLoaded());
        auto first = loadedFields().first();
        // A double quote, a percent sign and a non-ASCII letter test the escaping. The expected
        // bytes show the quote written as \" and é written as raw UTF-8.
        m_cubit->updateLabel(first, QStringLiteral("Provenance \"zone\" 100% é"));
        QTRY_VERIFY(isLoaded() && loadedFields().first().label.startsWith(QStringLiteral("Provenance \"")));

        const QString file = path(QStringLiteral("config_pesee.json"));
        // 5000 bytes are written first, so a smaller size afterwards proves the export replaced
        // the file rather than writing over its start.
        writeFile(file, QByteArray(5000, 'x')); // an existing file is replaced
        m_cubit->exportConfiguration([&] { return file; });
        QTRY_VERIFY(QFile(file).size() < 5000);
        QFile exported(file);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QByteArray bytes = exported.readAll();
        // Keys come in a fixed order: fieldName, label, isVisible, isRequired, fieldType,
        // displayOrder. A field without options ends right after displayOrder, with no options
        // key.
        QVERIFY(bytes.startsWith(
            QStringLiteral(
                "[{\"fieldName\":\"origin\",\"label\":\"Provenance \\\"zone\\\" 100% é\",\"isVisible\":true,"
                "\"isRequired\":false,\"fieldType\":\"text\",\"displayOrder\":1},{\"fieldName\":\"transporter\"")
                .toUtf8()));
        QVERIFY(!bytes.contains('\n'));
        // Database ids are not exported, so the file does not depend on the installation it came
        // from.
        QVERIFY(!bytes.contains("\"id\""));
        QVERIFY(isLoaded()); // a successful export changes no state
    }

    void exportDoesNothingUnlessLoadedOrWhenCancelled()
    {
        // Records whether the path callback ran at all, which is what opens the dialog in the real
        // screen.
        bool asked = false;
        m_cubit->exportConfiguration([&] {
            asked = true;
            return path(QStringLiteral("never.json"));
        });
        QVERIFY(!asked); // Initial: no dialog at all

        m_cubit->loadFields();
        m_cubit->exportConfiguration([&] {
            asked = true;
            return path(QStringLiteral("never.json"));
        });
        QVERIFY(!asked); // still loading
        QTRY_VERIFY(isLoaded());

        QList<WeighingFormFieldsState> seen;
        m_cubit->listen([&](const WeighingFormFieldsState &state) { seen << state; });
        // An empty path counts as a cancelled dialog. After the 50 ms wait no state has been
        // emitted and no file has been written.
        m_cubit->exportConfiguration([] { return QString(); });
        QTest::qWait(50);
        QVERIFY(seen.isEmpty());
        QVERIFY(!QFile::exists(path(QStringLiteral("never.json"))));
    }

    void exportToAnUnwritablePlaceIsReported()
    {
        m_cubit->loadFields();
        QTRY_VERIFY(isLoaded());
        // The directory does not exist, so the file cannot be opened. The failure arrives as an
        // error state with the export prefix.
        m_cubit->exportConfiguration([&] { return path(QStringLiteral("missing-dir/config.json")); });
        QTRY_VERIFY(errorMessage().startsWith(QStringLiteral("Erreur d'exportation: ")));
    }

    void exportThenImportRoundTripsThroughAFile()
    {
        m_cubit->loadFields();
        QTRY_VERIFY(isLoaded());
        WeighingFormFieldEntity moisture;
        moisture.fieldName = QStringLiteral("humidite");
        // A backslash in the label must be escaped in JSON, and the round trip checks that it
        // comes back the same.
        moisture.label = QStringLiteral("Humidité \\ % _");
        moisture.fieldType = FieldType::number;
        moisture.isVisible = false;
        moisture.isRequired = true;
        moisture.displayOrder = 10;
        m_cubit->addField(moisture);
        QTRY_COMPARE(loadedFields().size(), 6);
        // Copied before export and import, so later states cannot alter the reference list.
        const auto exportedFields = loadedFields();

        const QString file = path(QStringLiteral("config_pesee.json"));
        m_cubit->exportConfiguration([&] { return file; });
        QTRY_VERIFY(QFile::exists(file));

        // Another installation, already holding its own five defaults.
        QTemporaryDir otherDir;
        testing::TestDatabase other(otherDir.path());
        auto otherRepository = std::make_shared<ParametragesRepository>(
            std::make_shared<ParametragesLocalDataSource>(other.database, other.clock));
        WeighingFormFieldsCubit otherCubit(otherRepository);
        otherCubit.loadFields();
        QTRY_VERIFY(std::holds_alternative<WeighingFormFieldsLoaded>(otherCubit.state()));
        otherCubit.importConfiguration([&] { return file; });
        // That installation's 5 defaults plus the 6 fields in the file give 11. Importing adds
        // fields and never replaces the existing ones.
        QTRY_VERIFY(std::holds_alternative<WeighingFormFieldsLoaded>(otherCubit.state()) &&
                    std::get<WeighingFormFieldsLoaded>(otherCubit.state()).fields.size() == 11);
        QList<WeighingFormFieldEntity> imported;
        for (auto field : std::get<WeighingFormFieldsLoaded>(otherCubit.state()).fields) {
            // Ids are cleared because the receiving database assigns its own; every other member
            // must match exactly.
            field.id.reset();
            imported << field;
        }
        for (auto field : exportedFields) {
            field.id.reset();
            // Each default now appears twice, once seeded and once imported, while humidite exists
            // only in the file and appears once: 2 - 1.
            QCOMPARE(imported.count(field), 2 - (field.fieldName == QStringLiteral("humidite") ? 1 : 0));
        }

        // Importing into the installation it came from duplicates every field.
        m_cubit->importConfiguration([&] { return file; });
        // The 6 fields already there plus the 6 imported give 12, with no merging by fieldName.
        QTRY_COMPARE(loadedFields().size(), 12);
    }

    void badImportFilesStoreNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expectedText");
        // A complete valid element. The rows below break it in one way each, and the expected text
        // must appear in the error.
        const QByteArray good =
            R"({"fieldName":"a","label":"A","isVisible":true,"isRequired":false,"fieldType":"text","displayOrder":3})";
        QTest::newRow("not json") << QByteArray("config: oui") << QStringLiteral("JSON invalide");
        // The array is never closed, so parsing fails before any field is looked at.
        QTest::newRow("truncated") << QByteArray("[" + good) << QStringLiteral("JSON invalide");
        QTest::newRow("object at top") << good << QStringLiteral("liste");
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("vide");
        // The second element is the number 3. Elements are counted from 1 in the message.
        QTest::newRow("element not object") << QByteArray("[" + good + ",3]") << QStringLiteral("élément 2");
        QTest::newRow("missing key")
            << QByteArray(R"([{"fieldName":"a","label":"A","isVisible":true,"isRequired":false,"fieldType":"text"}])")
            << QStringLiteral("\"displayOrder\" manquante");
        QTest::newRow("decimal order")
            << QByteArray(
                   R"([{"fieldName":"a","label":"A","isVisible":true,"isRequired":false,"fieldType":"text","displayOrder":2.0}])")
            << QStringLiteral("\"displayOrder\" doit être un nombre entier");
        QTest::newRow("string order")
            << QByteArray(
                   R"([{"fieldName":"a","label":"A","isVisible":true,"isRequired":false,"fieldType":"text","displayOrder":"2"}])")
            << QStringLiteral("\"displayOrder\"");
        QTest::newRow("string flag")
            << QByteArray(
                   R"([{"fieldName":"a","label":"A","isVisible":"true","isRequired":false,"fieldType":"text","displayOrder":2}])")
            << QStringLiteral("\"isVisible\" doit être un booléen");
        QTest::newRow("null label")
            << QByteArray(
                   R"([{"fieldName":"a","label":null,"isVisible":true,"isRequired":false,"fieldType":"text","displayOrder":2}])")
            << QStringLiteral("\"label\"");
        QTest::newRow("deep nesting") << QByteArray(100000, '[') << QStringLiteral("imbrication");
        QTest::newRow("more fields than a form holds")
            << QByteArray("[" + (good + ",").repeated(kMaxWeighingFormFields) + good + "]")
            << QStringLiteral("plus de 10000 champs");
        QTest::newRow("more values than such fields")
            << QByteArray("[{\"extra\":[" + QByteArray("0,").repeated(200000) + "0]}]")
            << QStringLiteral("trop de valeurs");
        QTest::newRow("larger than the largest export")
            << QByteArray("[\"" + QByteArray(form_configuration::kMaxFileBytes, 'x') + "\"]")
            << QStringLiteral("dépasse");
        QTest::newRow("label over 100 characters")
            << QByteArray(R"([{"fieldName":"a","label":")" + QByteArray(101, 'e') +
                          R"(","isVisible":true,"isRequired":false,"fieldType":"text","displayOrder":2}])")
            << QStringLiteral("Must at most be 100 characters long.");
        // The second element breaks the table's length rule: the first one
        // must not stay behind either.
        QTest::newRow("rolled back")
            << QByteArray(
                   "[" + good +
                   R"(,{"fieldName":"b","label":"","isVisible":true,"isRequired":false,"fieldType":"text","displayOrder":4}])")
            << QStringLiteral("Must at least be 1 characters long.");
    }
    // Each row starts from the five stored defaults. Having exactly 5 rows afterwards shows that a
    // failed import left no partial fields behind, including in the "rolled back" row.
    void badImportFilesStoreNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expectedText);
        m_cubit->loadFields();
        QTRY_VERIFY(isLoaded());
        const QString file = path(QStringLiteral("import.json"));
        writeFile(file, content);
        m_cubit->importConfiguration([&] { return file; });
        QTRY_VERIFY(!errorMessage().isEmpty());
        QVERIFY2(errorMessage().startsWith(QStringLiteral("Erreur d'importation: ")), qPrintable(errorMessage()));
        QVERIFY2(errorMessage().contains(expectedText), qPrintable(errorMessage()));
        QCOMPARE(m_repository->getWeighingFields()->size(), 5);
    }

    // The export of the largest form the program is built for, with the
    // longest names and labels there are (every character written as a
    // six-byte escape), is within the bound and imports again whole.
    void largestExportImportsAgain()
    {
        QList<WeighingFormFieldEntity> largest;
        for (int i = 0; i < kMaxWeighingFormFields; ++i) {
            WeighingFormFieldEntity field;
            field.fieldName = QString(100, QChar(0x01));
            field.label = QString(100, QChar(0x1f));
            field.isVisible = false;
            field.isRequired = false;
            field.fieldType = FieldType::standard;
            // Values near the minimum, such as -9223372036854775808 when i is 0, have the longest
            // decimal form, 20 characters, so every number is at its widest.
            field.displayOrder = std::numeric_limits<qint64>::min() + i;
            largest << field;
        }
        const QByteArray exported = form_configuration::encode(largest);
        QVERIFY(exported.size() <= form_configuration::kMaxFileBytes);
        // Being within 10 bytes of the bound shows that kMaxFileBytes is this worst-case export
        // and leaves no slack.
        QVERIFY(exported.size() > form_configuration::kMaxFileBytes - 10); // the bound is that export, not more
        const auto decoded = form_configuration::decode(exported);
        QVERIFY2(decoded.ok(), qPrintable(decoded.error));
        QCOMPARE(decoded.fields, largest);

        // Through the screen's state holder, into a form holding its defaults.
        m_cubit->loadFields();
        QTRY_VERIFY(isLoaded());
        QList<WeighingFormFieldEntity> typical;
        for (int i = 0; i < kMaxWeighingFormFields; ++i) {
            WeighingFormFieldEntity field;
            field.fieldName = QStringLiteral("champ_%1").arg(i);
            field.label = QStringLiteral("Champ n° %1").arg(i);
            field.displayOrder = 10 + i;
            typical << field;
        }
        const QString file = path(QStringLiteral("grand.json"));
        writeFile(file, form_configuration::encode(typical));
        // The typical form still goes over 1 MiB, so the import runs on a large file through the
        // cubit and not just through decode.
        QVERIFY(QFileInfo(file).size() > 1024 * 1024);
        m_cubit->importConfiguration([&] { return file; });
        // Storing this many rows can be slow, so the wait is raised to 60 s. The expected count is
        // the imported fields plus the 5 defaults.
        QTRY_COMPARE_WITH_TIMEOUT(loadedFields().size(), kMaxWeighingFormFields + 5, 60000);
        // Orders 10 + i run upward, so the field with the highest index sorts last.
        QCOMPARE(loadedFields().last().label, QStringLiteral("Champ n° %1").arg(kMaxWeighingFormFields - 1));
    }

    void importOfAMissingFileOrCancelledDialog()
    {
        m_cubit->loadFields();
        QTRY_VERIFY(isLoaded());
        // An empty path is a cancel: after the wait the state is still Loaded and no error has
        // been raised.
        m_cubit->importConfiguration([] { return QString(); });
        QTest::qWait(50);
        QVERIFY(isLoaded());
        m_cubit->importConfiguration([&] { return path(QStringLiteral("absent.json")); });
        QTRY_VERIFY(errorMessage().startsWith(QStringLiteral("Erreur d'importation: ")));
    }

    void importReadsTypesAndIgnoresUnknownKeys()
    {
        m_cubit->loadFields();
        QTRY_VERIFY(isLoaded());
        const QString file = path(QStringLiteral("types.json"));
        writeFile(
            file,
            R"( [ {"label":"Lot","fieldName":"origin","isVisible":false,"isRequired":true,"fieldType":"standard","displayOrder":0,"extra":[1.5,{"a":null}]},
                             {"fieldName":"grade","label":"Qualit\u00e9","isVisible":true,"isRequired":false,"fieldType":"select","displayOrder":-7},
                             {"fieldName":"x y","label":"Autre","isVisible":true,"isRequired":false,"fieldType":"date","displayOrder":99} ] )");
        m_cubit->importConfiguration([&] { return file; });
        // The 5 defaults plus the 3 imported fields give 8.
        QTRY_COMPARE(loadedFields().size(), 8);
        const auto fields = loadedFields();
        // Fields sort by displayOrder: -7 comes first, then 0, then the defaults at 1 to 5, then
        // 99.
        QCOMPARE(fields.first().label, QStringLiteral("Qualité")); // order -7 sorts first
        QCOMPARE(fields.first().fieldType, FieldType::select);
        QCOMPARE(fields.at(1).label, QStringLiteral("Lot"));
        QCOMPARE(fields.at(1).fieldType, FieldType::standard);
        QVERIFY(!fields.at(1).isVisible);
        QVERIFY(fields.at(1).isRequired);
        QCOMPARE(fields.last().fieldName, QStringLiteral("x y"));
        // A type name with no matching FieldType, here "date", is read as text.
        QCOMPARE(fields.last().fieldType, FieldType::text);
    }

    void escapedCharactersSurviveExportAndImport()
    {
        // A surrogate pair is one character; a lone surrogate cannot be
        // written as UTF-8 and is read as U+FFFD, so an export and a new
        // import give back the same text.
        // (No raw string here: moc misreads \" inside one.)
        const QByteArray file = "[{\"fieldName\":\"c\\u00e9\",\"label\":\"\\ud83c\\udf3e \\ud800 \\\"q\\\" \\\\ \\n\","
                                "\"isVisible\":true,\"isRequired\":false,\"fieldType\":\"text\",\"displayOrder\":1}]";
        // Calls the codec directly, with no cubit or database, to test escapes on their own.
        const auto decoded = form_configuration::decode(file);
        QVERIFY2(decoded.ok(), qPrintable(decoded.error));
        QCOMPARE(decoded.fields.first().fieldName, QStringLiteral("cé"));
        QCOMPARE(decoded.fields.first().label, QStringLiteral("🌾 \uFFFD \"q\" \\ \n"));
        // Encoding the decoded fields and decoding them again gives equal fields, so the
        // replacement character and the escaped quote, backslash and newline survive another
        // export.
        const auto again = form_configuration::decode(form_configuration::encode(decoded.fields));
        QVERIFY(again.ok());
        QCOMPARE(again.fields, decoded.fields);
    }

    void storedOptionsThatAreNotAnArrayFailTheLoad()
    {
        m_cubit->loadFields();
        QTRY_VERIFY(isLoaded());
        {
            // A separate connection bypasses the repository to store a JSON object where an array
            // is expected. The block closes that connection before the cubit reads again.
            SQLite::Database raw(m_db->filePath().toStdString(), SQLite::OPEN_READWRITE);
            raw.exec("UPDATE weighing_form_fields SET options = '{\"a\":1}' WHERE field_name = 'origin'");
        }
        // The malformed options make the whole load end in an error state, not a list that leaves
        // the bad field out.
        m_cubit->loadFields();
        QTRY_VERIFY(!errorMessage().isEmpty());
    }
};

// Runs the tests with an application object that has no GUI. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(WeighingFormFieldsTest)
#include "tst_weighing_form_fields.moc"
