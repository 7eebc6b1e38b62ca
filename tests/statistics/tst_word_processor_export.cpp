// The Word export as a word processor shows it. LibreOffice Writer converts
// the written ".doc" file to PDF without a window (what a double click would
// open), with a private profile, and the text of that PDF must read as the
// table of the list: every code, date and status whole on its row, and a
// page count in proportion to the rows.

#include "features/statistics/data/documents/weighings_export_service.h"
#include "features/statistics/data/services/weighings_export_word.h"
#include "support/test_environment.h"
#include "weighings_fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvola;
using namespace statistics_testing;

namespace {

// Fixed clock time for every test. Each record's first weighing is placed whole hours before it,
// and the fake clock given to the export service reads it.
const QDateTime kNow = at(2024, 3, 15, 10, 0);

QString statusWord(WeighingStatus status)
{
    switch (status) {
    case WeighingStatus::completed:
        return QStringLiteral("Terminée");
    case WeighingStatus::inProgress:
        return QStringLiteral("En attente");
    case WeighingStatus::cancelled:
        return QStringLiteral("Annulée");
    }
    return {};
}

// Gives the weight text a row must show. A completed record shows its net weight to one decimal,
// so i = 0 gives "1200.0 kg". Any other status shows its first weight with a marker, so i = 1
// gives "1501.0 kg (1ère)". Both dereferences depend on records() always setting weight1, and
// setting net weight for completed records only.
QString weightText(const WeighingEntity &record)
{
    return record.status == WeighingStatus::completed
               ? QString::number(*record.netWeight, 'f', 1) + QStringLiteral(" kg")
               : QString::number(*record.weight1, 'f', 1) + QStringLiteral(" kg (1ère)");
}

// `count` records over three statuses, with names of everyday length.
QList<WeighingEntity> records(int count)
{
    // Farmers cycle by i % 4, while products and statuses both cycle by i % 3. This means each
    // status always comes with the same product (completed with Cacao).
    const QStringList farmers{QStringLiteral("Kouassi Yao Bernard"), QStringLiteral("Awa Traoré"),
                              QStringLiteral("Coulibaly Mamadou"), QStringLiteral("N'Guessan Affoué Clarisse")};
    const QStringList products{QStringLiteral("Cacao"), QStringLiteral("Café robusta"), QStringLiteral("Anacarde")};
    const WeighingStatus statuses[] = {WeighingStatus::completed, WeighingStatus::inProgress,
                                       WeighingStatus::cancelled};
    QList<WeighingEntity> list;
    for (int i = 0; i < count; ++i) {
        const WeighingStatus status = statuses[i % 3];
        // The first weighing is (i + 1) hours before kNow, so i = 0 is 09:00 and i = 2 is 07:00.
        // Codes pad i + 1 to four digits, as in "20240315-0001".
        const QDateTime first = kNow.addSecs(-3600 * (i + 1));
        const bool completed = status == WeighingStatus::completed;
        // Completed records get a second date 30 minutes after the first and a net weight of 1200
        // + i, next to a first weight of 1500 + i. For i = 3 that is 06:00 and 06:30, 1503 and
        // 1203, and weighing() then derives a second weight of 300.
        list << weighing({QStringLiteral("20240315-%1").arg(i + 1, 4, 10, QLatin1Char('0')), status, first,
                          completed ? std::optional(first.addSecs(1800)) : std::nullopt, farmers.at(i % farmers.size()),
                          products.at(i % products.size()), 1500.0 + i,
                          completed ? std::optional(1200.0 + i) : std::nullopt});
    }
    return list;
}

// pages stays 0 when pdfinfo gives no page count. error is non-empty as soon as any step has
// failed, and the caller checks only that field.
struct Converted {
    QString text;
    int pages = 0;
    QString error;
};

// The PDF that LibreOffice makes of `document`, read back as laid-out text.
Converted convertedByWriter(const QString &document, const QString &workDir)
{
    Converted result;
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    QProcess convert;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // HOME and the LibreOffice profile both sit under workDir, so the QTemporaryDir removes them
    // with the PDF.
    environment.insert(QStringLiteral("HOME"), workDir + QStringLiteral("/home"));
    convert.setProcessEnvironment(environment);
    // Merged channels let readAll below put both soffice's normal and error output into the
    // failure message.
    convert.setProcessChannelMode(QProcess::MergedChannels);
    convert.start(soffice,
                  {QStringLiteral("-env:UserInstallation=file://") + workDir + QStringLiteral("/profile"),
                   QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                   QStringLiteral("pdf"), QStringLiteral("--outdir"), workDir + QStringLiteral("/pdf"), document});
    // A timeout of 240 000 ms (4 minutes) and a non-zero exit code are both reported with
    // soffice's output.
    if (!convert.waitForFinished(240000) || convert.exitCode() != 0) {
        result.error = QStringLiteral("soffice: ") + QString::fromLocal8Bit(convert.readAll());
        return result;
    }
    // soffice names the PDF after the document's complete base name. For example
    // "…/documents/x.doc" becomes "<workDir>/pdf/x.pdf".
    const QString pdf =
        workDir + QStringLiteral("/pdf/") + QFileInfo(document).completeBaseName() + QStringLiteral(".pdf");
    QProcess text;
    // -layout keeps a table row's cells on one text line, which the row checks rely on. "-" sends
    // the text to standard output.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The exit status of pdftotext and pdfinfo is not read here. A failure of either shows up
    // below as empty text or zero pages.
    text.waitForFinished(60000);
    result.text = QString::fromUtf8(text.readAllStandardOutput());
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(60000);
    // Reads the "Pages:" line that pdfinfo prints. With no match the count stays 0, which turns
    // into an error.
    const auto pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info.readAllStandardOutput()));
    result.pages = pages.hasMatch() ? pages.captured(1).toInt() : 0;
    if (result.text.isEmpty() || result.pages == 0) {
        result.error = QStringLiteral("no text or no page in ") + pdf;
    }
    return result;
}

} // namespace

