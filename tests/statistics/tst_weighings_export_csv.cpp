/*
 * Checks the accountant's CSV export end to end. The export service writes a file for a fixed
 * clock into a temporary folder. An external Python process then parses it with the settings a
 * French spreadsheet uses, and the test compares the parsed rows field by field. A second case
 * calls writeWeighingsCsv directly on an in-memory buffer to check that twenty thousand records
 * all reach the output. The temporary folder lives as long as the test object, and initTestCase
 * skips the whole case when python3 is not on the path, so readBack can assume the interpreter
 * exists.
 */
#include "features/statistics/data/documents/weighings_export_service.h"
#include "features/statistics/data/services/weighings_export_csv.h"
#include "support/test_environment.h"
#include "weighings_fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvola;
using namespace statistics_testing;

// The CSV export for the accountant, written by the export service as the
// list's button does and read back by a CSV reader that no one here wrote
// (Python's csv module, with the settings of a French spreadsheet: UTF-8
// with its mark, semicolons).
class WeighingsExportCsvTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The rows as the reader gives them.
    static QList<QStringList> readBack(const QString &path)
    {
        // Runs a short script through python3 -c with the file path as its argument. utf-8-sig
        // drops the leading byte order mark, and newline='' lets the csv module keep line breaks
        // that sit inside quoted fields. The parsed rows are printed as one JSON array of string
        // arrays.
        QProcess reader;
        reader.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import csv, json, sys\n"
                                     "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                     "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n"),
                      path});
        // A reader that takes longer than 30 seconds or exits non-zero logs its error output and
        // yields no rows, so the row count check fails instead of the test hanging.
        if (!reader.waitForFinished(30000) || reader.exitCode() != 0) {
            qWarning() << reader.readAllStandardError();
            return {};
        }
        QList<QStringList> rows;
        // Each inner JSON array becomes one row; a value that is not a string would come back as
        // an empty QString through toString.
        for (const QJsonValue &row : QJsonDocument::fromJson(reader.readAllStandardOutput()).array()) {
            QStringList fields;
            for (const QJsonValue &field : row.toArray()) {
                fields << field.toString();
            }
            rows << fields;
        }
        return rows;
    }

