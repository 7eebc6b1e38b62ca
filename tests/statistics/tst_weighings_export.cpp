/*
 * Tests the weighings export: the PDF, Word (HTML) and CSV writers, and the service that turns an
 * export into a file in the documents directory. A fixed three-record fixture (completed, pending,
 * voided) carries markup in its names. It is checked three ways: line by line against the expected
 * Word HTML, through the text that the external pdftotext tool reads back from the PDF, and
 * through the CSV bytes. PagedRows feeds rows page by page and counts every page read, so tests
 * can prove how many passes each writer makes and how it reacts to rows changing or reads failing.
 * The service tests cover file naming, permissions, keeping an earlier file under a failed write,
 * progress, cancellation and the thread the opener runs on.
 */
#include "features/statistics/data/documents/weighings_export_pdf.h"
#include "features/statistics/data/documents/weighings_export_service.h"
#include "features/statistics/data/services/weighings_export_csv.h"
#include "features/statistics/data/services/weighings_export_word.h"
#include "support/test_environment.h"
#include "weighings_fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <sys/resource.h>

using namespace tarvola;
using namespace statistics_testing;

// Registers the filter with Qt's meta-type system so it can be a QTest data column read back by
// QFETCH.
Q_DECLARE_METATYPE(tarvola::WeighingsFilter)

