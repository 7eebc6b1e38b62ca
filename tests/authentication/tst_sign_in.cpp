// Users, the sign-in sequence and the session, on a real database file and
// a real HTTP server on loopback (or an address where nothing listens).

#include "core/errors/local_storage_exception.h"
#include "features/authentication/data/datasources/auth_local_data_source.h"
#include "features/authentication/data/datasources/auth_remote_data_source.h"
#include "features/authentication/data/repositories/auth_repository.h"
#include "features/authentication/domain/password_hash.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "support/http/loopback_http_server.h"
#include "support/mount_sandbox.h"
#include "support/test_environment.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <SQLiteCpp/Database.h>

#include <functional>

using namespace tarvola;
using namespace std::chrono_literals;

namespace {
// Preference key under which the repository keeps the remote access token. Tests read it back from
// m_preferences to see whether a sign-in stored the token, kept an older one or dropped it.
const QString kToken = QStringLiteral("access_token");

// The real repository, with the sign-in or the "anybody?" answer replaced
// where a test says so.
struct AlteredRepo : IAuthRepo {
    // Wraps a real repository so a test can replace one or two answers while every other call
    // still reaches the real database.
    explicit AlteredRepo(std::shared_ptr<IAuthRepo> realRepo) : real(std::move(realRepo)) {}
    std::shared_ptr<IAuthRepo> real;
    // An empty function means login is forwarded to the real repository. A set function replaces
    // the answer entirely, and the real login is never called.
    std::function<Result<UserEntity>(const QString &, const QString &)> loginAnswer;
    // Same rule as loginAnswer: while it is empty, hasUsers reaches the real repository. A test
    // sets it to delay the status answer on a worker thread.
    std::function<Result<bool>()> hasUsersAnswer;

    Result<UserEntity> login(const QString &username, const QString &password) override
    {
        return loginAnswer ? loginAnswer(username, password) : real->login(username, password);
    }
    Result<bool> hasUsers() override { return hasUsersAnswer ? hasUsersAnswer() : real->hasUsers(); }
    Result<Unit> createLocalUser(const UserEntity &user) override { return real->createLocalUser(user); }
    Result<QList<UserEntity>> getUsers() override { return real->getUsers(); }
    Result<UserEntity> getUserById(qint64 id) override { return real->getUserById(id); }
    Result<Unit> updateUser(const UserEntity &user) override { return real->updateUser(user); }
    Result<Unit> deleteUser(qint64 id) override { return real->deleteUser(id); }
    Result<Unit> logout() override { return real->logout(); }
};

// Turns an AuthState into the name of its active alternative, so a test can compare the sequence
// of emitted states as plain strings.
QString kindOf(const AuthState &state)
{
    // The order must follow the alternatives of AuthState, because the variant index is used
    // directly as the array position. For example, index 4 reads "Authenticated".
    static const char *names[] = {"Initial", "Loading", "NeedsSetup", "Unauthenticated", "Authenticated", "Failure"};
    return QString::fromLatin1(names[state.index()]);
}
} // namespace

class SignInTests : public QObject {
    Q_OBJECT

private:
    // Home directory that every database, disk image and token check in these tests is placed
    // under.
    testing::TemporaryHome m_home;
    // Recreated by init for each test and each data row. A full-disk row replaces it with a
    // database on the mounted image.
    std::unique_ptr<testing::TestDatabase> m_db;
    std::shared_ptr<AuthLocalDataSource> m_local;
    // A fresh in-memory preference store per test, shared by the API client and the repository, so
    // no token carries over from one test to the next.
    std::shared_ptr<SessionPreferencesStore> m_preferences;
    std::unique_ptr<testing::LoopbackHttpServer> m_server;
    // Numbers the database directories (db1, db2, …) and the disk images, so no test reuses the
    // files of an earlier one.
    int m_dbCounter = 0;
    // Non-empty only while a small disk is mounted for the current test; cleanup unmounts it and
    // clears the value.
    QString m_mountedDisk;

    // A repository whose remote login goes to `url` (an unreachable address
    // when empty: the endpoint is down).
    std::shared_ptr<AuthRepo> repo(QUrl url = {}, std::chrono::milliseconds timeout = 3000ms)
    {
        // With no URL given, the remote login targets an address where nothing listens, so the
        // repository has to fall back to its local check.
        if (url.isEmpty()) {
            url = testing::LoopbackHttpServer::unreachableUrl();
        }
        // The timeout bounds how long a login waits for the server.
        // silentServerFallsBackAfterTheTimeout shortens it to see the fallback happen.
        auto client = std::make_shared<ApiClient>(url, m_preferences, timeout);
        return std::make_shared<AuthRepo>(m_local, std::make_shared<AuthRemoteDataSourceImpl>(client), m_preferences);
    }

    qint64 addUser(const QString &username, const QString &password, const QString &roleText = "operator",
                   bool active = true)
    {
        // Writes the row straight into the database, bypassing the repository. The role text is
        // stored verbatim, and the rule about the last enabled administrator is never consulted.
        db::UsersCompanion row;
        row.username = username;
        // Stores the same hash the sign-in computes from typed text, so the given password is the
        // one that later signs in.
        row.passwordHash = hashPassword(password);
        row.role = roleText;
        row.isActive = active;
        // Returns the id of the new row, which tests use for lookups, updates and deletions.
        return m_db->database->insertUser(row);
    }

