// The station's network setting: the file section, the connection string
// that is really used (TLS towards another computer, no password in it), and
// the top bar's words.
#include "features/sync/data/network_settings.h"
#include "features/sync/domain/sync_status.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace tarvola;
using namespace tarvola::sync;

// Checks the network setting's functions without a server or widgets: the file section read and
// written, a raw connection string turned into the one really used or into an error, the tab's
// fields joined and split, and the top bar's and sign-in screen's decisions taken from a
// SyncStatus.
class NetworkSettingsTest : public QObject {
    Q_OBJECT

    testing::TemporaryHome m_home;
    // Path of a CA file made once in initTestCase; the data rows rebuild the same path, so the
    // remote-host rows that expect acceptance find a file that exists.
    QString m_caFile;

private slots:
    void initTestCase()
    {
        // QtTest runs initTestCase before any _data function, so this file exists when the
        // connection string rows are built; the accepted rows expect it to pass with this single
        // header line.
        m_caFile = m_home.path() + QStringLiteral("/ca.crt");
        QFile ca(m_caFile);
        QVERIFY(ca.open(QIODevice::WriteOnly));
        ca.write("-----BEGIN CERTIFICATE-----\n");
    }

    void withoutTheSettingTheStationWorksAlone()
    {
        // Runs against the fresh temporary home, so no network section exists yet and the station
        // counts as not configured.
        QVERIFY(!readNetworkSettings().isConfigured());
        QVERIFY(writeNetworkSettings({QStringLiteral("host=db.example dbname=central"), QStringLiteral("NORD")}));
        // Other sections of the file are kept.
        QFile file(networkSettingsFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.contains("[network]") && text.contains("station=NORD"), text.constData());
        // Reading back gives an equal pair, so writing and reading agree on both the dsn and the
        // station code.
        QCOMPARE(readNetworkSettings(),
                 (NetworkSettings{QStringLiteral("host=db.example dbname=central"), QStringLiteral("NORD")}));
    }