private slots:
    void initTestCase()
    {
        // QSKIP in initTestCase skips every test function of this class, not only this one.
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) {
            QSKIP("python3 (its csv reader) is missing: scripts/setup-deps.sh installs it");
        }
    }

    void aSpreadsheetReadsEveryColumnAndTheAmount()
    {
        // The fake clock's instant, seconds included, is what names the written file below.
        const QDateTime now = at(2024, 3, 15, 10, 0, 7);
        QList<WeighingEntity> records;
        // The farmer's name holds both the delimiter and double quotes, so it comes back whole
        // only if the writer quotes the field in a way Python's reader undoes.
        WeighingEntity paid = weighing({.code = QStringLiteral("20240315-0001"),
                                        .date1 = at(2024, 3, 15, 8, 0),
                                        .date2 = at(2024, 3, 15, 9, 30),
                                        .farmer = QStringLiteral("Kouamé; \"Yao\""),
                                        .product = QStringLiteral("Cacao"),
                                        .weight1 = 1500.0,
                                        .net = 1000.0});
        // The amount uses the refracted weight, not the net: 1500 × 950 gives 1425000,00, where
        // the net of 1000 would have given 1500000.
        paid.refraction = 5.0;
        paid.refractedWeight = 950.0;
        paid.productPrice = 1500.0;
        records << paid;
        // A pending record with no second date and no product. Its row shows the first date, a
        // dash for the product, the first weight in place of the net, and no amount. Its name
        // starts with '=' and comes back with a leading apostrophe.
        records << weighing({.code = QStringLiteral("20240315-0002"),
                             .status = WeighingStatus::inProgress,
                             .date1 = at(2024, 3, 15, 9, 45),
                             .farmer = QStringLiteral("=HYPERLINK(\"http://x\")"),
                             .weight1 = 880.5});
        // Completed but without a product price, and with a line break inside the name. The net
        // 200.26 is written with one decimal and a comma, 200,3, and the amount column stays
        // empty.
        WeighingEntity noPrice = weighing({.code = QStringLiteral("20240314-0003"),
                                           .date1 = at(2024, 3, 14, 7, 0),
                                           .date2 = at(2024, 3, 14, 7, 20),
                                           .farmer = QStringLiteral("Awa\nTraoré"),
                                           .product = QStringLiteral("Café"),
                                           .weight1 = 700.0,
                                           .net = 200.26});
        records << noPrice;

        const QString documents = m_dir.path();
        // The documents-folder provider points into the temporary folder, so nothing is written
        // under the user's real documents.
        WeighingsExportService service(std::make_shared<testing::FakeClock>(now), [documents] { return documents; });
        const auto written = service.write(WeighingsExportKind::Csv, WeighingsFilter{}, WeighingsSelection(records));
        // write returns either the path of the file or an error; on failure, the error message
        // becomes the test's failure text.
        QVERIFY2(written.has_value(), written ? "" : qPrintable(written.error().message));
        // Traced from the clock: 2024-03-15 10:00:07 gives pesees_2024-03-15_10-00-07.csv.
        QCOMPARE(QFileInfo(*written).fileName(), QStringLiteral("pesees_2024-03-15_10-00-07.csv"));

        QFile file(*written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The first three bytes must be the UTF-8 byte order mark, and the next check wants CRLF
        // line endings.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.contains("\r\n"));

        const QList<QStringList> rows = readBack(*written);
        // A header plus one row per record; the line break inside the third farmer's name must not
        // split it into an extra row.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0), (QStringList{"Code", "Date", "Client", "Produit", "Poids net (kg)", "1ère pesée (kg)",
                                          "Statut", "Montant (FCFA)"}));
        // 1500 FCFA/kg × 950 kg after refraction.
        QCOMPARE(rows.at(1), (QStringList{"20240315-0001", "15/03/2024 09:30", "Kouamé; \"Yao\"", "Cacao", "1000,0", "",
                                          "Terminée", "1425000,00"}));
        // Pending: its first weight, no amount yet; a formula stays a name.
        QCOMPARE(rows.at(2), (QStringList{"20240315-0002", "15/03/2024 09:45", "'=HYPERLINK(\"http://x\")", "-", "",
                                          "880,5", "En attente", ""}));
        QCOMPARE(rows.at(3), (QStringList{"20240314-0003", "14/03/2024 07:20", "Awa\nTraoré", "Café", "200,3", "",
                                          "Terminée", ""}));
    }

    // Written in chunks: a long list is whole, line for line.
    void aLongListIsWrittenWhole()
    {
        QList<WeighingEntity> records;
        // Codes are zero-padded to five digits so the 20000 records stay distinct; each one is
        // completed, with no product and no price.
        for (int i = 0; i < 20000; ++i) {
            records << weighing({.code = QStringLiteral("20240315-%1").arg(i, 5, 10, QLatin1Char('0')),
                                 .date2 = at(2024, 3, 15, 9, 0),
                                 .farmer = QStringLiteral("Producteur %1").arg(i),
                                 .weight1 = 1500.0,
                                 .net = 1000.0});
        }
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // A std::nullopt return from writeWeighingsCsv means no error was reported for the buffer.
        QCOMPARE(writeWeighingsCsv(buffer, WeighingsSelection(records)), std::nullopt);
        // One line per record plus the header, 20000 + 1 = 20001 line endings, so no chunk was
        // dropped or written twice.
        QCOMPARE(buffer.data().count("\r\n"), 20001);
        // The last record ends the buffer in full: a dash for the product, net 1000,0, an empty
        // first weight, the status, an empty amount, then the final line ending.
        QVERIFY(buffer.data().endsWith("Producteur 19999;-;1000,0;;Terminée;\r\n"));
    }
};

QTEST_GUILESS_MAIN(WeighingsExportCsvTest)
#include "tst_weighings_export_csv.moc"
