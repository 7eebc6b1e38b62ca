// The remote login client against a real HTTP server on loopback.

#include "core/network/api_client.h"
#include "features/authentication/data/datasources/auth_remote_data_source.h"
#include "features/authentication/data/models/remote_login_response.h"
#include "support/http/loopback_http_server.h"
#include "support/test_environment.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

using namespace tarvola;
using namespace std::chrono_literals;

// Exercises the remote login data source and its ApiClient against a loopback HTTP server,
// checking the exact request sent, how each status and body become an error message, connection
// and reply timeouts, the reply size limit, bearer token handling, base-address configuration and
// the response decoder. Each test starts a server, sets its answer or handler, then logs in
// through remoteFor, which wraps a new ApiClient sharing m_preferences; failureOf turns the thrown
// RemoteLoginError into its message. The stored access token lives in m_preferences, which init
// recreates per test, so a token set or cleared by one test never reaches the next.
class RemoteClientTests : public QObject {
    Q_OBJECT

private:
    // The configuration test writes its tarvola.conf under this folder's .config/tarvola.
    testing::TemporaryHome m_home;
    // Holds the access token that ApiClient reads for the authorization header and that a 401
    // removes; recreated in init.
    std::shared_ptr<SessionPreferencesStore> m_preferences;

    // The 2-second default keeps failing cases short; tests that measure time or send large
    // replies pass a longer bound.
    std::shared_ptr<AuthRemoteDataSourceImpl> remoteFor(const QUrl &url, std::chrono::milliseconds timeout = 2000ms)
    {
        return std::make_shared<AuthRemoteDataSourceImpl>(std::make_shared<ApiClient>(url, m_preferences, timeout));
    }

    // The error message of a login that must fail.
    QString failureOf(AuthRemoteDataSource &remote)
    {
        try {
            remote.login(QStringLiteral("awa"), QStringLiteral("secret"));
        } catch (const RemoteLoginError &error) {
            return error.message();
        }
        return QStringLiteral("<no error>");
    }

private slots:
    void init() { m_preferences = std::make_shared<SessionPreferencesStore>(); }