namespace {

// The single "now" of every test: footers read "Généré le 15/03/2024 à 10:00" and service file
// names carry the stamp 2024-03-15_10-00-00.
const QDateTime kNow = at(2024, 3, 15, 10, 0);

// A completed record whose farmer's name holds markup characters, a pending
// one, and a voided one whose names are blank and whose reason holds markup.
WeighingEntity voided()
{
    // The fields are positional: code, status, first date, no second date, a blank farmer name, a
    // null product and no weights. The expected output shows "-" for both names and "- kg (1ère)"
    // for the weight. With no second date, the row shows the first date, 14/03/2024 16:45.
    WeighingEntity entity = weighing({"20240314-0007",
                                      WeighingStatus::cancelled,
                                      at(2024, 3, 14, 16, 45),
                                      {},
                                      QStringLiteral("  "),
                                      QString(),
                                      {},
                                      {}});
    // Markup in the reason checks escaping: the Word cell expects "camion &lt;reparti&gt;", while
    // the PDF text shows it raw.
    entity.cancellationReason = QStringLiteral("camion <reparti>");
    // Time and user name appear in the status cell as "Annulée le 14/03/2024 à 17:05 par awa"; the
    // cell uses the name and not the numeric id.
    entity.cancelledAt = at(2024, 3, 14, 17, 5);
    entity.cancelledBy = 3;
    entity.cancelledByName = QStringLiteral("awa");
    return entity;
}

// Order matters: the Word body expects the rows in this order, and manyRecords picks kinds by
// index modulo 3. Summary numbers follow from it: 3 in total, 1 completed, 1 pending, 1 voided.
// The total weight is 1200.0 kg because only the completed record has a net weight; the pending
// 850.5 kg is a first weight only.
QList<WeighingEntity> fixture()
{
    return {
        weighing({"20240315-0001", WeighingStatus::completed, at(2024, 3, 15, 8), at(2024, 3, 15, 9, 30),
                  "<b>Awa</b> & Fils", "Cacao", 1500, 1200}),
        weighing({"20240315-0002",
                  WeighingStatus::inProgress,
                  at(2024, 3, 15, 10, 5),
                  {},
                  "Kofi \"Le Grand\"",
                  "Café",
                  850.5,
                  {}}),
        voided(),
    };
}

// Sets every filter field. The records handed to the writers are not filtered by it; it only adds
// the filter line, where inProgress reads "En attente" and the farmer name is HTML-escaped.
WeighingsFilter fullFilter()
{
    WeighingsFilter filter;
    filter.startDate = QDate(2024, 3, 1);
    filter.endDate = QDate(2024, 3, 15);
    filter.farmerName = QStringLiteral("<b>Awa</b> & Fils");
    filter.productName = QStringLiteral("Cacao");
    filter.status = WeighingStatus::inProgress;
    return filter;
}

// Expected Word lines up to and including the heading table. The test inserts the filter line
// after these only when a filter is set.
QStringList wordHead()
{
    return {
        "<html>",
        "<head>",
        "<meta charset=\"UTF-8\">",
        "<style>",
        "body { font-family: Arial, sans-serif; margin: 0; }",
        ".heading { width: 100%; border-bottom: 2px solid #2e7d32; margin-bottom: 8px; }",
        ".brand { color: #2e7d32; font-size: 20px; font-weight: bold; }",
        ".list-title { color: #333; font-size: 16px; font-weight: bold; text-align: right; }",
        ".filters { color: #666; font-size: 12px; margin-bottom: 12px; }",
        ".summary { width: 100%; background: #e8f5e9; margin-bottom: 12px; }",
        ".summary-item { text-align: center; padding: 6px; }",
        ".summary-value { font-size: 18px; font-weight: bold; color: #2e7d32; }",
        ".summary-label { font-size: 11px; color: #666; }",
        ".list { width: 100%; border-collapse: collapse; }",
        "th { background: #2e7d32; color: white; padding: 4px; text-align: left; font-size: 12px; }",
        "td { border-bottom: 1px solid #ddd; padding: 4px; font-size: 11px; }",
        ".status-completed { color: #2e7d32; }",
        ".status-pending { color: #f57c00; }",
        ".status-cancelled { color: #d32f2f; }",
        ".footer { margin-top: 16px; font-size: 10px; color: #999; text-align: right; }",
        "</style>",
        "</head>",
        "<body>",
        "<table class=\"heading\" width=\"100%\" cellspacing=\"0\" cellpadding=\"4\"><tr><td "
        "class=\"brand\">Tarvola</td><td class=\"list-title\" align=\"right\">Liste des pesées</td></tr></table>",
    };
}

// Expected Word lines from the summary to the end of the document. The final empty string is what
// splitting on '\n' yields after the output's last line feed.
QStringList wordBody()
{
    return {
        "<table class=\"summary\" width=\"100%\" cellspacing=\"0\" cellpadding=\"6\"><tr>",
        "<td class=\"summary-item\" align=\"center\"><div class=\"summary-value\">3</div><div "
        "class=\"summary-label\">Total pesées</div></td>",
        "<td class=\"summary-item\" align=\"center\"><div class=\"summary-value\">1</div><div "
        "class=\"summary-label\">Terminées</div></td>",
        "<td class=\"summary-item\" align=\"center\"><div class=\"summary-value\">1</div><div "
        "class=\"summary-label\">En attente</div></td>",
        "<td class=\"summary-item\" align=\"center\"><div class=\"summary-value\">1</div><div "
        "class=\"summary-label\">Annulées</div></td>",
        "<td class=\"summary-item\" align=\"center\"><div class=\"summary-value\">1200.0 kg</div><div "
        "class=\"summary-label\">Poids total</div></td>",
        "</tr></table>",
        "<table class=\"list\" width=\"100%\" cellspacing=\"0\" cellpadding=\"4\">",
        "<thead><tr><th width=\"16%\">Code</th><th width=\"17%\">Date</th><th width=\"15%\">Client</th>"
        "<th width=\"10%\">Produit</th><th width=\"16%\">Poids net</th><th width=\"14%\">Montant</th>"
        "<th width=\"12%\">Statut</th></tr></thead>",
        "<tr>",
        "<td>20240315-0001</td>",
        "<td>15/03/2024 09:30</td>",
        "<td>&lt;b&gt;Awa&lt;/b&gt; &amp; Fils</td>",
        "<td>Cacao</td>",
        "<td style=\"text-align: right;\">1200.0 kg</td>",
        "<td style=\"text-align: right;\">-</td>",
        "<td class=\"status-completed\">Terminée</td>",
        "</tr>",
        "<tr>",
        "<td>20240315-0002</td>",
        "<td>15/03/2024 10:05</td>",
        "<td>Kofi &quot;Le Grand&quot;</td>",
        "<td>Café</td>",
        "<td style=\"text-align: right;\">850.5 kg (1ère)</td>",
        "<td style=\"text-align: right;\">-</td>",
        "<td class=\"status-pending\">En attente</td>",
        "</tr>",
        "<tr>",
        "<td>20240314-0007</td>",
        "<td>14/03/2024 16:45</td>",
        "<td>-</td>",
        "<td>-</td>",
        "<td style=\"text-align: right;\">- kg (1ère)</td>",
        "<td style=\"text-align: right;\">-</td>",
        "<td class=\"status-cancelled\">Annulée le 14/03/2024 à 17:05 par awa, motif : camion &lt;reparti&gt;</td>",
        "</tr>",
        "</table>",
        "<div class=\"footer\">Généré le 15/03/2024 à 10:00 par Tarvola</div>",
        "</body>",
        "</html>",
        "", // after the last line feed
    };
}

// Pipes the PDF through pdftotext on stdin and stdout; -layout keeps columns on shared lines,
// which the row and summary checks rely on. Failures land in *error and the caller asserts it
// stays empty.
QString pdfText(const QByteArray &pdf, QString *error)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-"), QStringLiteral("-")});
    // If the tool cannot start within 10 s, the message names the package that provides it, so a
    // missing tool reads as an environment problem.
    if (!process.waitForStarted(10000)) {
        *error = QStringLiteral("pdftotext absent (paquet poppler-utils)");
        return {};
    }
    process.write(pdf);
    // Closing stdin gives pdftotext its end of input; without it the tool would wait for more data
    // until the timeout.
    process.closeWriteChannel();
    process.waitForFinished(30000);
    // A non-zero exit puts the tool's stderr into *error, but whatever reached stdout is still
    // returned.
    if (process.exitCode() != 0) {
        *error = QString::fromLocal8Bit(process.readAllStandardError());
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Paints the records into an in-memory buffer with the fixed clock; returns an empty array when
// the writer reports an error.
QByteArray paintPdf(const WeighingsFilter &filter, const QList<WeighingEntity> &records)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const auto error = writeWeighingsPdf(buffer, filter, WeighingsSelection(records), kNow);
    return error ? QByteArray() : buffer.data();
}

// Many records of every kind, each with a code of its own.
QList<WeighingEntity> manyRecords(int count)
{
    // Builds `count` records that cycle through the three fixture kinds, each with a distinct
    // zero-padded code; for i = 7 the code is "R00007".
    QList<WeighingEntity> records;
    for (int i = 0; i < count; ++i) {
        // fixture() is rebuilt on every iteration, so each record starts from a fresh copy.
        WeighingEntity record = fixture().at(i % 3);
        record.weighingCode = QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0'));
        // Only the completed kind (i % 3 == 0) has a net weight, and it gets a different one each
        // time; i = 3 gives 1003 g over 1000, i.e. 1000.3.
        if (record.netWeight) {
            record.netWeight = 1000.0 + i * 0.1;
        }
        records << record;
    }
    return records;
}

// Rows read as storage hands them: `pageSize` at a time, each walk reading
// `records()` again; counts the pages read and fails the walk at page
// `failAt` (none by default).
struct PagedRows {
    // Called again at the start of every walk, so a test can hand back a different list on a later
    // pass.
    std::function<QList<WeighingEntity>()> records;
    int pageSize = 100;
    // Shared through a pointer because the walk lambda captures a copy of *this; the copy and the
    // test's object must count into the same counter.
    std::shared_ptr<std::atomic<int>> pagesRead = std::make_shared<std::atomic<int>>(0);
    // Compared with the counter before it is incremented, and counted across walks. With 300 rows
    // in pages of 50 (6 per walk), failAt = 4 fails the fifth page of the first walk.
    int failAt = -1;
    // A pause before each page; it slows a walk enough for the progress test to watch percentages
    // rise and cancel midway.
    int pageDelayMs = 0;