    // Each row gives a raw dsn, whether connectionStringFor accepts it, and a piece that must
    // appear in the resulting string or, when refused, in the error text.
    void theConnectionStringActuallyUsed_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("mustContain");
        // Appended to a dsn, this names the CA file from initTestCase; "host=db.example dbname=c
        // sslmode=disable" plus it is accepted and comes back with sslmode='verify-full'.
        const QString ca = QStringLiteral(" sslrootcert=") + m_home.path() + QStringLiteral("/ca.crt");
        // A path as host is a local socket and localhost needs no CA, so both keep what was asked,
        // with values coming back single-quoted.
        QTest::newRow("local socket, as written")
            << "host=/run/postgresql dbname=c" << true << "host='/run/postgresql'";
        QTest::newRow("localhost needs no CA")
            << "host=localhost dbname=c sslmode=disable" << true << "sslmode='disable'";
        QTest::newRow("remote host: verify-full whatever asked")
            << "host=db.example dbname=c sslmode=disable" + ca << true << "sslmode='verify-full'";
        // The rows expecting "certificat" all reach a remote name without a CA: a local hostaddr
        // does not help when the host name is remote, nor does localhost when another host is
        // listed beside it.
        QTest::newRow("remote host without CA file") << "host=db.example dbname=c" << false << "certificat";
        QTest::newRow("remote host, CA file missing")
            << "host=db.example dbname=c sslrootcert=/nonexistent/ca.crt" << false << "introuvable";
        QTest::newRow("local address, remote name")
            << "host=db.example hostaddr=127.0.0.1 dbname=c" << false << "certificat";
        QTest::newRow("remote among several hosts") << "host=localhost,db.example dbname=c" << false << "certificat";
        // Refused even on localhost; the test also checks that the value "secret" never shows in
        // the error.
        QTest::newRow("a password is refused") << "host=localhost dbname=c password=secret" << false << "mot de passe";
        // An unclosed quote makes the string unreadable, so it is refused before any host rule
        // applies.
        QTest::newRow("not a connection string") << "host='unclosed" << false << "illisible";
    }
    void theConnectionStringActuallyUsed()
    {
        QFETCH(QString, dsn);
        QFETCH(bool, accepted);
        QFETCH(QString, mustContain);
        const auto result = connectionStringFor(dsn);
        QCOMPARE(result.has_value(), accepted);
        // Accepted rows are checked on the final string, refused ones on the error text.
        const QString text = accepted ? *result : result.error();
        QVERIFY2(text.contains(mustContain), qPrintable(text));
        // Holds for every row, so neither output may echo a password given in the dsn.
        QVERIFY(!text.contains(QLatin1String("secret")));
    }

    void theTabsFieldsMakeTheStringAndBack()
    {
        const NetworkFields fields{QStringLiteral("db.coop.example"), QStringLiteral("5433"),
                                   QStringLiteral("central base"), QStringLiteral("tarvola_st_nord"), m_caFile};
        // A remote host with an existing CA file yields verify-full, and the built string then
        // passes connectionStringFor.
        const QString dsn = dsnOfFields(fields);
        QVERIFY2(dsn.contains(QLatin1String("sslmode='verify-full'")), qPrintable(dsn));
        // Round trip: fields to dsn and back gives the same five values, including the database
        // name with a space in it.
        QCOMPARE(fieldsOfDsn(dsn), fields);
        QVERIFY(connectionStringFor(dsn).has_value());
        // A quote or a backslash in a value stays inside it.
        const NetworkFields odd{QStringLiteral("localhost"), {}, QStringLiteral("a'b\\c d=e"), {}, {}};
        // Empty members stay empty after the round trip, and quoting keeps the quote, backslash,
        // space and equals sign inside the one value.
        QCOMPARE(fieldsOfDsn(dsnOfFields(odd)), odd);
    }

    void theTopBarSaysWhereThingsStand_data()
    {
        QTest::addColumn<SyncStatus>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltipPart");
        // Times are shown as hours and minutes: 14:32 for the last sync, 10:05 for when the server
        // stopped answering.
        const QDateTime at1432(QDate(2024, 3, 15), QTime(14, 32));
        const QDateTime at1005(QDate(2024, 3, 15), QTime(10, 5));
        // The sixth member is the count shown as waiting: 0 gives "Synchronisé à 14:32", 12 the
        // plural sentence, 1 the singular "1 pesée".
        SyncStatus synced{true, true, true, at1432, {}, 0, 0, {}};
        SyncStatus pending{true, true, true, at1432, {}, 12, 0, {}};
        SyncStatus one{true, true, true, at1432, {}, 1, 0, {}};
        SyncStatus down{true, true, false, at1432, at1005, 3, 0, QStringLiteral("Serveur injoignable")};
        QTest::newRow("synced") << synced << "Synchronisé à 14:32"
                                << "sont au siège";
        QTest::newRow("pending") << pending << "12 pesées en attente d'envoi"
                                 << "Envoi en cours";
        QTest::newRow("one pending") << one << "1 pesée en attente d'envoi"
                                     << "1 pesée";
        QTest::newRow("unreachable") << down << "Serveur injoignable depuis 10:05"
                                     << "partiront dès qu'il répondra";
        // A default SyncStatus is not configured; its text is empty, and since every string
        // contains "", only the text is really checked for this row.
        QTest::newRow("not configured") << SyncStatus{} << ""
                                        << "";
        // The copy below differs only by passwordMissing, and the text then changes from "refusé"
        // to "manquant".
        SyncStatus refused{true, true, true, {}, {}, 4, 0, QStringLiteral("refusé"), false, true};
        QTest::newRow("password refused") << refused << "Mot de passe réseau refusé"
                                          << "onglet « Réseau »";
        SyncStatus missing = refused;
        missing.passwordMissing = true;
        QTest::newRow("password missing") << missing << "Mot de passe réseau manquant"
                                          << "n'a pas été saisi";
    }
    void theTopBarSaysWhereThingsStand()
    {
        QFETCH(SyncStatus, status);
        QFETCH(QString, text);
        QFETCH(QString, tooltipPart);
        QCOMPARE(syncStatusText(status), text);
        QVERIFY2(syncStatusToolTip(status).contains(tooltipPart), qPrintable(syncStatusToolTip(status)));
    }

    // When the sign-in screen asks for the network password.
    void theSignInAsksOnlyWhenAPasswordIsNeeded_data()
    {
        QTest::addColumn<SyncStatus>("status");
        QTest::addColumn<bool>("asks");
        const auto status = [](bool configured, bool known, bool reachable, bool missing, bool refused) {
            SyncStatus result;
            result.configured = configured;
            result.known = known;
            result.reachable = reachable;
            result.passwordMissing = missing;
            result.accountRefused = refused;
            return result;
        };
        // Taken together the rows ask only when configured and either the server refused the
        // account, or no password is at hand and the server has not yet been reached and let the
        // station in.
        QTest::newRow("station alone") << status(false, false, false, true, false) << false;
        QTest::newRow("none at hand, before the first round") << status(true, false, false, true, false) << true;
        QTest::newRow("none at hand, server down") << status(true, true, false, true, false) << true;
        QTest::newRow("none at hand, server refuses") << status(true, true, true, true, true) << true;
        // Known, reachable and not refused with no password means the server accepted the station
        // without one, so nothing is asked.
        QTest::newRow("none needed by the server") << status(true, true, true, true, false) << false;
        QTest::newRow("kept one, before the first round") << status(true, false, false, false, false) << false;
        QTest::newRow("kept one, server down") << status(true, true, false, false, false) << false;
        QTest::newRow("kept one refused") << status(true, true, true, false, true) << true;
        QTest::newRow("kept one taken") << status(true, true, true, false, false) << false;
    }
    void theSignInAsksOnlyWhenAPasswordIsNeeded()
    {
        QFETCH(SyncStatus, status);
        QFETCH(bool, asks);
        QCOMPARE(asksForNetworkPassword(status), asks);
    }
};

// The functions here need no widgets, so only a core application is created.
QTEST_GUILESS_MAIN(NetworkSettingsTest)
#include "tst_network_settings.moc"
