// The texts users read are French as French is written: every string literal
// of the application's sources is searched for the unaccented spellings that
// once crept in ("Pesee", "Reessayer", "A Propos"...). Identifiers, SQL and
// stored values are not texts users read and are left out: a literal without
// a space that starts with a lower-case letter, and SQL statements.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// Whole words, compared without regard to case.
const QStringList kUnaccented{
    QStringLiteral("pesee"),       QStringLiteral("pesees"),       QStringLiteral("creer"),
    QStringLiteral("cree"),        QStringLiteral("creee"),        QStringLiteral("parametrages"),
    QStringLiteral("parametres"),  QStringLiteral("reessayer"),    QStringLiteral("selectionner"),
    QStringLiteral("repetiteur"),  QStringLiteral("ecran"),        QStringLiteral("connecte"),
    QStringLiteral("deconnecte"),  QStringLiteral("1ere"),         QStringLiteral("2eme"),
    QStringLiteral("parite"),      QStringLiteral("terminee"),     QStringLiteral("terminees"),
    QStringLiteral("annulee"),     QStringLiteral("annulees"),     QStringLiteral("donnee"),
    QStringLiteral("donnees"),     QStringLiteral("specifie"),     QStringLiteral("specifiques"),
    QStringLiteral("refraction"),  QStringLiteral("cumule"),       QStringLiteral("telephone"),
    QStringLiteral("numero"),      QStringLiteral("modifie"),      QStringLiteral("supprime"),
    QStringLiteral("operateur"),   QStringLiteral("operateurs"),   QStringLiteral("periode"),
    QStringLiteral("succes"),      QStringLiteral("enregistree"),  QStringLiteral("complementaires"),
    QStringLiteral("details"),     QStringLiteral("apres"),        QStringLiteral("boite"),
    QStringLiteral("arret"),       QStringLiteral("fenetre"),      QStringLiteral("echec"),
    QStringLiteral("sauvegardee"), QStringLiteral("sauvegardees"), QStringLiteral("reussie"),
    QStringLiteral("echoue"),      QStringLiteral("generee"),      QStringLiteral("verifiee"),
};
const QStringList kUnaccentedPhrases{QStringLiteral("A Propos"), QStringLiteral("Retour a la")};

bool isUserText(const QString &literal)
{
    if (!literal.contains(QLatin1Char(' ')) && !(literal.size() > 0 && literal.at(0).isUpper())) {
        return false;
    }
    static const QRegularExpression sql(
        QStringLiteral("\\b(SELECT|INSERT|UPDATE|ALTER|CREATE|WHERE|PRAGMA|DELETE|NOT NULL|DEFAULT|REAL|INTEGER)\\b"));
    // Quoted identifiers ("\"refraction\" REAL") belong to SQL too.
    return !sql.match(literal).hasMatch() && !literal.contains(QLatin1String("\\\""));
}

} // namespace

class FrenchTextsTest : public QObject {
    Q_OBJECT

private slots:
    void everyTextUsersReadIsWrittenWithItsAccents()
    {
        static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
        QStringList pattern;
        for (const QString &word : kUnaccented) {
            pattern << QRegularExpression::escape(word);
        }
        const QRegularExpression unaccented(QStringLiteral("(?<![\\w])(%1)(?![\\w])").arg(pattern.join('|')),
                                            QRegularExpression::CaseInsensitiveOption);
        QStringList found;
        int files = 0;
        QDirIterator sources(QStringLiteral(TARVOLA_SOURCE_DIR "/src"),
                             {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                             QDirIterator::Subdirectories);
        while (sources.hasNext()) {
            const QString path = sources.next();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            ++files;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (int number = 0; number < lines.size(); ++number) {
                const QString line = lines.at(number).trimmed();
                if (line.startsWith(QLatin1String("//")) || line.startsWith(QLatin1String("#include"))) {
                    continue;
                }
                auto literals = literal.globalMatch(line);
                while (literals.hasNext()) {
                    const QString text = literals.next().captured(1);
                    if (!isUserText(text)) {
                        continue;
                    }
                    bool wrong = unaccented.match(text).hasMatch();
                    for (const QString &phrase : kUnaccentedPhrases) {
                        wrong = wrong || text.contains(phrase);
                    }
                    if (wrong) {
                        found << QStringLiteral("%1:%2: \"%3\"")
                                     .arg(path.mid(QStringLiteral(TARVOLA_SOURCE_DIR).size() + 1))
                                     .arg(number + 1)
                                     .arg(text);
                    }
                }
            }
        }
        QVERIFY(files > 100);
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("\n") + found.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(FrenchTextsTest)
#include "tst_french_texts.moc"