    // Reads the raw stored row, not the repository's view, so tests can check the exact role text
    // and last-login value that were written. The user must exist, because the result is
    // dereferenced without a check.
    db::User row(const QString &username) { return *m_db->database->getUserByUsername(username); }

    QStringList recordKinds(AuthCubit &cubit, QStringList &kinds)
    {
        // The list is captured by reference, so every state the cubit emits afterwards is appended
        // to the caller's list in order.
        cubit.listen([&kinds](const AuthState &state) { kinds << kindOf(state); });
        return kinds;
    }

private slots:
    void init()
    {
        // Qt calls init before each test function and again before each data row, so each row gets
        // its own database directory.
        const QString dir = QDir(m_home.path()).filePath(QStringLiteral("db%1").arg(++m_dbCounter));
        m_db = std::make_unique<testing::TestDatabase>(dir);
        m_local = std::make_shared<AuthLocalDataSource>(m_db->database, m_db->clock);
        m_preferences = std::make_shared<SessionPreferencesStore>();
        // A new loopback server per test starts with no scripted answer and no recorded requests.
        m_server = std::make_unique<testing::LoopbackHttpServer>();
    }

    void cleanup()
    {
        // The server and the data source are released before the database they use, and the
        // database before the disk it may live on is unmounted.
        m_server.reset();
        m_local.reset();
        m_db.reset();
        if (!m_mountedDisk.isEmpty()) {
            // std::exchange clears the field as it unmounts, so a later cleanup never tries to
            // unmount the same disk again.
            testing::unmountDisk(std::exchange(m_mountedDisk, QString()));
        }
    }

    void passwordHashIsPlainSha256OfTheTypedText()
    {
        // Expected digests are fixed hex strings, so any change in how typed text is hashed would
        // stop every stored password from matching.
        QCOMPARE(hashPassword(QStringLiteral("1234")),
                 QStringLiteral("03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4"));
        // Empty input is hashed like any other text rather than rejected.
        QCOMPARE(hashPassword(QString()),
                 QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
        // The typed text is not trimmed: a trailing space yields a different hash, which is why
        // the "trailing space" row is refused.
        QVERIFY(hashPassword(QStringLiteral("1234 ")) != hashPassword(QStringLiteral("1234")));
    }

    // Each row gives the role text as stored, the role it must read as, and the text updateUser
    // must write back. Case, surrounding spaces and the French spellings are tolerated, and
    // unknown text reads as operator.
    void rolesReadLeniently_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("rewritten");
        QTest::newRow("Administrateur") << "Administrateur" << int(UserRole::Admin) << "admin";
        QTest::newRow("superadmin") << " SuperAdmin " << int(UserRole::SuperAdmin) << "super_admin";
        QTest::newRow("super_admin") << "super_admin" << int(UserRole::SuperAdmin) << "super_admin";
        QTest::newRow("opérateur") << "Opérateur" << int(UserRole::Operator) << "operator";
        QTest::newRow("unknown") << "chef" << int(UserRole::Operator) << "operator";
    }

    void rolesReadLeniently()
    {
        QFETCH(QString, stored);
        QFETCH(int, role);
        QFETCH(QString, rewritten);
        // The raw text goes into the database unchanged, so the lenient parsing is exercised on
        // read.
        addUser(QStringLiteral("u"), QStringLiteral("pw"), stored);
        const auto user = m_local->getUserByUsername(QStringLiteral("u"));
        QVERIFY(user);
        QCOMPARE(int(user->role), role);
        // Saving the user unchanged through the repository rewrites its role in canonical form.
        // For example, " SuperAdmin " becomes "super_admin".
        QVERIFY(repo()->updateUser(*user));
        QCOMPARE(row(QStringLiteral("u")).role, rewritten);
        // A missing role text also falls back to operator.
        QCOMPARE(UserRoleExtension::fromString(std::nullopt), UserRole::Operator);
    }