    // Wraps the walk and the announced row count; the count lets the consumer compare it with what
    // a walk actually delivers.
    WeighingsExportRows rows(qsizetype expected) const
    {
        return WeighingsExportRows(
            [*this](const WeighingsExportRows::OnPage &onPage) -> Result<bool> {
                const QList<WeighingEntity> all = records();
                for (qsizetype from = 0; from < all.size(); from += pageSize) {
                    // fetch_add returns the previous value, so the first page read is number 0.
                    if (pagesRead->fetch_add(1) == failAt) {
                        return failureOf<bool>(LocalStorageFailure(QStringLiteral("base verrouillée")));
                    }
                    if (pageDelayMs > 0) {
                        QThread::msleep(pageDelayMs);
                    }
                    // The consumer returns false to stop; the walk then ends with false rather
                    // than with a failure.
                    if (!onPage(all.mid(from, pageSize))) {
                        return false;
                    }
                }
                return true;
            },
            expected);
    }
};

// Shared data rows for the tests that run once per export kind; the kind travels as an int and is
// cast back to the enum.
void addKinds()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("pdf") << int(WeighingsExportKind::Pdf);
    QTest::newRow("word") << int(WeighingsExportKind::Word);
    QTest::newRow("csv") << int(WeighingsExportKind::Csv);
}

// Dispatches to the writer for `kind`. PDF and Word get every filter and the fixed clock; CSV
// takes only the rows.
std::optional<QString> writeKind(WeighingsExportKind kind, QIODevice &device, WeighingsExportRows &rows)
{
    switch (kind) {
    case WeighingsExportKind::Pdf:
        return writeWeighingsPdf(device, fullFilter(), rows, kNow);
    case WeighingsExportKind::Word:
        return writeWeighingsWordDocument(device, fullFilter(), rows, kNow);
    case WeighingsExportKind::Csv:
        return writeWeighingsCsv(device, rows);
    }
    // Reached only for a value outside the three enumerators.
    return std::nullopt;
}

// Collapses runs of spaces so that checks do not depend on column widths.
QString squeezed(QString text)
{
    // Only spaces and tabs are collapsed; line breaks stay, because the summary checks match "\n"
    // between values and labels.
    static const QRegularExpression spaces(QStringLiteral("[ \\t]+"));
    return text.replace(spaces, QStringLiteral(" "));
}

} // namespace

// The two exported documents and the service that writes them.
class WeighingsExportTest : public QObject {
    Q_OBJECT

