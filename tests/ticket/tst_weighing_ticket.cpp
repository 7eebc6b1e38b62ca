// The farmer's ticket of a completed weighing, from the stored record to the
// PDF page, read back as text with pdftotext.
#include "features/company_settings/data/datasources/company_settings_local_data_source.h"
#include "features/company_settings/data/repositories/company_settings_repository.h"
#include "features/parametrages/data/datasources/parametrages_local_data_source.h"
#include "features/parametrages/data/repositories/parametrages_repository.h"
#include "features/products/data/datasources/product_local_data_source.h"
#include "features/products/data/repositories/product_repository.h"
#include "features/ticket/domain/usecases/get_weighing_ticket_use_case.h"
#include "features/ticket/presentation/widgets/weighing_ticket_document.h"
#include "features/weighings/data/repositories/weighing_repository.h"
#include "features/weighings/domain/usecases/weighing_use_cases.h"
#include "support/test_environment.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace tarvola;
using tarvola::testing::TestDatabase;

namespace {

// Runs pdftotext on the file and returns its output as UTF-8 text, read from standard output
// because the output file is given as "-". The default "-layout" keeps each label and its value on
// one line, which hasLine relies on. Failure comes back as text rather than as an error, so a
// later contains() check fails and prints pdftotext's message.
QString pdfText(const QString &path, const QStringList &options = {QStringLiteral("-layout")})
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), options + QStringList{path, QStringLiteral("-")});
    // The exit code is only read once the process has finished, so a 30-second timeout is reported
    // as a failure too.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromUtf8(process.readAllStandardError()));
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads the page count from pdfinfo's "Pages: N" line. It returns -1 when no such line is printed,
// for example when pdfinfo cannot run, so QCOMPARE(pdfPages(path), 1) fails instead of passing.
int pdfPages(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    process.waitForFinished(30000);
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                           .match(QString::fromUtf8(process.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// "label   value" on one line of the layout text, whatever the spacing.
bool hasLine(const QString &text, const QString &label, const QString &value)
{
    // Both parts are escaped so that characters such as "." in "5.0 %" or the "/" in "FCFA/kg"
    // match literally. Only the gap between the label and the value is free: "Poids net   1000.000
    // kg" matches however many spaces the layout puts there.
    const QRegularExpression line(QRegularExpression::escape(label) + QStringLiteral("\\s+") +
                                  QRegularExpression::escape(value));
    return line.match(text).hasMatch();
}

} // namespace

// Every test function gets its own database built by init(), so form fields or company settings
// written by one test are not seen by the next.
class WeighingTicketTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_test;
    std::shared_ptr<IWeighingRepository> m_weighings;
    std::shared_ptr<GetWeighingTicketUseCase> m_ticket;
    // Incremented in init(), it names each test's database directory ("t1", "t2", …) and makes
    // storeDelivery's username unique ("awa1", "awa2", …). The ticket test checks only the
    // "Opérateur : awa" prefix for this reason.
    int m_case = 0;

    AppDatabase &db() { return *m_test->database; }

    // Every member has a default, so a test names only what it needs with designated initializers,
    // such as {.price = 1500.0}. Setting complete = false leaves the weighing pending.
    struct Delivery {
        std::optional<double> refraction = {};
        std::optional<double> price = {};
        std::optional<QString> customFields = {};
        std::optional<QString> licensePlate = {};
        bool complete = true;
    };

    // Inserts a user, a farmer, a product in kg and a first weighing of 1500 kg at 08:00 on
    // 15/03/2024. When complete is set, it also records a second weighing of 500 kg at 09:45,
    // which gives a net weight of 1000 kg. It returns the row id, or -1 if the completion could
    // not be stored.
    qint64 storeDelivery(const Delivery &delivery)
    {
        db::UsersCompanion user;
        user.username = QStringLiteral("awa%1").arg(m_case);
        user.passwordHash = QStringLiteral("h");
        db::FarmersCompanion farmer;
        farmer.name = QStringLiteral("Kouamé Yao");
        db::ProductsCompanion product;
        product.name = QStringLiteral("Cacao");
        product.unit = QStringLiteral("kg");
        db::WeighingsCompanion row;
        row.weighingCode = QStringLiteral("20240315-0001");
        row.weighingDate1 = QDateTime(QDate(2024, 3, 15), QTime(8, 0));
        row.weight1 = 1500.0;
        row.userId = db().insertUser(user);
        row.farmerId = db().insertFarmer(farmer);
        row.productId = db().insertProduct(product);
        row.container = QStringLiteral("Sac de jute");
        row.productPrice = delivery.price;
        row.refraction = delivery.refraction;
        row.customFields = delivery.customFields;
        row.licensePlate = delivery.licensePlate;
        const qint64 id = db().insertWeighing(row);
        if (delivery.complete) {
            const WeighingEntity pending = m_weighings->getWeighingById(id).value();
            // The fake clock is set before completion so that the second weighing carries 09:45.
            // Tests that do not move the clock afterwards also see 09:45 as the printing time.
            m_test->clock->set(QDateTime(QDate(2024, 3, 15), QTime(9, 45)));
            // The refraction is passed again at completion because it feeds the refracted net
            // weight: 5 % of 1000 kg gives 950 kg.
            if (!m_weighings->updateWeighing(CompleteWeighingUseCase::completed(
                    {pending, 500.0, delivery.refraction, {}}, m_test->clock->now()))) {
                return -1;
            }
        }
        return id;
    }

    // Returns the path of the written PDF, or a message when no ticket could be built or saved.
    // Callers assert QFile::exists on the result and print it, so a failure shows its reason.
    QString ticketPdf(qint64 id, const QString &name)
    {
        const auto ticket = m_ticket->call(id);
        if (!ticket) {
            return QStringLiteral("<no ticket: %1>").arg(ticket.error().message);
        }
        const QString path = m_dir.filePath(name);
        // saveWeighingTicketPdf returns a value only when something went wrong. An empty optional
        // means the file was written.
        if (const auto problem = saveWeighingTicketPdf(*ticket, path)) {
            return *problem;
        }
        return path;
    }

private slots:
    void init()
    {
        // A fresh database per test, in a subdirectory of the shared temporary directory. The
        // ticket use case, the settings, parametrages and product repositories all read this one
        // database and this one fake clock, so clock->set controls every date on the ticket.
        m_test = std::make_unique<TestDatabase>(m_dir.path() + QStringLiteral("/t%1").arg(++m_case));
        m_weighings = std::make_shared<WeighingRepository>(std::make_shared<WeighingLocalDataSource>(m_test->database));
        m_ticket = std::make_shared<GetWeighingTicketUseCase>(
            m_weighings,
            std::make_shared<CompanySettingsRepository>(
                std::make_shared<CompanySettingsLocalDataSource>(m_test->database, m_test->clock)),
            std::make_shared<ParametragesRepository>(
                std::make_shared<ParametragesLocalDataSource>(m_test->database, m_test->clock)),
            std::make_shared<ProductRepository>(
                std::make_shared<ProductLocalDataSource>(m_test->database, m_test->clock)),
            m_test->clock);
    }
    // Releases the use case and the repository before the test database.
    void cleanup()
    {
        m_ticket.reset();
        m_weighings.reset();
        m_test.reset();
    }

    void completeTicketWithRefractionPriceAndFields()
    {
        db::CompanySettingsCompanion company;
        // The markup in the name must come out as the literal characters "<b>", which the check on
        // the extracted text confirms.
        company.name = QStringLiteral("Coopérative <b>Agni</b>");
        company.phone = QStringLiteral("0701020304");
        company.poBox = QStringLiteral("123");
        company.city = QStringLiteral("Soubré");
        db().updateCompanySettings(company);
        db::WeighingFormFieldsCompanion field;
        field.fieldName = QStringLiteral("humidite");
        field.label = QStringLiteral("Humidité");
        field.fieldType = QStringLiteral("number");
        db().insertWeighingFormField(field);
        // The same companion object is reused for the second field, with all three columns
        // overwritten before the insert.
        field.fieldName = QStringLiteral("license_plate");
        field.label = QStringLiteral("Plaque");
        field.fieldType = QStringLiteral("standard");
        db().insertWeighingFormField(field);

        // Among the custom values, "humidite" has a configured label and "lot" has none. The
        // license plate is matched to the configured "license_plate" field, whose label is
        // "Plaque".
        const qint64 id = storeDelivery({.refraction = 5.0,
                                         .price = 1500.0,
                                         .customFields = QStringLiteral(R"({"humidite":12.5,"lot":"A-7"})"),
                                         .licensePlate = QStringLiteral("1234 AB 01")});
        const QString path = ticketPdf(id, QStringLiteral("complete.pdf"));
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("complete.pdf"));
        // All of the ticket must fit on a single page.
        QCOMPARE(pdfPages(path), 1);
        const QString text = pdfText(path);

        QVERIFY2(text.contains(QStringLiteral("Coopérative <b>Agni</b>")), qPrintable(text)); // as typed
        QVERIFY(text.contains(QStringLiteral("BP 123, Soubré")));
        QVERIFY(text.contains(QStringLiteral("Tél. : 0701020304")));
        QVERIFY(text.contains(QStringLiteral("Bon de pesée")));
        QVERIFY(text.contains(QStringLiteral("N° 20240315-0001")));
        QVERIFY(hasLine(text, QStringLiteral("Client"), QStringLiteral("Kouamé Yao")));
        QVERIFY(hasLine(text, QStringLiteral("Produit"), QStringLiteral("Cacao")));
        QVERIFY(hasLine(text, QStringLiteral("Contenant"), QStringLiteral("Sac de jute")));
        QVERIFY(hasLine(text, QStringLiteral("Plaque"), QStringLiteral("1234 AB 01"))); // the configured label
        QVERIFY(hasLine(text, QStringLiteral("Humidité"), QStringLiteral("12.5")));
        QVERIFY(hasLine(text, QStringLiteral("lot"), QStringLiteral("A-7"))); // no longer configured: its name
        QVERIFY(hasLine(text, QStringLiteral("1ère pesée"), QStringLiteral("1500.000 kg — 15/03/2024 à 08:00")));
        QVERIFY(hasLine(text, QStringLiteral("2e pesée"), QStringLiteral("500.000 kg — 15/03/2024 à 09:45")));
        QVERIFY(hasLine(text, QStringLiteral("Poids net"), QStringLiteral("1000.000 kg")));
        QVERIFY(hasLine(text, QStringLiteral("Réfraction"), QStringLiteral("5.0 %")));
        // 1000 kg less 5 % refraction gives 950 kg. At 1500 FCFA/kg this makes 1 425 000 FCFA,
        // checked two lines below.
        QVERIFY(hasLine(text, QStringLiteral("Net après réfraction"), QStringLiteral("950.000 kg")));
        // Grouped by thousands (the text extractor gives the narrow no-break
        // space as a space).
        QVERIFY(hasLine(text, QStringLiteral("Prix unitaire"), QStringLiteral("1 500 FCFA/kg")));
        QVERIFY(hasLine(text, QStringLiteral("Montant"), QStringLiteral("1 425 000 FCFA")));
        QVERIFY(text.contains(QStringLiteral("Opérateur : awa")));
        QVERIFY(text.contains(QStringLiteral("Le client")));
        QVERIFY(text.contains(QStringLiteral("L'opérateur")));
        // The clock was last set to 09:45 by storeDelivery, so the printing time equals the second
        // weighing's time.
        QVERIFY(text.contains(QStringLiteral("Imprimé le 15/03/2024 à 09:45")));
        // One decimal mark throughout: the point.
        QVERIFY2(!QRegularExpression(QStringLiteral("\\d,\\d")).match(text).hasMatch(), qPrintable(text));
    }

    // The first ticket of a delivery is the original; every later one says
    // "DUPLICATA" and when the original was issued.
    void aTicketIssuedAgainIsADuplicate()
    {
        // The clock moves to 09:50 after completion so that the original's issue time differs from
        // the second weighing's time (09:45).
        const qint64 id = storeDelivery({.price = 1500.0});
        m_test->clock->set(QDateTime(QDate(2024, 3, 15), QTime(9, 50)));
        const QString original = pdfText(ticketPdf(id, QStringLiteral("original.pdf")));
        QVERIFY2(original.contains(QStringLiteral("Bon de pesée")), qPrintable(original));
        QVERIFY(!original.contains(QStringLiteral("DUPLICATA")));
        m_test->clock->set(QDateTime(QDate(2024, 3, 16), QTime(7, 5)));
        // Two further printings on the next day both say DUPLICATA and both name the same original
        // time. A duplicate does not become a new original.
        for (const char *name : {"again.pdf", "third.pdf"}) {
            const QString again = pdfText(ticketPdf(id, QString::fromLatin1(name)));
            QVERIFY2(again.contains(QStringLiteral("DUPLICATA")), qPrintable(again));
            QVERIFY(again.contains(QStringLiteral("Original émis le 15/03/2024 à 09:50")));
            QVERIFY(again.contains(QStringLiteral("Imprimé le 16/03/2024 à 07:05")));
        }
        // The stored issue time stays at the first printing (09:50) and is not moved to 07:05 by
        // the later printings.
        QCOMPARE(m_weighings->getWeighingById(id).value().ticketIssuedAt,
                 std::optional<QDateTime>(QDateTime(QDate(2024, 3, 15), QTime(9, 50))));
    }

    void ticketWithoutRefractionPriceOrFields()
    {
        // No refraction, no price, no plate and, in this test's fresh database, no configured form
        // fields.
        const qint64 id = storeDelivery({});
        const QString path = ticketPdf(id, QStringLiteral("plain.pdf"));
        QVERIFY2(QFile::exists(path), qPrintable(path));
        const QString text = pdfText(path);
        QVERIFY(hasLine(text, QStringLiteral("Poids net"), QStringLiteral("1000.000 kg")));
        // None of these labels may appear, including both possible labels for the license plate,
        // when their data is absent.
        for (const char *absent :
             {"Réfraction", "après réfraction", "Prix unitaire", "Montant", "Paiement", "Plaque", "Immatriculation"}) {
            QVERIFY2(!text.contains(QString::fromUtf8(absent)), absent);
        }
    }

    void onlyACompletedWeighingHasATicket()
    {
        // storeDelivery with complete = false stores only the first weighing.
        const qint64 pending = storeDelivery({.complete = false});
        const auto ticket = m_ticket->call(pending);
        QVERIFY(!ticket);
        QCOMPARE(ticket.error().statusCode, 400);
        QCOMPARE(ticket.error().message, QStringLiteral("Le bon de pesée n'existe que pour une pesée terminée"));
        // An id that no row has gives 404, as opposed to 400 for a row in the wrong state.
        const auto missing = m_ticket->call(999);
        QVERIFY(!missing);
        QCOMPARE(missing.error().statusCode, 404);

        // A voided weighing: the refusal says when, by whom and why.
        const WeighingEntity waiting = m_weighings->getWeighingById(pending).value();
        QVERIFY(m_weighings->cancelWeighing(pending, QStringLiteral("camion reparti"),
                                            QDateTime(QDate(2024, 3, 15), QTime(11, 20)), waiting.userId));
        const auto voided = m_ticket->call(pending);
        QVERIFY(!voided);
        QCOMPARE(voided.error().message,
                 QStringLiteral("Le bon de pesée n'existe que pour une pesée terminée : celle-ci a été annulée le "
                                "15/03/2024 à 11:20 par %1, motif : camion reparti")
                     .arg(*waiting.userName));
    }

    void manyFieldsStillFitOnePage()
    {
        QVariantMap fields;
        // Sixty custom values. Keys padded to two digits ("champ00" to "champ59") keep them in
        // numeric order, because a QVariantMap sorts its keys.
        for (int index = 0; index < 60; ++index) {
            fields.insert(QStringLiteral("champ%1").arg(index, 2, 10, QLatin1Char('0')),
                          QStringLiteral("valeur numéro %1").arg(index));
        }
        const qint64 id = storeDelivery({.price = 1500.0, .customFields = customFieldsToJson(fields)});
        const QString path = ticketPdf(id, QStringLiteral("long.pdf"));
        QCOMPARE(pdfPages(path), 1);
        // Without "-layout", the text comes out in reading order. The checks only need the last
        // value and the signature line to be present on the single page.
        const QString text = pdfText(path, {});
        QVERIFY(text.contains(QStringLiteral("valeur numéro 59")));
        QVERIFY(text.contains(QStringLiteral("L'opérateur")));
    }

    // As the rows show, poBoxText trims the input and adds "BP " to it unless the input already
    // begins with a post-box marker: "BP", "bp", "B.P.", "Boîte postale", or "BP" directly
    // followed by digits. "Bpk 3" is a different word and gets the prefix. Input made only of
    // spaces gives an empty string.
    void poBoxIsWrittenAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("number") << "112"
                                << "BP 112";
        QTest::newRow("BP already") << "BP 112"
                                    << "BP 112";
        QTest::newRow("small letters") << "bp 112"
                                       << "bp 112";
        QTest::newRow("dotted") << "B.P. 112 Abidjan 01"
                                << "B.P. 112 Abidjan 01";
        QTest::newRow("written out") << "Boîte postale 12"
                                     << "Boîte postale 12";
        QTest::newRow("stuck to it") << "BP112"
                                     << "BP112";
        QTest::newRow("spaces around") << "  45 "
                                       << "BP 45";
        QTest::newRow("a word that starts alike") << "Bpk 3"
                                                  << "BP Bpk 3";
        QTest::newRow("none") << "  "
                              << "";
    }

    void poBoxIsWrittenAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QCOMPARE(poBoxText(typed), written);
    }

    // As the rows show, the file name is "bon_" + code + ".pdf". Dots and hyphens are kept, while
    // slashes, spaces and accented letters each become one "_". For example, "lot é 1" gives three
    // underscores in a row, and "../../etc/x" gives a name with no directory part.
    void pdfFileNameIsSafe_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("daily code") << "20240315-0001"
                                    << "bon_20240315-0001.pdf";
        QTest::newRow("path separators") << "../../etc/x"
                                         << "bon_.._.._etc_x.pdf";
        QTest::newRow("spaces and accents") << "lot é 1"
                                            << "bon_lot___1.pdf";
    }
    void pdfFileNameIsSafe()
    {
        QFETCH(QString, code);
        QFETCH(QString, fileName);
        WeighingTicket ticket;
        ticket.weighingCode = code;
        QCOMPARE(ticket.pdfFileName(), fileName);
    }
};

// Creates the application object and runs the private slots in declaration order, calling init()
// before and cleanup() after each one, and once for each data row.
QTEST_MAIN(WeighingTicketTest)
#include "tst_weighing_ticket.moc"