    // Names are matched exactly and case-sensitively, while a password with an added space fails.
    // A name containing quotes is just an unknown user.
    void localSignInWhenServerIsDown_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message"); // empty: signed in
        QTest::newRow("right password") << "awa"
                                        << "s3cret" << QString();
        QTest::newRow("wrong password") << "awa"
                                        << "nope" << AuthRepo::wrongCredentialsMessage();
        QTest::newRow("trailing space") << "awa"
                                        << "s3cret " << AuthRepo::wrongCredentialsMessage();
        QTest::newRow("unknown user") << "moussa"
                                      << "s3cret" << AuthRepo::unknownUserMessage();
        QTest::newRow("other letter case") << "Awa"
                                           << "s3cret" << AuthRepo::unknownUserMessage();
        QTest::newRow("quote in name") << "awa' OR '1'='1"
                                       << "s3cret" << AuthRepo::unknownUserMessage();
    }

    void localSignInWhenServerIsDown()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, message);
        addUser(QStringLiteral("awa"), QStringLiteral("s3cret"));
        // A fixed clock makes the recorded last-login time exactly comparable.
        const QDateTime now(QDate(2024, 5, 2), QTime(8, 30));
        m_db->clock->set(now);

        const Result<UserEntity> result = repo()->login(username, password);
        if (message.isEmpty()) {
            QVERIFY(result);
            QCOMPARE(result->username, QStringLiteral("awa"));
            // A successful local sign-in records the clock's time as the user's last login.
            QCOMPARE(row(QStringLiteral("awa")).lastLogin, std::optional<QDateTime>(now));
        } else {
            QVERIFY(!result);
            // Both a wrong password and an unknown user fail with status 401, told apart only by
            // their messages.
            QCOMPARE(result.error(), AuthFailure(message, 401));
            // A refused sign-in never records a login time.
            QCOMPARE(row(QStringLiteral("awa")).lastLogin, std::nullopt);
        }
    }

    void disabledAccountIsRefusedWithoutAskingTheServer()
    {
        const qint64 id = addUser(QStringLiteral("awa"), QStringLiteral("s3cret"), "operator", false);
        // The server would accept the login, yet the disabled account has to be refused before it
        // is ever asked.
        m_server->answerWith(200, R"({"access_token":"t","user":{"role":"operator"}})");
        auto authRepo = repo(m_server->url());
        // A disabled account gets the wrong-credentials message, not a message of its own.
        QCOMPARE(authRepo->login(QStringLiteral("awa"), QStringLiteral("s3cret")).error(),
                 AuthFailure(AuthRepo::wrongCredentialsMessage(), 401));
        // Zero requests proves the local account check runs before any remote call.
        QCOMPARE(m_server->requests().size(), 0);

        auto user = *m_local->getUserById(id);
        user.isActive = true;
        QVERIFY(authRepo->updateUser(user));
        // Once the account is enabled, a 503 from the server is treated as no answer, and the
        // local password check signs the user in.
        m_server->answerWith(503, "{}");
        QVERIFY(authRepo->login(QStringLiteral("awa"), QStringLiteral("s3cret")));
    }

    void adminStoredAsOperatorIsPromoted()
    {
        // The account named "admin" is stored as an operator; bob, with the same role, is the
        // control case.
        addUser(QStringLiteral("admin"), QStringLiteral("pw"), "operator");
        addUser(QStringLiteral("bob"), QStringLiteral("pw"), "operator");
        auto authRepo = repo();
        const auto admin = authRepo->login(QStringLiteral("admin"), QStringLiteral("pw"));
        QVERIFY(admin);
        // The promotion depends on the name. Only "admin" comes back as Admin, and its row is
        // rewritten to "admin".
        QCOMPARE(admin->role, UserRole::Admin);
        QCOMPARE(row(QStringLiteral("admin")).role, QStringLiteral("admin"));
        // Its last-login time is not recorded on this sign-in, while the promotion itself is.
        QCOMPARE(row(QStringLiteral("admin")).lastLogin, std::nullopt);

        const auto bob = authRepo->login(QStringLiteral("bob"), QStringLiteral("pw"));
        // Bob keeps the operator role.
        QCOMPARE(bob->role, UserRole::Operator);
        QCOMPARE(row(QStringLiteral("bob")).role, QStringLiteral("operator"));
    }

    // The time of the sign-in is only a record: when it cannot be written
    // (a full disk, a database that refuses writes) a right password still
    // signs in, a wrong one is still refused, and nothing is changed.
    void signInDoesNotDependOnWritingItsTime_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("username");
        QTest::newRow("writes refused, operator") << "writes refused"
                                                  << "awa";
        QTest::newRow("writes refused, admin stored as operator") << "writes refused"
                                                                  << "admin";
        QTest::newRow("full disk, operator") << "full disk"
                                             << "awa";
        QTest::newRow("full disk, admin stored as operator") << "full disk"
                                                             << "admin";
    }
    void signInDoesNotDependOnWritingItsTime()
    {
        QFETCH(QString, fault);
        QFETCH(QString, username);
        // The full-disk case rebuilds the database on a small mounted image. The other case keeps
        // the database from init and makes its connection refuse writes.
        if (fault == QLatin1String("full disk")) {
            REQUIRE_MOUNT_SANDBOX();
            const QString disk = QDir(m_home.path()).filePath(QStringLiteral("disk%1").arg(m_dbCounter));
            // An empty returned string means the mount succeeded. Any other text is the error
            // shown by QVERIFY2.
            const QString mounted = testing::mountSmallDisk(disk, 2048);
            QVERIFY2(mounted.isEmpty(), qPrintable(mounted));
            m_mountedDisk = disk;
            // Both the database and the data source are rebuilt, so repo() below uses the database
            // on the image.
            m_db = std::make_unique<testing::TestDatabase>(disk);
            m_local = std::make_shared<AuthLocalDataSource>(m_db->database, m_db->clock);
        }
        // The users are added before the fault, while writes still succeed.
        addUser(QStringLiteral("awa"), QStringLiteral("pw"));
        addUser(QStringLiteral("admin"), QStringLiteral("pw"), "operator");
        addUser(QStringLiteral("chef"), QStringLiteral("pw"), "admin");
        if (fault == QLatin1String("full disk")) {
            // Fills the image after the users exist, so only later writes fail.
            const QString filled = testing::fillDisk(m_db->directory);
            QVERIFY2(filled.isEmpty(), qPrintable(filled));
        } else {
            m_db->database->runInDatabaseThread([](SQLite::Database &raw) { raw.exec("PRAGMA query_only = 1"); });
        }
        // The fault is real: the time of a sign-in cannot be written.
        bool refused = false;
        // Writing a login time directly must throw, which proves the fault is real before the
        // sign-in is tried.
        try {
            m_local->updateLastLogin(row(username).id);
        } catch (const LocalStorageException &) {
            refused = true;
        }
        QVERIFY(refused);
        // A digest of the whole file, compared at the end, shows the sign-in attempts left its
        // bytes unchanged.
        const QByteArray before = testing::digestOf(m_db->filePath());

        auto authRepo = repo();
        const auto signedIn = authRepo->login(username, QStringLiteral("pw"));
        QVERIFY2(signedIn, qPrintable(signedIn ? QString() : signedIn.error().message));
        QCOMPARE(signedIn->username, username);
        // The promotion of "admin" is still reported in the returned user even though it cannot be
        // stored.
        QCOMPARE(signedIn->role, username == QLatin1String("admin") ? UserRole::Admin : UserRole::Operator);
        const auto wrong = authRepo->login(username, QStringLiteral("pas le bon"));
        QVERIFY(!wrong);
        QCOMPARE(wrong.error().message, AuthRepo::wrongCredentialsMessage());
        // Neither sign-in managed to write a login time.
        QCOMPARE(row(username).lastLogin, std::nullopt);
        QCOMPARE(testing::digestOf(m_db->filePath()), before);
    }

    void remoteSignInCreatesTheLocalUser()
    {
        // Status 201 counts as success just as 200 does. The user object supplies the names, the
        // role and company_id.
        m_server->answerWith(201, R"({"access_token":"jwt-1","user":{"first_name":"KONE","last_name":"Awa",)"
                                  R"("role":"admin","company_id":3}})");
        const auto result = repo(m_server->url())->login(QStringLiteral("awa"), QStringLiteral("pw 1"));
        QVERIFY(result);
        // A user that did not exist locally gets a new row, and the returned id is non-zero.
        QVERIFY(result->id);
        QCOMPARE(result->role, UserRole::Admin);
        QCOMPARE(result->firstName, std::optional<QString>(QStringLiteral("KONE")));
        QCOMPARE(result->companyId, std::optional<qint64>(3));
        QCOMPARE(m_preferences->getString(kToken), std::optional<QString>(QStringLiteral("jwt-1")));
        const db::User stored = row(QStringLiteral("awa"));
        // The local row keeps the hash of the typed password, which is what lets the next sign-in
        // succeed without the server.
        QCOMPARE(stored.passwordHash, hashPassword(QStringLiteral("pw 1")));
        QVERIFY(stored.lastLogin);

        // The next sign-in works without the server.
        QVERIFY(repo()->login(QStringLiteral("awa"), QStringLiteral("pw 1")));
    }

    void remoteSignInRefreshesAnExistingUser()
    {
        // Inserted directly with a last name, so the test can see which fields the remote answer
        // overwrites.
        db::UsersCompanion existing;
        existing.username = QStringLiteral("awa");
        existing.firstName = QStringLiteral("Old");
        existing.lastName = QStringLiteral("Name");
        existing.passwordHash = hashPassword(QStringLiteral("old"));
        existing.role = QStringLiteral("admin");
        m_db->database->insertUser(existing);
        // chef stays an enabled administrator, so awa may be lowered to operator by the server's
        // answer.
        addUser(QStringLiteral("chef"), QStringLiteral("pw"), QStringLiteral("admin"));
        // No role given: operator; no last name given: kept.
        m_server->answerWith(200, R"({"access_token":"jwt-2","user":{"first_name":"New"}})");
        const auto result = repo(m_server->url())->login(QStringLiteral("awa"), QStringLiteral("new"));
        QVERIFY(result);
        // An answer with no role lowers awa to operator, while the absent last name keeps the
        // stored value.
        QCOMPARE(result->role, UserRole::Operator);
        QCOMPARE(result->firstName, std::optional<QString>(QStringLiteral("New")));
        QCOMPARE(result->lastName, std::optional<QString>(QStringLiteral("Name")));
        // The stored hash follows the password that the server accepted.
        QCOMPARE(row(QStringLiteral("awa")).passwordHash, hashPassword(QStringLiteral("new")));
    }

    // The server may lower a user's role, except the last enabled
    // administrator's: the rest of the answer is applied, the role kept.
    void remoteAnswerNeverDemotesTheLastAdministrator()
    {
        // awa is the only administrator, so lowering her role would leave no enabled
        // administrator.
        addUser(QStringLiteral("awa"), QStringLiteral("old"), QStringLiteral("admin"));
        m_server->answerWith(200, R"({"access_token":"jwt-3","user":{"first_name":"New","role":"operator"}})");
        const auto result = repo(m_server->url())->login(QStringLiteral("awa"), QStringLiteral("new"));
        QVERIFY(result);
        // The role is kept as admin, while the new first name and password hash from the same
        // answer are still applied.
        QCOMPARE(result->role, UserRole::Admin);
        QCOMPARE(result->firstName, std::optional<QString>(QStringLiteral("New")));
        QCOMPARE(row(QStringLiteral("awa")).role, QStringLiteral("admin"));
        QCOMPARE(row(QStringLiteral("awa")).passwordHash, hashPassword(QStringLiteral("new")));
    }

    // No change may leave the station without an enabled administrator
    // (admin or super admin, however the role text is written), whoever
    // asks for it; the refused change writes nothing.
    void lastEnabledAdministratorIsKept_data()
    {
        // Each entry reads "name:role:active", with "1" for an enabled account. The role part may
        // hold spaces or loose spelling.
        QTest::addColumn<QStringList>("others"); // "name:role:active" of the other accounts
        QTest::addColumn<QString>("change");     // demote, disable, delete
        QTest::addColumn<bool>("allowed");
        const QStringList operatorOnly{"awa:operator:1"};
        QTest::newRow("only admin demoted") << operatorOnly << "demote" << false;
        QTest::newRow("only admin disabled") << operatorOnly << "disable" << false;
        QTest::newRow("only admin deleted") << operatorOnly << "delete" << false;
        // A disabled administrator does not count, so boss is still the last enabled one.
        QTest::newRow("other admin disabled") << QStringList{"chef:admin:0"} << "demote" << false;
        QTest::newRow("second admin") << QStringList{"chef:admin:1"} << "demote" << true;
        QTest::newRow("super admin left") << QStringList{"root:super_admin:1"} << "disable" << true;
        // " Administrateur " keeps its spaces after the split; it must still be recognised as an
        // administrator.
        QTest::newRow("admin written in French") << QStringList{"chef: Administrateur :1"} << "delete" << true;
        QTest::newRow("superadmin written loosely") << QStringList{"root:SuperAdmin:1"} << "demote" << true;
    }

    void lastEnabledAdministratorIsKept()
    {
        QFETCH(QStringList, others);
        QFETCH(QString, change);
        QFETCH(bool, allowed);
        // boss is the administrator that every row tries to demote, disable or delete.
        const qint64 boss = addUser(QStringLiteral("boss"), QStringLiteral("pw"), QStringLiteral("admin"));
        for (const QString &other : others) {
            const QStringList parts = other.split(QLatin1Char(':'));
            addUser(parts[0], QStringLiteral("pw"), parts[1], parts[2] == QLatin1String("1"));
        }
        auto authRepo = repo();
        UserEntity changed = *authRepo->getUserById(boss);
        Result<Unit> outcome;
        if (change == QLatin1String("delete")) {
            outcome = authRepo->deleteUser(boss);
        } else {
            // "disable" keeps the role and clears isActive, while "demote" lowers the role and
            // keeps the account enabled.
            changed.role = change == QLatin1String("demote") ? UserRole::Operator : changed.role;
            changed.isActive = change != QLatin1String("disable");
            outcome = authRepo->updateUser(changed);
        }
        QCOMPARE(outcome.has_value(), allowed);
        if (!allowed) {
            // Every refusal, whatever the change, carries this exact text.
            QCOMPARE(outcome.error().message, QStringLiteral("Impossible : cette modification laisserait Tarvola "
                                                             "sans administrateur actif. Gardez au moins un compte "
                                                             "administrateur activé."));
            // Reading the raw row shows the refused change wrote neither the role nor the enabled
            // flag.
            const auto stored = m_db->database->getUserById(boss);
            QVERIFY(stored);
            QCOMPARE(stored->role, QStringLiteral("admin"));
            QVERIFY(stored->isActive);
        }
    }

    // A station without any enabled administrator (an old file) still lets
    // its users sign in and be edited.
    void stationWithoutAdministratorStillWorks()
    {
        // Only an operator exists, so the rule about the last administrator has nothing to
        // protect.
        const qint64 awa = addUser(QStringLiteral("awa"), QStringLiteral("pw"));
        auto authRepo = repo();
        QVERIFY(authRepo->login(QStringLiteral("awa"), QStringLiteral("pw")));
        // Its login time is written as usual.
        QVERIFY(row(QStringLiteral("awa")).lastLogin);
        UserEntity renamed = *authRepo->getUserById(awa);
        renamed.firstName = QStringLiteral("KONE");
        // Editing is allowed, since the change does not remove an enabled administrator.
        QVERIFY(authRepo->updateUser(renamed));
    }

    void unusableRemoteAnswerFallsBackToLocalCheck_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Each row is an answer the sign-in cannot use: a refusal, an empty body, invalid JSON, no
        // token, or a role of the wrong JSON type.
        QTest::newRow("401") << 401 << QByteArray(R"({"message":"Refusé"})");
        QTest::newRow("204") << 204 << QByteArray();
        QTest::newRow("malformed") << 200 << QByteArray("{not json");
        QTest::newRow("missing token") << 200 << QByteArray(R"({"user":{}})");
        QTest::newRow("wrong type") << 200 << QByteArray(R"({"access_token":"t","user":{"role":["admin"]}})");
    }

    void unusableRemoteAnswerFallsBackToLocalCheck()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        addUser(QStringLiteral("awa"), QStringLiteral("pw"));
        // A token stored beforehand shows whether an unusable answer keeps or drops it.
        m_preferences->setString(kToken, QStringLiteral("old"));
        m_server->answerWith(status, body);
        auto authRepo = repo(m_server->url());
        const auto result = authRepo->login(QStringLiteral("awa"), QStringLiteral("pw"));
        QVERIFY(result);
        QCOMPARE(result->role, UserRole::Operator);
        // Exactly one request is made for the first sign-in before the local check decides.
        QCOMPARE(m_server->requests().size(), 1);
        // Only a 401 removes the stored token. The other unusable answers leave "old" in place.
        QCOMPARE(m_preferences->getString(kToken).has_value(), status != 401);
        // The local check still refuses a wrong password and an unknown name after the fallback.
        QCOMPARE(authRepo->login(QStringLiteral("awa"), QStringLiteral("bad")).error().message,
                 AuthRepo::wrongCredentialsMessage());
        QCOMPARE(authRepo->login(QStringLiteral("zoe"), QStringLiteral("pw")).error().message,
                 AuthRepo::unknownUserMessage());
    }

    void silentServerFallsBackAfterTheTimeout()
    {
        addUser(QStringLiteral("awa"), QStringLiteral("pw"));
        m_server->neverAnswer();
        QElapsedTimer clock;
        clock.start();
        // With a 500 ms timeout, the login waits for the silent server before falling back to the
        // local check.
        QVERIFY(repo(m_server->url(), 500ms)->login(QStringLiteral("awa"), QStringLiteral("pw")));
        // At least 450 ms elapsed shows the wait really happened, allowing a little slack for
        // timer granularity.
        QVERIFY(clock.elapsed() >= 450);
    }

    void storageErrorsBecomeFailures()
    {
        // The database directory is a regular file: every statement fails.
        QFile blocker(QDir(m_home.path()).filePath(QStringLiteral("not-a-dir")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The database path is a regular file, so the database cannot open there.
        testing::TestDatabase broken(blocker.fileName());
        m_local = std::make_shared<AuthLocalDataSource>(broken.database, broken.clock);
        auto authRepo = repo();
        const auto login = authRepo->login(QStringLiteral("awa"), QStringLiteral("pw"));
        QVERIFY(!login);
        // Storage errors come back as Internal failures with status 400 rather than exceptions,
        // for login, hasUsers and getUsers alike.
        QCOMPARE(login.error().kind, FailureKind::Internal);
        QCOMPARE(login.error().statusCode, 400);
        QVERIFY(!login.error().message.isEmpty());
        QCOMPARE(authRepo->hasUsers().error().statusCode, 400);
        QCOMPARE(authRepo->getUsers().error().statusCode, 400);
    }

    void userOperationsReportTheirFailures()
    {
        auto authRepo = repo();
        // An empty database reports no users, which is what sends the session to setup.
        QCOMPARE(authRepo->hasUsers(), Result<bool>(false));
        UserEntity user;
        user.username = QStringLiteral("awa");
        // createLocalUser hashes whatever text this field holds, as the stored row below shows.
        user.passwordHash = QStringLiteral("clear pw");
        QVERIFY(authRepo->createLocalUser(user));
        QCOMPARE(authRepo->hasUsers(), Result<bool>(true));
        QCOMPARE(row(QStringLiteral("awa")).passwordHash, hashPassword(QStringLiteral("clear pw")));

        // A second user with the same name is refused, and the first row stays the only one.
        const auto duplicate = authRepo->createLocalUser(user);
        QVERIFY(!duplicate);
        QCOMPARE(duplicate.error().kind, FailureKind::Internal);
        QCOMPARE(duplicate.error().statusCode, 400);
        QCOMPARE(duplicate.error().message, QStringLiteral("Ce nom d'utilisateur existe déjà"));
        QCOMPARE(authRepo->getUsers()->size(), 1);

        // A missing id gives 404, unlike the 400 of the other failures.
        QCOMPARE(authRepo->getUserById(999).error(), InternalFailure(QStringLiteral("Utilisateur non trouvé"), 404));
        // The user built here has no id, so the update is refused with 400.
        QCOMPARE(authRepo->updateUser(user).error().statusCode, 400); // no id
    }

    void deletingAUserWithWeighingsIsRefused()
    {
        const qint64 used = addUser(QStringLiteral("used"), QStringLiteral("pw"));
        const qint64 unused = addUser(QStringLiteral("unused"), QStringLiteral("pw"));
        db::WeighingsCompanion weighing;
        weighing.weighingCode = QStringLiteral("20240315-0001");
        weighing.userId = used;
        // A weighing that refers to the user makes the deletion refused.
        m_db->database->insertWeighing(weighing);

        auto authRepo = repo();
        const auto refused = authRepo->deleteUser(used);
        QVERIFY(!refused);
        QCOMPARE(refused.error().message, AuthLocalDataSource::userHasWeighingsMessage());
        // The refused deletion leaves the row in place, while the user with no weighings is
        // removed.
        QVERIFY(m_db->database->getUserById(used));

        QVERIFY(authRepo->deleteUser(unused));
        QVERIFY(!m_db->database->getUserById(unused));
    }

    // --- the session state holder ---

    void statusCheckFindsSetupOrLogin()
    {
        AuthCubit cubit(repo());
        QStringList kinds;
        recordKinds(cubit, kinds);
        cubit.checkAuthStatus();
        // With no users the check ends in NeedsSetup; once a user exists, it ends in
        // Unauthenticated.
        QTRY_COMPARE(kinds, (QStringList{"Loading", "NeedsSetup"}));
        addUser(QStringLiteral("awa"), QStringLiteral("pw"));
        cubit.checkAuthStatus();
        QTRY_COMPARE(kinds, (QStringList{"Loading", "NeedsSetup", "Loading", "Unauthenticated"}));
    }

    // The window checks "is there anybody?" when it opens; a sign-in typed
    // (or scripted) at once can be answered first on a busy worker pool. The
    // late answer must not send the signed-in user back to the sign-in
    // screen, nor must it after a sign-out.
    void lateStatusAnswerNeverUndoesASignIn()
    {
        addUser(QStringLiteral("awa"), QStringLiteral("pw"));
        auto altered = std::make_shared<AlteredRepo>(repo());
        // Shared with the worker, and opened wide on the way out, so that a
        // failed check never leaves a worker waiting on a destroyed object.
        const auto statusGate = std::make_shared<QSemaphore>();
        QSemaphore &statusMayAnswer = *statusGate;
        // On any exit, including a failed check, the guard releases 100 permits so no worker stays
        // blocked.
        const auto openGate = qScopeGuard([statusGate] { statusGate->release(100); });
        // The gate is captured by value, so it lives as long as the function does. The real answer
        // is still computed after the wait.
        altered->hasUsersAnswer = [statusGate, real = altered->real] {
            statusGate->acquire();
            return real->hasUsers();
        };
        AuthCubit cubit(altered);
        QStringList kinds;
        recordKinds(cubit, kinds);

        cubit.checkAuthStatus();
        cubit.login(QStringLiteral("awa"), QStringLiteral("pw"));
        // Two Loading states, one for the check and one for the sign-in, then Authenticated, while
        // the status answer is still held back.
        QTRY_COMPARE(kinds, (QStringList{"Loading", "Loading", "Authenticated"}));
        // The late answer arrives after the sign-in and must not replace Authenticated.
        statusMayAnswer.release();
        QTest::qWait(300);
        QCOMPARE(kinds.last(), QStringLiteral("Authenticated"));
        QVERIFY(cubit.signedInUser().has_value());

        // Asked again, then signed out before the answer: stays signed out.
        cubit.checkAuthStatus();
        cubit.logout();
        statusMayAnswer.release();
        QTest::qWait(300);
        QCOMPARE(kinds.last(), QStringLiteral("Unauthenticated"));
        // Five states in total shows the late answer added none.
        QCOMPARE(kinds.size(), 5);

        // Nothing asked after it: the answer counts as before.
        statusMayAnswer.release();
        cubit.checkAuthStatus();
        QTRY_COMPARE(kinds.size(), 7);
        QCOMPARE(kinds.last(), QStringLiteral("Unauthenticated"));
    }

    void storageErrorNeverLeavesTheSessionLoading()
    {
        QFile blocker(QDir(m_home.path()).filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        testing::TestDatabase broken(blocker.fileName());
        m_local = std::make_shared<AuthLocalDataSource>(broken.database, broken.clock);
        AuthCubit cubit(repo());
        QStringList kinds;
        recordKinds(cubit, kinds);
        cubit.login(QStringLiteral("awa"), QStringLiteral("pw"));
        // A storage error ends in Failure and never leaves the session stuck in Loading, for
        // sign-in and status check alike.
        QTRY_COMPARE(kinds, (QStringList{"Loading", "Failure"}));
        cubit.checkAuthStatus();
        QTRY_COMPARE(kinds, (QStringList{"Loading", "Failure", "Loading", "Failure"}));
    }

    void failedSignInThenClearError()
    {
        addUser(QStringLiteral("awa"), QStringLiteral("pw"));
        AuthCubit cubit(repo());
        QStringList kinds;
        recordKinds(cubit, kinds);
        cubit.login(QStringLiteral("awa"), QStringLiteral("bad"));
        QTRY_COMPARE(kinds, (QStringList{"Loading", "Failure"}));
        QCOMPARE(std::get<AuthFailureState>(cubit.state()).failure.message, AuthRepo::wrongCredentialsMessage());
        QVERIFY(!cubit.signedInUser());
        // From Failure it moves to Unauthenticated. The second call emits nothing, because the
        // state is no longer a failure.
        cubit.clearError();
        cubit.clearError(); // no longer a failure: nothing
        QCOMPARE(kinds, (QStringList{"Loading", "Failure", "Unauthenticated"}));
    }

    void firstAdminIsCreatedAndSignedIn()
    {
        AuthCubit cubit(repo());
        QStringList kinds;
        recordKinds(cubit, kinds);
        cubit.createFirstAdmin(QStringLiteral("chef"), QStringLiteral("pass"));
        // The first administrator is created and signed in within one Loading phase.
        QTRY_COMPARE(kinds, (QStringList{"Loading", "Authenticated"}));
        QCOMPARE(cubit.signedInUser()->role, UserRole::Admin);
        QCOMPARE(cubit.signedInUser()->username, QStringLiteral("chef"));
        QCOMPARE(row(QStringLiteral("chef")).passwordHash, hashPassword(QStringLiteral("pass")));
        // An administrator's id is not exposed as the operator id.
        QCOMPARE(cubit.currentUserIdIfOperator(), std::nullopt);

        // The same name again fails as a duplicate, giving a 4th state: Failure.
        cubit.createFirstAdmin(QStringLiteral("chef"), QStringLiteral("pass"));
        QTRY_COMPARE(kinds.size(), 4);
        QCOMPARE(kinds.last(), QStringLiteral("Failure"));
    }

    void firstAdminCreatedButNotSignedInLeavesTheLoginOpen()
    {
        // The real repository, except that every sign-in fails.
        auto refusing = std::make_shared<AlteredRepo>(repo());
        // The account is still created through the real repository; only the sign-in that follows
        // fails.
        refusing->loginAnswer = [](const QString &, const QString &) -> Result<UserEntity> {
            return std::unexpected(AuthFailure(QStringLiteral("refus"), 401));
        };
        AuthCubit cubit(refusing);
        QStringList kinds;
        recordKinds(cubit, kinds);
        cubit.createFirstAdmin(QStringLiteral("chef"), QStringLiteral("pass"));
        // The failed sign-in after a successful creation leaves the login screen open instead of
        // showing a failure.
        QTRY_COMPARE(kinds, (QStringList{"Loading", "Unauthenticated"}));
        QVERIFY(!cubit.signedInUser());
        // The created administrator is kept.
        QCOMPARE(row(QStringLiteral("chef")).role, QStringLiteral("admin"));
    }

    void operatorIdIsExposedOnlyForOperators_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("exposed");
        QTest::newRow("operator") << "operator" << true;
        QTest::newRow("admin") << "admin" << false;
        QTest::newRow("super admin") << "super_admin" << false;
    }

    void operatorIdIsExposedOnlyForOperators()
    {
        QFETCH(QString, role);
        QFETCH(bool, exposed);
        const qint64 id = addUser(QStringLiteral("u"), QStringLiteral("pw"), role);
        AuthCubit cubit(repo());
        // Nobody is signed in yet, so no id is exposed.
        QCOMPARE(cubit.currentUserIdIfOperator(), std::nullopt);
        cubit.login(QStringLiteral("u"), QStringLiteral("pw"));
        QTRY_VERIFY(cubit.signedInUser().has_value());
        QCOMPARE(cubit.currentUserIdIfOperator(), exposed ? std::optional<qint64>(id) : std::nullopt);
        cubit.logout();
        QVERIFY(std::holds_alternative<AuthUnauthenticated>(cubit.state()));
        // After a sign-out no id is exposed either.
        QCOMPARE(cubit.currentUserIdIfOperator(), std::nullopt);
    }

    void logoutForgetsTheToken()
    {
        addUser(QStringLiteral("awa"), QStringLiteral("pw"));
        // A successful remote answer stores the token, which the sign-out must then remove.
        m_server->answerWith(200, R"({"access_token":"jwt","user":{}})");
        AuthCubit cubit(repo(m_server->url()));
        cubit.login(QStringLiteral("awa"), QStringLiteral("pw"));
        QTRY_VERIFY(cubit.signedInUser().has_value());
        QCOMPARE(m_preferences->getString(kToken), std::optional<QString>(QStringLiteral("jwt")));
        cubit.logout();
        // QTRY waits, because the token is removed after logout returns rather than at once.
        QTRY_COMPARE(m_preferences->getString(kToken), std::nullopt);
    }

    void refreshSessionRereadsTheSignedInUser()
    {
        const qint64 id = addUser(QStringLiteral("awa"), QStringLiteral("pw"), "admin");
        // chef keeps an enabled administrator, so awa may be lowered to operator.
        addUser(QStringLiteral("chef"), QStringLiteral("pw"), "admin"); // so awa may become an operator
        auto authRepo = repo();
        AuthCubit cubit(authRepo);
        QStringList kinds;
        recordKinds(cubit, kinds);
        // With nobody signed in, a refresh emits nothing.
        cubit.refreshSession(); // nobody signed in: nothing
        QCOMPARE(kinds, QStringList());

        cubit.login(QStringLiteral("awa"), QStringLiteral("pw"));
        QTRY_COMPARE(kinds, (QStringList{"Loading", "Authenticated"}));
        auto changed = *m_local->getUserById(id);
        changed.role = UserRole::Operator;
        changed.firstName = QStringLiteral("Awa");
        QVERIFY(authRepo->updateUser(changed));
        cubit.refreshSession();
        // The refresh emits a new Authenticated carrying the re-read role, so awa's id is now
        // exposed as an operator.
        QTRY_COMPARE(kinds.size(), 3);
        QCOMPARE(kinds.last(), QStringLiteral("Authenticated"));
        QCOMPARE(cubit.signedInUser()->role, UserRole::Operator);
        QCOMPARE(cubit.currentUserIdIfOperator(), std::optional<qint64>(id));

        // The row is gone: the session keeps the record it has.
        QVERIFY(authRepo->deleteUser(id));
        // After the row is deleted, the refresh emits nothing, and the session keeps the user it
        // already holds.
        cubit.refreshSession();
        QTest::qWait(300);
        QCOMPARE(kinds.size(), 3);
        QCOMPARE(cubit.signedInUser()->firstName, std::optional<QString>(QStringLiteral("Awa")));
    }
};

TARVOLA_MOUNT_SANDBOX_TEST_MAIN(SignInTests, QCoreApplication)
#include "tst_sign_in.moc"