    testing::TemporaryHome m_home;

private slots:
    // The head office's list holds several stations' rows: each document has
    // a "Station" column, first, with every row's station; a station's own
    // list has none. A chosen station is named among the filters.
    void theHeadOfficesDocumentsHaveAStationColumn_data()
    {
        QTest::addColumn<bool>("withStation");
        QTest::newRow("head office") << true;
        QTest::newRow("station") << false;
    }
    void theHeadOfficesDocumentsHaveAStationColumn()
    {
        // Two records share one code and differ only by station, so the station column is the only
        // thing that tells their rows apart.
        QFETCH(bool, withStation);
        QList<WeighingEntity> records;
        for (const QString &station : {QStringLiteral("NORD"), QStringLiteral("SUD")}) {
            WeighingEntity record = weighing({.code = QStringLiteral("20240315-0001"),
                                              .date2 = at(2024, 3, 15, 9, 0),
                                              .farmer = QStringLiteral("Awa"),
                                              .weight1 = 1500.0,
                                              .net = 1000.0});
            record.stationCode = station;
            records << record;
        }
        // Each writer gets a freshly built rows object with the station column set the same way.
        const auto rows = [&] {
            WeighingsExportRows walk{WeighingsSelection(records)};
            walk.setStationColumn(withStation);
            return walk;
        };

        QBuffer csv;
        csv.open(QIODevice::WriteOnly);
        auto csvRows = rows();
        QCOMPARE(writeWeighingsCsv(csv, csvRows), std::nullopt);
        // Skips the three bytes that precede the CSV header. The lines are split on '\n' alone, so
        // each may keep a trailing '\r', which startsWith ignores.
        const QList<QByteArray> lines = csv.data().mid(3).split('\n');
        QCOMPARE(lines.at(0).startsWith("Station;Code;Date;"), withStation);
        QCOMPARE(lines.at(1).startsWith("NORD;20240315-0001;"), withStation);
        QCOMPARE(lines.at(2).startsWith("SUD;20240315-0001;"), withStation);

        QBuffer word;
        word.open(QIODevice::WriteOnly);
        auto wordRows = rows();
        QCOMPARE(writeWeighingsWordDocument(word, WeighingsFilter{}, wordRows, kNow), std::nullopt);
        // With the station column present, the Code header is 14% wide instead of the 16% seen in
        // wordBody.
        QCOMPARE(word.data().contains(">Station</th><th width=\"14%\">Code</th>"), withStation);
        // In the station layout the code cell carries nowrap, unlike the plain "<td>" of the
        // station-less list.
        QCOMPARE(word.data().contains("<tr>\n<td>SUD</td>\n<td nowrap>20240315-0001</td>"), withStation);

        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        auto pdfRows = rows();
        // The last argument is an empty company name.
        QCOMPARE(writeWeighingsPdf(pdf, WeighingsFilter{}, pdfRows, kNow, {}), std::nullopt);
        QString error;
        const QString text = pdfText(pdf.data(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The patterns allow runs of spaces because -layout pads columns to their positions.
        static const QRegularExpression header(QStringLiteral("Station +Code +Date"));
        static const QRegularExpression row(QStringLiteral("SUD +20240315-0001"));
        QCOMPARE(text.contains(header), withStation);
        QCOMPARE(text.contains(row), withStation);
        // The code must appear in either layout, so the negative checks above cannot pass just
        // because the PDF is empty.
        QVERIFY(text.contains(QStringLiteral("20240315-0001")));

        WeighingsFilter chosen;
        chosen.stationCode = QStringLiteral("NORD");
        // Given ": " as separator, a filter with only a station yields a single item naming it.
        QCOMPARE(exportFilterItems(chosen, QStringLiteral(": ")), QStringList{QStringLiteral("Station: NORD")});
    }

    void wordDocumentIsTheExpectedTextLineByLine_data()
    {
        QTest::addColumn<WeighingsFilter>("filter");
        QTest::addColumn<QString>("filterLine");
        QTest::newRow("no filter") << WeighingsFilter{} << QString();
        QTest::newRow("every filter, escaped")
            << fullFilter()
            << QStringLiteral("<div class=\"filters\"><strong>Filtres:</strong> Du 01/03/2024 | Au 15/03/2024 | "
                              "Client: &lt;b&gt;Awa&lt;/b&gt; &amp; Fils | Produit: Cacao | Statut: En attente</div>");
    }

    void wordDocumentIsTheExpectedTextLineByLine()
    {
        QFETCH(WeighingsFilter, filter);
        QFETCH(QString, filterLine);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // The writers return an optional error, so success is an empty optional.
        QVERIFY(!writeWeighingsWordDocument(buffer, filter, WeighingsSelection(fixture()), kNow));

        QStringList expected = wordHead();
        if (!filterLine.isEmpty()) {
            expected << filterLine;
        }
        expected << wordBody();
        const QStringList actual = QString::fromUtf8(buffer.data()).split(QLatin1Char('\n'));
        // Compares line by line first, so a failure points at the first differing line; the size
        // check afterwards catches missing or extra lines.
        for (qsizetype i = 0; i < std::min(actual.size(), expected.size()); ++i) {
            QCOMPARE(actual.at(i), expected.at(i));
        }
        QCOMPARE(actual.size(), expected.size());
    }

    void pdfCarriesHeaderFilterSummaryAndRows()
    {
        QString error;
        const QString text = pdfText(paintPdf(fullFilter(), fixture()), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // pdftotext's column padding varies with widths; squeezing lets the expected strings use
        // single spaces.
        const QString flat = squeezed(text);
        for (const char *expected : {
                 "Tarvola",
                 "Liste des pesées",
                 "Filtres appliqués:",
                 "Du: 01/03/2024",
                 "Au: 15/03/2024",
                 "Client: <b>Awa</b> & Fils",
                 "Produit: Cacao",
                 "Statut: En attente",
                 "Total pesées",
                 "Poids total",
                 "1200.0 kg",
                 "Code Date Client Produit Poids net Montant Statut",
                 "20240315-0001 15/03/2024 09:30 <b>Awa</b> & Fils Cacao 1200.0 kg - Terminée",
                 "20240315-0002 15/03/2024 10:05 Kofi \"Le Grand\" Café 850.5 kg (1ère) - En attente",
                 // the voiding wraps in its cell, beside the rest of the row
                 "20240314-0007 14/03/2024 16:45 - - - kg (1ère)",
                 "camion <reparti>",
                 "Généré le 15/03/2024 à 10:00",
                 "Page 1 / 1",
             }) {
            // Unlike the Word document, the PDF text shows markup in names as written, e.g.
            // "<b>Awa</b> & Fils".
            QVERIFY2(flat.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + "\n" + text));
        }
        // The voiding, wrapped in its narrow cell, whole.
        QVERIFY2(QRegularExpression(QStringLiteral("Annulée le\\s+14/03/2024\\s+à\\s.*17:05\\s+par\\s+awa, motif :"),
                                    QRegularExpression::DotMatchesEverythingOption)
                     .match(flat)
                     .hasMatch(),
                 qPrintable(flat));
        // The summary's five values, in order, on the line above their labels.
        QVERIFY2(QRegularExpression(QStringLiteral("3 1 1 1 1200\\.0 kg\\s*\\n\\s*Total pesées Terminées En attente "
                                                   "Annulées Poids total"))
                     .match(flat)
                     .hasMatch(),
                 qPrintable(flat));

        // With an empty filter the heading stays, but the "Filtres appliqués" block is left out.
        const QString unfiltered = squeezed(pdfText(paintPdf(WeighingsFilter{}, fixture()), &error));
        QVERIFY(unfiltered.contains(QStringLiteral("Liste des pesées")));
        QVERIFY(!unfiltered.contains(QStringLiteral("Filtres appliqués")));
    }

    // The documents name the station and say what each weighing is paid,
    // and the total, once a price is known.
    void documentsNameTheStationAndCarryTheAmounts()
    {
        QList<WeighingEntity> records = fixture();
        // Gives the completed record a price: 1200 kg net at 1500 makes the 1,800,000 that
        // amountText formats below.
        records[0].productPrice = 1500.0; // 1200 kg net, no refraction
        // A company name with markup: the PDF shows it raw, the Word brand cell must show it
        // escaped.
        const QString company = QStringLiteral("Coopérative <Agni> & Fils");

        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        QVERIFY(!writeWeighingsPdf(pdf, WeighingsFilter{}, WeighingsSelection(records), kNow, company));
        QString error;
        // Money's narrow no-break spaces read as spaces.
        const auto spaced = [](QString value) {
            return value.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0xA0), QLatin1Char(' '));
        };
        const QString text = squeezed(spaced(pdfText(pdf.data(), &error)));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (const QString &expected :
             {company, QStringLiteral("Liste des pesées"),
              QStringLiteral("Cacao 1200.0 kg ") + spaced(amountText(1800000)) + QStringLiteral(" Terminée"),
              QStringLiteral("Montant total"), QStringLiteral("par Tarvola")}) {
            QVERIFY2(text.contains(expected), qPrintable(expected + QLatin1Char('\n') + text));
        }
        // The amount ends the value line that sits just above the summary labels, and "Montant
        // total" follows "Poids total" among those labels.
        QVERIFY2(QRegularExpression(QStringLiteral("1200\\.0 kg ") +
                                    QRegularExpression::escape(spaced(amountText(1800000))) +
                                    QStringLiteral("\\s*\\n\\s*Total pesées.*Poids total Montant total"))
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));