    void sendsJsonPostWithCredentialsAndReturnsTheObject_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("200") << 200;
        QTest::newRow("201") << 201;
    }

    // Both 200 and 201 count as success and return the parsed object. The credentials are sent
    // unchanged, trailing and inner spaces included, in a JSON body POSTed to /auth/login with
    // JSON content-type and accept headers, and without an authorization header since no token is
    // stored.
    void sendsJsonPostWithCredentialsAndReturnsTheObject()
    {
        QFETCH(int, status);
        testing::LoopbackHttpServer server;
        server.answerWith(status, R"({"access_token":"tok","user":{"role":"admin"}})");
        const QJsonObject answer = remoteFor(server.url())->login(QStringLiteral("awa "), QStringLiteral(" pa ss"));
        QCOMPARE(answer.value("access_token").toString(), QStringLiteral("tok"));

        const auto requests = server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QByteArray("POST"));
        QCOMPARE(requests[0].path, QByteArray("/auth/login"));
        QCOMPARE(requests[0].headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(requests[0].headers.value("accept"), QByteArray("application/json"));
        QVERIFY(!requests[0].headers.contains("authorization"));
        const QJsonObject sent = QJsonDocument::fromJson(requests[0].body).object();
        QCOMPARE(sent.value("username").toString(), QStringLiteral("awa "));
        QCOMPARE(sent.value("password").toString(), QStringLiteral(" pa ss"));
    }

    // A base address ending in /api/ keeps its path, so the request goes to /api/auth/login rather
    // than /auth/login.
    void baseAddressWithAPathPrefixKeepsIt()
    {
        testing::LoopbackHttpServer server;
        server.answerWith(200, R"({"access_token":"t","user":{}})");
        remoteFor(QUrl(server.url().toString() + QStringLiteral("/api/")))
            ->login(QStringLiteral("a"), QStringLiteral("b"));
        QCOMPARE(server.requests().value(0).path, QByteArray("/api/auth/login"));
    }

    // A stored token is sent as "Bearer " followed by the stored value.
    void storedTokenIsSentAsBearer()
    {
        testing::LoopbackHttpServer server;
        server.answerWith(200, R"({"access_token":"t","user":{}})");
        m_preferences->setString(QStringLiteral("access_token"), QStringLiteral("abc.def"));
        remoteFor(server.url())->login(QStringLiteral("a"), QStringLiteral("b"));
        QCOMPARE(server.requests().value(0).headers.value("authorization"), QByteArray("Bearer abc.def"));
    }

    // The body's message field is used when present; otherwise a 4xx or 5xx status, including one
    // with a non-JSON body, gives the generic connection error. Statuses 202 and 204 give "Échec
    // de la connexion", and a 200 whose body is malformed JSON or an array is reported as
    // unreadable.
    void failuresRaiseTheirMessage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("401 with message")
            << 401 << QByteArray(R"({"message":"Mot de passe invalide"})") << QStringLiteral("Mot de passe invalide");
        QTest::newRow("500 without message")
            << 500 << QByteArray(R"({"error":1})") << QStringLiteral("Erreur lors de la connexion");
        QTest::newRow("400 html body") << 400 << QByteArray("<html>oops</html>")
                                       << QStringLiteral("Erreur lors de la connexion");
        QTest::newRow("204") << 204 << QByteArray() << QStringLiteral("Échec de la connexion");
        QTest::newRow("202") << 202 << QByteArray("{}") << QStringLiteral("Échec de la connexion");
        QTest::newRow("200 malformed") << 200 << QByteArray(R"({"access_token":)")
                                       << QStringLiteral("Réponse du serveur illisible");
        QTest::newRow("200 array") << 200 << QByteArray("[1,2]") << QStringLiteral("Réponse du serveur illisible");
    }

    void failuresRaiseTheirMessage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        testing::LoopbackHttpServer server;
        server.answerWith(status, body);
        // A token is stored beforehand so the test can see whether the failure cleared it.
        m_preferences->setString(QStringLiteral("access_token"), QStringLiteral("old"));
        auto remote = remoteFor(server.url());
        QCOMPARE(failureOf(*remote), message);
        // Only a 401 forgets the token.
        QCOMPARE(m_preferences->getString(QStringLiteral("access_token")).has_value(), status != 401);
    }

    // The unreachable address refuses the connection, so the error must come well before the
    // 10-second timeout.
    void unreachableServerFailsAtOnce()
    {
        auto remote = remoteFor(testing::LoopbackHttpServer::unreachableUrl(), 10s);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(failureOf(*remote), QStringLiteral("Erreur lors de la connexion"));
        QVERIFY2(clock.elapsed() < 5000, "a refused connection must not wait for the time-out");
    }

    // A server that accepts but never answers fails after roughly the 700 ms timeout; a connection
    // count of 1 shows the request isn't retried.
    void silentServerIsBoundedByTheTimeout()
    {
        testing::LoopbackHttpServer server;
        server.neverAnswer();
        auto remote = remoteFor(server.url(), 700ms);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(failureOf(*remote), QStringLiteral("Erreur lors de la connexion"));
        QVERIFY(clock.elapsed() >= 600);
        QCOMPARE(server.connectionCount(), 1);
    }

    // The production default: a server that accepts and stays silent holds
    // the request for the 10 seconds, and not longer.
    void silentServerWithDefaultTimeoutGivesUpAfterTenSeconds()
    {
        testing::LoopbackHttpServer server;
        server.neverAnswer();
        // Built without a timeout argument, so the default applies.
        auto client = std::make_shared<ApiClient>(server.url(), m_preferences);
        QCOMPARE(client->timeout(), 10000ms);
        AuthRemoteDataSourceImpl remote(client);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(failureOf(remote), QStringLiteral("Erreur lors de la connexion"));
        // The 9.5 to 20 second window leaves slack for timer granularity on both sides.
        QVERIFY(clock.elapsed() >= 9500);
        QVERIFY(clock.elapsed() < 20000);
    }

    // No address configured means no remote server: whatever listens on a
    // port of this computer never receives a password by default.
    void baseAddressComesFromEnvironmentThenConfigFileThenNone()
    {
        ::unsetenv("TARVOLA_API_BASE_URL");
        // With the variable unset and no configuration file, no base address is configured, and
        // post throws ApiError within a second instead of trying to connect.
        QCOMPARE(ApiClient::configuredBaseUrl(), QUrl());
        ApiClient unconfigured(ApiClient::configuredBaseUrl(), m_preferences);
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(ApiError, unconfigured.post(QStringLiteral("/auth/login"), {}));
        QVERIFY(clock.elapsed() < 1000);

        // The file is read from .config/tarvola/tarvola.conf under the home folder, group api, key
        // base_url.
        const QString configDir = QDir(m_home.path()).filePath(QStringLiteral(".config/tarvola"));
        QDir().mkpath(configDir);
        QFile config(QDir(configDir).filePath(QStringLiteral("tarvola.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[api]\nbase_url=https://10.0.0.5:8080/api\n");
        config.close();
        QCOMPARE(ApiClient::configuredBaseUrl(), QUrl(QStringLiteral("https://10.0.0.5:8080/api")));

        ::setenv("TARVOLA_API_BASE_URL", "https://192.168.1.2:9000", 1);
        // The environment variable takes precedence over the configuration file.
        QCOMPARE(ApiClient::configuredBaseUrl(), QUrl(QStringLiteral("https://192.168.1.2:9000")));
        ::unsetenv("TARVOLA_API_BASE_URL");
        // The variable was unset just before and the file goes now, so later tests see neither.
        config.remove();
    }

    // An empty unsafeBaseUrlReason is expected for https with any host, and for http only when the
    // host is this computer: any address in the 127 block, ::1, or localhost in any letter case. A
    // host that merely begins like one of these, another scheme, a missing host or free text must
    // get a reason.
    void passwordsTravelOnlyOverHttpsOrToThisComputer_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("safe");
        QTest::newRow("https") << "https://auth.example.org/api" << true;
        QTest::newRow("https lan") << "https://192.168.1.10:3000" << true;
        QTest::newRow("http 127.0.0.1") << "http://127.0.0.1:3000" << true;
        QTest::newRow("http 127.x") << "http://127.8.9.10:3000" << true;
        QTest::newRow("http ::1") << "http://[::1]:3000" << true;
        QTest::newRow("http localhost") << "http://LocalHost:3000" << true;
        QTest::newRow("http lan") << "http://192.168.1.10:3000" << false;
        QTest::newRow("http name") << "http://auth.example.org" << false;
        QTest::newRow("http lookalike") << "http://127.0.0.1.example.org" << false;
        QTest::newRow("http localhost suffix") << "http://localhost.example.org" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1" << false;
        QTest::newRow("no host") << "https:///auth" << false;
        QTest::newRow("words") << "serveur de la coopérative" << false;
    }

    void passwordsTravelOnlyOverHttpsOrToThisComputer()
    {
        QFETCH(QString, address);
        QFETCH(bool, safe);
        QCOMPARE(ApiClient::unsafeBaseUrlReason(QUrl(address)).isEmpty(), safe);
    }

    // An unsafe address is never contacted: the attempt fails at once.
    void unsafeAddressIsSkippedWithoutAConnection()
    {
        // A plain-http address off this computer is refused before any connection, within a second
        // despite the 10-second timeout.
        auto remote = remoteFor(QUrl(QStringLiteral("http://192.0.2.7:3000")), 10s);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(failureOf(*remote), QStringLiteral("Erreur lors de la connexion"));
        QVERIFY(clock.elapsed() < 1000);
    }

    // A reply body beyond 64 KiB is not read: announced or not, the request
    // is given up; a body at the limit is read whole.
    void replyBodyIsBounded_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("framing");
        QTest::addColumn<bool>("accepted");
        // Each size is tried with three framings: a length header, no length header, and chunked
        // transfer.
        for (const char *framing : {"announced", "unannounced", "chunked"}) {
            QTest::addRow("at the limit, %s", framing) << int(ApiClient::kMaxReplyBytes) << framing << true;
            QTest::addRow("one byte over, %s", framing) << int(ApiClient::kMaxReplyBytes) + 1 << framing << false;
            QTest::addRow("16 MiB, %s", framing) << 16 * 1024 * 1024 << framing << false;
        }
    }

    void replyBodyIsBounded()
    {
        QFETCH(int, size);
        QFETCH(QString, framing);
        QFETCH(bool, accepted);
        const QByteArray head = "{\"access_token\":\"t\",\"user\":{},\"pad\":\"";
        const QByteArray tail = "\"}";
        // Pads with 'x' so the whole body is exactly size bytes: head is 37 bytes and tail 2, so a
        // 100-byte body carries 61 padding characters.
        const QByteArray body = head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
        QCOMPARE(body.size(), size);
        testing::LoopbackHttpServer server;
        server.setHandler([body, framing](const testing::LoopbackHttpServer::Request &) {
            testing::LoopbackHttpServer::Reply reply;
            reply.body = body;
            reply.withoutLength = framing == QLatin1String("unannounced");
            reply.chunked = framing == QLatin1String("chunked");
            return reply;
        });
        auto remote = remoteFor(server.url(), 10s);
        if (accepted) {
            // An accepted body is read whole, so pad holds size minus 39 characters.
            QCOMPARE(remote->login(QStringLiteral("a"), QStringLiteral("b")).value("pad").toString().size(),
                     size - head.size() - tail.size());
        } else {
            QCOMPARE(failureOf(*remote), QStringLiteral("Erreur lors de la connexion"));
        }
    }

    // A chunked body has no length to announce: every byte received counts,
    // and a body that never ends is given up past the limit, long before
    // the time-out and without holding more than the limit.
    void endlessChunkedBodyIsGivenUpPastTheLimit()
    {
        testing::LoopbackHttpServer server;
        server.setHandler([](const testing::LoopbackHttpServer::Request &) {
            testing::LoopbackHttpServer::Reply reply;
            // Only the opening of a JSON string is sent before chunks follow without end, so the
            // document never completes and only the size limit can stop the read.
            reply.body = "{\"access_token\":\"t\",\"user\":{},\"pad\":\"";
            reply.endlessChunks = true;
            return reply;
        });
        auto remote = remoteFor(server.url(), 30s);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(failureOf(*remote), QStringLiteral("Erreur lors de la connexion"));
        QVERIFY2(clock.elapsed() < 20000, "given up by the size limit, not the time-out");
        // Polled until the server has sent past the limit, showing that the reading continued up
        // to the limit before the client gave up.
        QTRY_VERIFY(server.chunkedBytesSent() > ApiClient::kMaxReplyBytes);
        // What went out beyond the limit sits in the system's socket buffers
        // at most (a few MiB on loopback), not in this process.
        QTest::qWait(500);
        QVERIFY2(server.chunkedBytesSent() < 32LL * 1024 * 1024,
                 qPrintable(QString::number(server.chunkedBytesSent())));
    }

    // A stored value that is not a bearer token is never sent: no header of
    // the server's choosing can ride on it.
    void malformedStoredTokenIsNotSent_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("line break") << QStringLiteral("abc\r\nX-Injected: 1");
        QTest::newRow("space") << QStringLiteral("abc def");
        QTest::newRow("non-ascii") << QStringLiteral("jeton-é");
    }

    void malformedStoredTokenIsNotSent()
    {
        QFETCH(QString, token);
        testing::LoopbackHttpServer server;
        server.answerWith(200, R"({"access_token":"t","user":{}})");
        m_preferences->setString(QStringLiteral("access_token"), token);
        remoteFor(server.url())->login(QStringLiteral("a"), QStringLiteral("b"));
        const auto headers = server.requests().value(0).headers;
        // Neither the authorization header nor any header split off the stored value appears, and
        // the login itself still succeeds without a token.
        QVERIFY(!headers.contains("authorization"));
        QVERIFY(!headers.contains("x-injected"));
    }

    // decode requires access_token to be a non-empty string in bearer form, where dots, dashes,
    // underscores, plus, slash and equals signs pass but spaces and line breaks don't, and user to
    // be an object. Optional user fields may be absent or null, but when present the names and
    // role must be strings and company_id an integral number, so "7" and 1.5 are rejected.
    void decodingAcceptsOnlyWellTypedAnswers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("minimal") << QByteArray(R"({"access_token":"t","user":{}})") << true;
        QTest::newRow("full")
            << QByteArray(
                   R"({"access_token":"t","user":{"first_name":"A","last_name":"B","role":"admin","company_id":7}})")
            << true;
        QTest::newRow("null fields")
            << QByteArray(R"({"access_token":"t","user":{"first_name":null,"role":null,"company_id":null}})") << true;
        QTest::newRow("no token") << QByteArray(R"({"user":{}})") << false;
        QTest::newRow("numeric token") << QByteArray(R"({"access_token":5,"user":{}})") << false;
        QTest::newRow("jwt token") << QByteArray(R"({"access_token":"eyJh.eyJz-_.c2ln+/==","user":{}})") << true;
        QTest::newRow("token with line break")
            << QByteArray(R"({"access_token":"t\r\nX-Injected: 1","user":{}})") << false;
        QTest::newRow("token with space") << QByteArray(R"({"access_token":"t t","user":{}})") << false;
        QTest::newRow("empty token") << QByteArray(R"({"access_token":"","user":{}})") << false;
        QTest::newRow("no user") << QByteArray(R"({"access_token":"t"})") << false;
        QTest::newRow("user is text") << QByteArray(R"({"access_token":"t","user":"x"})") << false;
        QTest::newRow("role is number") << QByteArray(R"({"access_token":"t","user":{"role":1}})") << false;
        QTest::newRow("name is object") << QByteArray(R"({"access_token":"t","user":{"last_name":{}}})") << false;
        QTest::newRow("company is text") << QByteArray(R"({"access_token":"t","user":{"company_id":"7"}})") << false;
        QTest::newRow("company fraction") << QByteArray(R"({"access_token":"t","user":{"company_id":1.5}})") << false;
    }

    void decodingAcceptsOnlyWellTypedAnswers()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        // A document that isn't an object gives an empty QJsonObject, which decode rejects for
        // lacking a token.
        const auto decoded = RemoteLoginResponse::decode(QJsonDocument::fromJson(json).object());
        QCOMPARE(decoded.has_value(), accepted);
    }

    // Mutated answers (bytes flipped, cut, repeated) never crash the
    // decoding and are accepted only in the well-typed form.
    void decodingSurvivesMutatedAnswers()
    {
        const QByteArray seeds[] = {
            R"({"access_token":"t","user":{"first_name":"A","last_name":"B","role":"admin","company_id":7}})",
            R"({"access_token":"t","user":{}})", R"({"message":"Refusé"})", "[]"};
        // A fixed seed makes the 5000 rounds repeat identically from run to run.
        QRandomGenerator random(20240315);
        int accepted = 0;
        for (int round = 0; round < 5000; ++round) {
            QByteArray mutated = seeds[round % 4];
            // Each round applies 1 to 4 edits, each one replacing a byte, removing 1 to 4 bytes,
            // or inserting a copy of 1 to 6 bytes taken from elsewhere in the text.
            const int edits = 1 + random.bounded(4);
            for (int i = 0; i < edits && !mutated.isEmpty(); ++i) {
                const int at = random.bounded(mutated.size());
                switch (random.bounded(3)) {
                case 0:
                    mutated[at] = char(random.bounded(256));
                    break;
                case 1:
                    mutated.remove(at, 1 + random.bounded(4));
                    break;
                default:
                    mutated.insert(at, mutated.mid(random.bounded(mutated.size()), 1 + random.bounded(6)));
                }
            }
            // Invalid JSON yields an empty object, which decode must reject without crashing.
            const QJsonObject object = QJsonDocument::fromJson(mutated).object();
            if (const auto decoded = RemoteLoginResponse::decode(object)) {
                ++accepted;
                // Anything accepted must still hold a bearer-form token and an object user, and
                // the decoded token must equal the raw string.
                QVERIFY(ApiClient::isBearerToken(object.value("access_token").toString()));
                QVERIFY(object.value("user").isObject());
                QCOMPARE(decoded->accessToken, object.value("access_token").toString());
            }
        }
        // At least one round must pass, so the checks inside the loop are actually reached.
        QVERIFY(accepted > 0);
    }

    // Surrounding spaces in the role text are tolerated: " Administrateur " maps to Admin. An
    // absent last_name decodes to nullopt, and company_id 7 to the integer 7.
    void decodingReadsFieldsAndRole()
    {
        const auto decoded = RemoteLoginResponse::decode(
            QJsonDocument::fromJson(
                R"({"access_token":"t","user":{"first_name":"Awa","role":" Administrateur ","company_id":7}})")
                .object());
        QVERIFY(decoded);
        QCOMPARE(decoded->firstName, std::optional<QString>(QStringLiteral("Awa")));
        QCOMPARE(decoded->lastName, std::nullopt);
        QCOMPARE(decoded->role, UserRole::Admin);
        QCOMPARE(decoded->companyId, std::optional<qint64>(7));
    }
};

QTEST_GUILESS_MAIN(RemoteClientTests)
#include "tst_remote_client.moc"