class WordProcessorExportTest : public QObject {
    Q_OBJECT

    testing::TemporaryHome m_home;

private slots:
    void initTestCase()
    {
        // Skipping in initTestCase skips every test function of the class.
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            QSKIP("LibreOffice Writer (soffice) or pdftotext missing: scripts/setup-deps.sh installs them");
        }
    }

    void readsAsATableInWriter_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("maxPages");
        // The page bounds scale with the rows: 300 rows in at most 18 pages means at least about
        // 17 rows per page on average (300 / 18 ≈ 16.7).
        QTest::newRow("27 rows") << 27 << 2;
        QTest::newRow("300 rows") << 300 << 18;
    }

    void readsAsATableInWriter()
    {
        QFETCH(int, rows);
        QFETCH(int, maxPages);
        // The directory, with the documents, profile and PDF under it, is removed when the test
        // function returns.
        QTemporaryDir work;
        const QString documents = work.path() + QStringLiteral("/documents");
        // The service writes into the "documents" subdirectory named by the lambda and dates the
        // export with the fake clock at kNow.
        WeighingsExportService service(std::make_shared<testing::FakeClock>(kNow), [documents] { return documents; });
        const QList<WeighingEntity> list = records(rows);
        // written holds the path of the written file. Its error message is read only when the
        // write failed.
        const auto written = service.write(WeighingsExportKind::Word, WeighingsFilter{}, WeighingsSelection(list));
        QVERIFY2(written, written ? "" : qPrintable(written.error().message));

        const Converted converted = convertedByWriter(*written, work.path());
        QVERIFY2(converted.error.isEmpty(), qPrintable(converted.error));
        const QStringList lines = converted.text.split(QLatin1Char('\n'));
        // Each record's row: its code, its date and time, its weight and its
        // status word, whole, on one line.
        QStringList broken;
        for (const WeighingEntity &record : list) {
            // Expects the second weighing date when there is one (completed records), else the
            // first. For example i = 0 gives "15/03/2024 09:30" and i = 1 gives "15/03/2024
            // 08:00".
            const QDateTime date = record.weighingDate2 ? *record.weighingDate2 : *record.weighingDate1;
            const QString dateText = date.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
            // A row passes only if one line holds all four texts. A cell wrapped or split onto
            // another line makes the row fail.
            const bool whole = std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
                return line.contains(record.weighingCode) && line.contains(dateText) &&
                       line.contains(weightText(record)) && line.contains(statusWord(record.status));
            });
            if (!whole) {
                broken << record.weighingCode;
            }
        }
        // Lists every broken code at once, followed by the start of the text so the layout can be
        // seen.
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("rows not read whole: ") + broken.join(QLatin1Char(' ')) +
                                              QLatin1Char('\n') + converted.text.left(3000)));
        QVERIFY2(converted.text.contains(QStringLiteral("Liste des pesées")), qPrintable(converted.text.left(2000)));
        QVERIFY2(converted.pages <= maxPages,
                 qPrintable(QStringLiteral("%1 pages for %2 rows").arg(converted.pages).arg(rows)));
    }

    // The head office's list: a "Station" column before the code, and each
    // row, station first, still read whole on one line.
    void headOfficeListReadsWithItsStationColumn()
    {
        QTemporaryDir work;
        QList<WeighingEntity> list = records(60);
        for (qsizetype index = 0; index < list.size(); ++index) {
            // Odd indexes get NORD and even ones SUD, so both station codes run through the whole
            // list.
            list[index].stationCode = index % 2 ? QStringLiteral("NORD") : QStringLiteral("SUD");
        }
        // The rows are built and written directly with the station column switched on, rather than
        // through the service. The file name is therefore chosen here.
        WeighingsExportRows rows{WeighingsSelection(list)};
        rows.setStationColumn(true);
        const QString document = work.path() + QStringLiteral("/siege.doc");
        QFile file(document);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // No returned error means the document was written in full.
        QCOMPARE(writeWeighingsWordDocument(file, WeighingsFilter{}, rows, kNow), std::nullopt);
        // Closing flushes the file before soffice reads it.
        file.close();

        const Converted converted = convertedByWriter(document, work.path());
        QVERIFY2(converted.error.isEmpty(), qPrintable(converted.error));
        const QStringList lines = converted.text.split(QLatin1Char('\n'));
        // The header line must name both columns on one line.
        QVERIFY2(std::any_of(lines.begin(), lines.end(),
                             [](const QString &line) {
                                 return line.contains(QStringLiteral("Station")) &&
                                        line.contains(QStringLiteral("Code"));
                             }),
                 qPrintable(converted.text.left(2000)));
        QStringList broken;
        for (const WeighingEntity &record : list) {
            const bool whole = std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
                // The station must come before the code on the same line. Unlike the first test,
                // this one does not check the date.
                const qsizetype station = line.indexOf(*record.stationCode);
                return station >= 0 && line.indexOf(record.weighingCode) > station &&
                       line.contains(weightText(record)) && line.contains(statusWord(record.status));
            });
            if (!whole) {
                broken << record.weighingCode;
            }
        }
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("rows not read whole: ") + broken.join(QLatin1Char(' ')) +
                                              QLatin1Char('\n') + converted.text.left(3000)));
    }
};

QTEST_MAIN(WordProcessorExportTest)
#include "tst_word_processor_export.moc"