        QBuffer word;
        word.open(QIODevice::WriteOnly);
        QVERIFY(!writeWeighingsWordDocument(word, WeighingsFilter{}, WeighingsSelection(records), kNow, company));
        const QString html = QString::fromUtf8(word.data());
        QVERIFY(html.contains(QStringLiteral("<td class=\"brand\">Coopérative &lt;Agni&gt; &amp; Fils</td>")));
        QVERIFY(html.contains(QStringLiteral("<td style=\"text-align: right;\">") + amountText(1800000) +
                              QStringLiteral("</td>")));
        QVERIFY(html.contains(QStringLiteral("<div class=\"summary-value\">") + amountText(1800000) +
                              QStringLiteral("</div><div class=\"summary-label\">Montant total</div>")));
    }

    void longListContinuesWithHeaderOnEveryPage()
    {
        QList<WeighingEntity> records;
        // 45 rows of one line each fill just over one page, so the document runs to exactly two
        // pages.
        for (int i = 1; i <= 45; ++i) {
            records << weighing({QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')), WeighingStatus::completed,
                                 at(2024, 3, 1, 8), at(2024, 3, 1, 9), "Awa", "Cacao", 1000, 100});
        }
        // A name too long for its column wraps inside its row; nothing is lost.
        records[3].farmerName = QStringLiteral("Coopérative agricole des planteurs réunis de la région du "
                                               "Haut-Sassandra et de ses environs immédiats");
        QString error;
        const QString text = pdfText(paintPdf(WeighingsFilter{}, records), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // pdftotext separates pages with form feeds; SkipEmptyParts drops the empty piece after
        // the last one.
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 2);
        for (int page = 0; page < 2; ++page) {
            const QString flat = squeezed(pages.at(page));
            QVERIFY(flat.contains(QStringLiteral("Tarvola")));
            QVERIFY(flat.contains(QStringLiteral("Liste des pesées")));
            QVERIFY(flat.contains(QStringLiteral("Code Date Client Produit Poids net Montant Statut")));
            QVERIFY(flat.contains(QStringLiteral("Page %1 / 2").arg(page + 1)));
        }
        // The summary is printed only on the first page, while brand, title, column headings and
        // "Page n / 2" repeat on both.
        QVERIFY(squeezed(pages.at(0)).contains(QStringLiteral("Total pesées")));
        QVERIFY(!squeezed(pages.at(1)).contains(QStringLiteral("Total pesées")));
        for (const auto &record : records) {
            // Each code appears exactly once, so no row is lost or repeated at the page break or
            // by the wrapped long name.
            QCOMPARE(text.count(record.weighingCode), 1);
        }
        QVERIFY(text.contains(QStringLiteral("Haut-Sassandra")));
        QVERIFY(text.indexOf(QStringLiteral("R001")) < text.indexOf(QStringLiteral("R045")));
    }

    // Each export is a file of its own, stamped to the second, "-2" for a
    // second one within the same second; owner-only whatever the umask.
    void serviceWritesStampedOwnerOnlyFilesThatNeverReplaceEachOther()
    {
        // The fake clock is shared with the service so the test can move time forward between
        // writes.
        auto clock = std::make_shared<testing::FakeClock>(kNow);
        const QString documents = m_home.documentsPath() + QStringLiteral("/stamped");
        WeighingsExportService service(clock, [documents] { return documents; });
        // umask(0) would let the process create files readable by all, so a 0600 result shows the
        // service sets the mode itself; the old mask is restored after the last write.
        const mode_t previous = ::umask(0);

        const auto pdf = service.write(WeighingsExportKind::Pdf, WeighingsFilter{}, WeighingsSelection(fixture()));
        QVERIFY2(pdf, pdf ? "" : qPrintable(pdf.error().message));
        QCOMPARE(*pdf, documents + QStringLiteral("/pesees_2024-03-15_10-00-00.pdf"));
        QVERIFY(QFile(*pdf).size() > 0);

        const auto first = service.write(WeighingsExportKind::Word, WeighingsFilter{}, WeighingsSelection(fixture()));
        // Same kind and same second as `first`: the name gets "-2" instead of replacing the
        // earlier file.
        const auto again =
            service.write(WeighingsExportKind::Word, WeighingsFilter{}, WeighingsSelection(fixture().mid(2)));
        // 59 s later the stamp changes to 10-00-59 and no suffix is needed.
        clock->set(kNow.addSecs(59));
        const auto later =
            service.write(WeighingsExportKind::Word, WeighingsFilter{}, WeighingsSelection(fixture().mid(2)));
        ::umask(previous);
        QVERIFY(first && again && later);
        QCOMPARE(*first, documents + QStringLiteral("/pesees_2024-03-15_10-00-00.doc"));
        QCOMPARE(*again, documents + QStringLiteral("/pesees_2024-03-15_10-00-00-2.doc"));
        QCOMPARE(*later, documents + QStringLiteral("/pesees_2024-03-15_10-00-59.doc"));
        QFile file(*first);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(file.readAll()).contains(QStringLiteral("20240315-0001")));
        // Four files: one PDF and three Word documents; no temporary file is left.
        QCOMPARE(QDir(documents).entryList(QDir::Files).size(), 4);
        for (const QString &path : {*pdf, *first, *again, *later}) {
            // Only the permission bits are compared: read and write for the owner, nothing for
            // anyone else.
            QCOMPARE(testing::modeOf(path) & 0777u, 0600u);
        }
    }

    void unwritableDirectoryIsAFailureNamingIt()
    {
        const QString blocker = m_home.path() + QStringLiteral("/not-a-directory");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        WeighingsExportService service(std::make_shared<testing::FakeClock>(kNow),
                                       [blocker] { return blocker + QStringLiteral("/Documents"); });
        const auto written = service.write(WeighingsExportKind::Pdf, WeighingsFilter{}, WeighingsSelection(fixture()));
        QVERIFY(!written);
        QVERIFY2(written.error().message.startsWith(QStringLiteral("impossible de créer le dossier")),
                 qPrintable(written.error().message));
    }

    // A disk that fills up in the middle of an export (here a file size
    // limit) must leave the earlier file of that name whole and no partial
    // or temporary file behind.
    void failedWriteKeepsTheEarlierFileWhole_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("word") << int(WeighingsExportKind::Word);
        QTest::newRow("pdf") << int(WeighingsExportKind::Pdf);
    }

    void failedWriteKeepsTheEarlierFileWhole()
    {
        QFETCH(int, kind);
        const QString documents = m_home.documentsPath() + QStringLiteral("/full-%1").arg(kind);
        QVERIFY(QDir().mkpath(documents));
        // The same name the service will pick at kNow, so the failing export targets this existing
        // file.
        const QString target = documents + QLatin1Char('/') + exportFileName(WeighingsExportKind(kind), kNow);
        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("ancien document");
        earlier.close();

        QList<WeighingEntity> records;
        // 3000 rows make a document well over the 32 KiB limit set below.
        for (int i = 0; i < 3000; ++i) {
            records << fixture().at(i % 3);
        }
        WeighingsExportService service(std::make_shared<testing::FakeClock>(kNow), [documents] { return documents; });
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // SIGXFSZ is ignored so that going over the size limit makes the write return an error
        // instead of killing the test process; the previous handler is put back afterwards.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // 32 * 1024 = 32768 bytes, the largest file this process may write while the limit holds.
        small.rlim_cur = 32 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const auto written = service.write(WeighingsExportKind(kind), WeighingsFilter{}, WeighingsSelection(records));
        // Restored before any check, because a failed check returns from the function and would
        // leave the limit in place.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(!written);
        QVERIFY2(written.error().message.contains(QStringLiteral("impossible d'écrire")),
                 qPrintable(written.error().message));
        // The system's reason, in French; its own English words are for the
        // diagnostic output only.
        QVERIFY2(written.error().message.endsWith(QStringLiteral(" : le fichier est trop grand pour ce disque")),
                 qPrintable(written.error().message));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("ancien document"));
        // Listing hidden files too proves that no temporary file is left beside the untouched
        // earlier document.
        QCOMPARE(QDir(documents).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(target).fileName()});
    }

    // Rows read page by page make the same document as the same rows held in
    // memory (the PDF compared by its text: its bytes carry the moment it
    // was written), reading each page once per pass.
    void pagedRowsMakeTheSameDocumentAsTheList_data() { addKinds(); }
    void pagedRowsMakeTheSameDocumentAsTheList()
    {
        QFETCH(int, kind);
        // 450 rows in pages of 40 make 12 page reads per walk: 11 full pages and one of 10.
        const QList<WeighingEntity> records = manyRecords(450);
        QBuffer fromList;
        fromList.open(QIODevice::WriteOnly);
        WeighingsExportRows listed{WeighingsSelection(records)};
        QCOMPARE(writeKind(WeighingsExportKind(kind), fromList, listed), std::nullopt);

        PagedRows paged{[records] { return records; }, 40};
        WeighingsExportRows rows = paged.rows(records.size());
        QBuffer fromPages;
        fromPages.open(QIODevice::WriteOnly);
        QCOMPARE(writeKind(WeighingsExportKind(kind), fromPages, rows), std::nullopt);
        // A PDF reads the rows three times, Word twice and CSV once, giving 36, 24 and 12 page
        // reads.
        const int passes = kind == int(WeighingsExportKind::Pdf) ? 3 : kind == int(WeighingsExportKind::Word) ? 2 : 1;
        QCOMPARE(paged.pagesRead->load(), passes * 12);
        if (kind == int(WeighingsExportKind::Pdf)) {
            QString error;
            const QString expected = pdfText(fromList.data(), &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QVERIFY(expected.contains(QStringLiteral("R00449")));
            QVERIFY(expected.contains(QStringLiteral("Page 1 / ")));
            // The PDF is compared by its text, since its bytes also carry the moment it was
            // written.
            QCOMPARE(pdfText(fromPages.data(), &error), expected);
        } else {
            QVERIFY(fromList.data().contains("R00449"));
            QCOMPARE(fromPages.data(), fromList.data());
        }
    }

    // A weighing recorded between two passes would leave a summary that
    // does not match the table: the document is refused and says why.
    void rowsChangingBetweenPassesAreRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("pdf") << int(WeighingsExportKind::Pdf);
        QTest::newRow("word") << int(WeighingsExportKind::Word);
    }
    void rowsChangingBetweenPassesAreRefused()
    {
        QFETCH(int, kind);
        auto walks = std::make_shared<int>(0);
        // The first walk returns the announced 120 rows and every later walk 121, so only a writer
        // that reads more than once sees the change.
        const PagedRows paged{[walks] { return manyRecords(++*walks == 1 ? 120 : 121); }, 50};
        WeighingsExportRows rows = paged.rows(120);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // The writer's error is the fixed "rows changed" text rather than a document with a
        // summary that does not match its table.
        QCOMPARE(writeKind(WeighingsExportKind(kind), buffer, rows), exportRowsChangedText());
    }

    // A read that fails midway is the export's failure; nothing is left in
    // the documents directory.
    void readFailureMidwayLeavesNoFile_data() { addKinds(); }
    void readFailureMidwayLeavesNoFile()
    {
        QFETCH(int, kind);
        const QString documents = m_home.documentsPath() + QStringLiteral("/failed-read-%1").arg(kind);
        WeighingsExportService service(std::make_shared<testing::FakeClock>(kNow), [documents] { return documents; });
        const QList<WeighingEntity> records = manyRecords(300);
        PagedRows paged{[records] { return records; }, 50};
        // With 6 pages per walk, the fifth page of the first walk fails, so the export fails
        // before any writer finishes a pass.
        paged.failAt = 4;
        WeighingsExportRows rows = paged.rows(records.size());
        const auto written = service.write(WeighingsExportKind(kind), WeighingsFilter{}, rows);
        QVERIFY(!written);
        // The storage failure reaches the caller as it was raised, not rewrapped by the service.
        QCOMPARE(written.error(), LocalStorageFailure(QStringLiteral("base verrouillée")));
        QCOMPARE(QDir(documents).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A long export tells how far it is, rising, and stops when cancelled:
    // no file, the temporary one gone too, and a French reason.
    void longExportReportsRisingPercentagesAndCancelLeavesNoFile_data() { addKinds(); }
    void longExportReportsRisingPercentagesAndCancelLeavesNoFile()
    {
        QFETCH(int, kind);
        const QString documents = m_home.documentsPath() + QStringLiteral("/cancelled-%1").arg(kind);
        QStringList opened;
        // The third argument opens finished files; here it only records paths, so the test can
        // prove that nothing was opened.
        WeighingsExportService service(
            std::make_shared<testing::FakeClock>(kNow), [documents] { return documents; },
            [&opened](const QString &path) {
                opened << path;
                return true;
            });
        // 4000 rows in pages of 100 with 15 ms per page make a walk last at least 600 ms, leaving
        // time to sample progress.
        const QList<WeighingEntity> records = manyRecords(4000);
        PagedRows paged{[records] { return records; }, 100};
        paged.pageDelayMs = 15;
        QObject context;
        std::optional<Result<QString>> done;
        // exportRows returns a progress handle at once; the callback later receives the path or
        // the failure.
        const auto progress =
            service.exportRows(WeighingsExportKind(kind), &context, WeighingsFilter{}, paged.rows(records.size()),
                               [&done](const Result<QString> &written, bool) { done = written; });
        QList<int> seen;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const int percent = progress->percent();
                if (seen.isEmpty() || seen.last() != percent) {
                    seen << percent;
                }
                return percent >= 40 || done.has_value();
            }(),
            60000);
        QVERIFY2(!done.has_value(), "the export ended before it could be cancelled");
        // At least three distinct values, in ascending order, show that progress rises in steps
        // and never falls.
        QVERIFY2(seen.size() >= 3, qPrintable(QStringLiteral("%1 steps").arg(seen.size())));
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        progress->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(done.has_value(), 30000);
        // Cancelling ends in a failure equal to the service's cancellation failure, with its
        // French message.
        QVERIFY(!done->has_value());
        QCOMPARE(done->error(), WeighingsExportService::exportCancelledFailure());
        QCOMPARE(done->error().message, QStringLiteral("export annulé : aucun fichier n'a été écrit"));
        QVERIFY(opened.isEmpty());
        QCOMPARE(QDir(documents).entryList(QDir::Files | QDir::Hidden), QStringList());
        // A cancelled export never reports completion.
        QVERIFY(progress->percent() < 100);
    }

    // Left to its end, the same export is whole and reaches 99 % (100 only
    // once the file is committed is the tab's to say).
    void uncancelledExportIsWhole()
    {
        const QString documents = m_home.documentsPath() + QStringLiteral("/whole");
        WeighingsExportService service(
            std::make_shared<testing::FakeClock>(kNow), [documents] { return documents; },
            [](const QString &) { return true; });
        const QList<WeighingEntity> records = manyRecords(1000);
        PagedRows paged{[records] { return records; }, 100};
        QObject context;
        std::optional<Result<QString>> done;
        const auto progress =
            service.exportRows(WeighingsExportKind::Csv, &context, WeighingsFilter{}, paged.rows(records.size()),
                               [&done](const Result<QString> &written, bool) { done = written; });
        QTRY_VERIFY_WITH_TIMEOUT(done.has_value(), 30000);
        QVERIFY(done->has_value());
        // Finishing stops at 99 %; reaching 100 is left to whatever commits and shows the file.
        QCOMPARE(progress->percent(), 99);
        QFile file(**done);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // One CRLF per row plus the header: 1000 + 1 = 1001.
        QCOMPARE(file.readAll().count("\r\n"), qsizetype(records.size() + 1));
    }

    void exportWritesOffTheUiThreadThenOpensOnIt()
    {
        const QString documents = m_home.documentsPath();
        QStringList opened;
        Qt::HANDLE openedOn = nullptr;
        // No directory function is given, and the file lands in the temporary home's documents
        // path.
        WeighingsExportService service(std::make_shared<testing::FakeClock>(kNow), {}, [&](const QString &path) {
            opened << path;
            openedOn = QThread::currentThreadId();
            return true;
        });
        QObject context;
        std::optional<Result<QString>> done;
        service.exportToWord(&context, WeighingsFilter{}, WeighingsSelection(fixture()),
                             [&done](const Result<QString> &written, bool) { done = written; });
        // Nothing is opened before the event loop runs, so the write does not finish inside the
        // call.
        QVERIFY(opened.isEmpty());
        QTRY_VERIFY(done.has_value());
        QVERIFY(done->has_value());
        QCOMPARE(**done, documents + QStringLiteral("/pesees_2024-03-15_10-00-00.doc"));
        QCOMPARE(opened, QStringList{**done});
        // The opener runs on the test's own thread, the one that started the export.
        QCOMPARE(openedOn, QThread::currentThreadId());
        QVERIFY(QFile::exists(**done));
    }
};

// Generates main(): it creates the application object and runs every private slot as a test.
QTEST_MAIN(WeighingsExportTest)
#include "tst_weighings_export.moc"
