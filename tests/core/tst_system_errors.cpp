// The operating system's errors in the words a station's staff read: French,
// with the system's own text kept for the diagnostic output.

#include "core/platform/system_error_text.h"
#include "support/test_environment.h"

#include <QTest>

#include <cerrno>
#include <cstring>

using namespace tarvola;

// Data-driven QTest: each row added in frenchForTheSystemsErrors_data runs
// frenchForTheSystemsErrors once, fetched by column name.
class SystemErrorsTest : public QObject {
    Q_OBJECT

private slots:
    void frenchForTheSystemsErrors_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("french");
        QTest::newRow("read-only disk") << int(EROFS) << "le disque est en lecture seule";
        QTest::newRow("full disk") << int(ENOSPC) << "le disque est plein";
        QTest::newRow("quota") << int(EDQUOT) << "le quota d'espace disque de cet utilisateur est atteint";
        QTest::newRow("rights") << int(EACCES) << "accès refusé : droits insuffisants sur ce fichier ou ce dossier";
        QTest::newRow("missing") << int(ENOENT) << "fichier ou dossier introuvable";
        QTest::newRow("USB key pulled out") << int(ENODEV) << "le périphérique n'est plus là (clé USB retirée ?)";
        QTest::newRow("file too large") << int(EFBIG) << "le fichier est trop grand pour ce disque";
        QTest::newRow("disk error") << int(EIO) << "erreur de lecture ou d'écriture du disque";
        // 4242 matches no listed errno, so the French text falls back to quoting the number
        // itself.
        QTest::newRow("unknown number") << 4242 << "erreur du système (code 4242)";
    }
    void frenchForTheSystemsErrors()
    {
        QFETCH(int, number);
        QFETCH(QString, french);
        // The system's text for this number is what the diagnostic line must contain and what the
        // text overload is fed below.
        const QString english = QString::fromLocal8Bit(std::strerror(number));
        QString shown;
        // The lambda writes `shown` by reference while diagnosticsOf collects whatever diagnostic
        // lines the call emits.
        const QStringList lines =
            testing::diagnosticsOf([&] { shown = systemErrorText(number, QStringLiteral("essai")); });
        QCOMPARE(shown, french);
        // The system's own words, for whoever reads the diagnostic output.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QStringLiteral("(essai)")) && lines.first().contains(english),
                 qPrintable(lines.first()));

        // Given as a text (a toolkit's errorString()), it reads the same.
        if (number != 4242) {
            QCOMPARE(systemErrorText(english), french);
        }
    }

    void textsThatAreNoKnownErrorAreNeverShown()
    {
        QString shown;
        const QStringList lines = testing::diagnosticsOf(
            [&] { shown = systemErrorText(QStringLiteral("Unknown error in the frobnicator")); });
        // An unrecognised text gets the generic French wording rather than being shown raw.
        QCOMPARE(shown, QStringLiteral("erreur inattendue du système"));
        // Lines are joined so the raw text may appear in any of them.
        QVERIFY2(lines.join(u'\n').contains(QStringLiteral("Unknown error in the frobnicator")),
                 qPrintable(lines.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(SystemErrorsTest)
#include "tst_system_errors.moc"
