/*
 * Tests the weighings list tab as the application wires it, over a real database file in a
 * temporary home. initTestCase registers the real dependencies, swaps the desktop "open" for a
 * recorder and inserts two users, two farmers and four weighings. Each test signs a user in,
 * builds the statistics screen, switches to its second tab and reads labels and buttons found by
 * object name. The slots run in declaration order, so the administrator test starts by logging out
 * the operator signed in by the test before it.
 */
#include "app/init_dependencies.h"
#include "app/screen_factories.h"
#include "core/common/widgets/app_notice.h"
#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "core/platform/documents/desktop_opener.h"
#include "features/authentication/domain/password_hash.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/statistics/presentation/widgets/weighings_list_tab.h"
#include "support/test_environment.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QTabWidget>
#include <QTest>

using namespace tarvola;

namespace {

// Looks a child up by object name anywhere below the parent; gives null when no child of that type
// has the name.
template <class T = QWidget> T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

QString text(QObject *parent, const char *name)
{
    // A missing label yields "<absent>", so a comparison fails with a readable value instead of
    // dereferencing null.
    auto *label = child<QLabel>(parent, name);
    return label ? label->text() : QStringLiteral("<absent>");
}

} // namespace

// The list tab as the application builds it, in the "Statistiques" screen:
// real registrations, a real database file in a temporary home, a signed-in
// operator, and the desktop's "open" replaced by a recorder.
class WeighingsListWiringTest : public QObject {
    Q_OBJECT

    testing::TemporaryHome m_home;
    QStringList m_opened;
    qint64 m_operatorId = 0;

    // Every user gets the same password, the one signIn uses; the id returned by insertUser is
    // what weighings refer to.
    qint64 addUser(const QString &name, const QString &role)
    {
        db::UsersCompanion user;
        user.username = name;
        user.passwordHash = hashPassword(QStringLiteral("motdepasse1"));
        user.role = role;
        return sl.get<AppDatabase>()->insertUser(user);
    }

    // All weighings fall on 15 March 2024. weight1 is net plus 500 and weight2 is 500, so for a
    // net of 1000 the weights are 1500 and 500. Only completed weighings get a second date, a
    // second weight and a net weight.
    void addWeighing(const QString &code, qint64 userId, qint64 farmerId, WeighingStatus status, double net)
    {
        db::WeighingsCompanion row;
        row.weighingCode = code;
        row.userId = userId;
        row.farmerId = farmerId;
        row.status = weighingStatusText(status);
        row.weighingDate1 = QDateTime(QDate(2024, 3, 15), QTime(8, 0));
        row.weight1 = net + 500;
        if (status == WeighingStatus::completed) {
            row.weighingDate2 = QDateTime(QDate(2024, 3, 15), QTime(9, 0));
            row.weight2 = 500.0;
            row.netWeight = net;
        }
        sl.get<AppDatabase>()->insertWeighing(row);
    }

    void signIn(const QString &name)
    {
        auto auth = sl.get<AuthCubit>();
        // Login finishes asynchronously, so the QTRY loop keeps the event loop running until a
        // user is signed in, for up to 20 seconds.
        auth->login(name, QStringLiteral("motdepasse1"));
        QTRY_VERIFY_WITH_TIMEOUT(auth->signedInUser().has_value(), 20000);
    }

private slots:
    void initTestCase()
    {
        // No remote login server in tests: the sign-in falls back at once.
        qputenv("TARVOLA_API_BASE_URL", "http://127.0.0.1:1");
        initDependancies();
        // Opened paths are only recorded, so the test can compare them and no desktop application
        // is launched.
        platform::setOpenFileHookForTests([this](const QString &path) { m_opened << path; });
        const qint64 admin = addUser(QStringLiteral("admin"), QStringLiteral("admin"));
        m_operatorId = addUser(QStringLiteral("awa"), QStringLiteral("operator"));
        db::FarmersCompanion farmer;
        farmer.name = QStringLiteral("Kouamé & Fils");
        const qint64 kouame = sl.get<AppDatabase>()->insertFarmer(farmer);
        farmer.name = QStringLiteral("Yao");
        const qint64 yao = sl.get<AppDatabase>()->insertFarmer(farmer);
        // The operator owns 0001 (1000 kg, Kouamé), 0002 (400 kg, Yao) and 0003 (in progress, no
        // net). That gives 3 weighings totalling 1400 kg, and 2 weighings totalling 1000 kg under
        // the Kouamé filter. The admin's 0004 (2500 kg) brings the full total to 4 weighings and
        // 3900 kg.
        addWeighing(QStringLiteral("20240315-0001"), m_operatorId, kouame, WeighingStatus::completed, 1000);
        addWeighing(QStringLiteral("20240315-0002"), m_operatorId, yao, WeighingStatus::completed, 400);
        addWeighing(QStringLiteral("20240315-0003"), m_operatorId, kouame, WeighingStatus::inProgress, 0);
        addWeighing(QStringLiteral("20240315-0004"), admin, kouame, WeighingStatus::completed, 2500);
    }
    void cleanupTestCase()
    {
        platform::setOpenFileHookForTests({});
        // The hook is cleared first because its lambda captures this test object.
        sl.reset();
    }

    void operatorFiltersAndExportsTheirOwnWeighings()
    {
        signIn(QStringLiteral("awa"));
        std::unique_ptr<StatisticsScreen> screen(createStatisticsScreen());
        screen->resize(1200, 800);
        screen->show();
        // The list page is created lazily, so it stays null until its tab is selected.
        QVERIFY(!screen->listPage()); // built when first shown
        screen->tabs()->setCurrentIndex(1);
        QCOMPARE(screen->tabs()->tabText(1), QStringLiteral("Liste des pesées"));
        QWidget *tab = screen->listPage();
        QVERIFY(qobject_cast<WeighingsListTab *>(tab));

        // Only the operator's own three, out of three.
        QTRY_COMPARE_WITH_TIMEOUT(text(tab, "resultTotal"), QStringLiteral("sur 3 au total"), 10000);
        QCOMPARE(text(tab, "resultCount"), QStringLiteral("3 pesées"));
        QCOMPARE(text(tab, "resultWeight"), QStringLiteral("Poids total: 1400.0 kg"));

        auto *farmers = child<QComboBox>(tab, "farmerFilter");
        farmers->setCurrentIndex(farmers->findText(QStringLiteral("Kouamé & Fils")));
        // The filter reloads asynchronously, hence the polling comparisons.
        QTRY_COMPARE(text(tab, "resultCount"), QStringLiteral("2 pesées"));
        QTRY_COMPARE(text(tab, "resultWeight"), QStringLiteral("Poids total: 1000.0 kg"));

        const QString documents = m_home.documentsPath();
        QTest::mouseClick(child<QAbstractButton>(tab, "exportPdfButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, 20000);
        QTRY_COMPARE(AppNotice::of(tab)->text(), QStringLiteral("PDF généré et ouvert"));
        QTRY_VERIFY(child<QAbstractButton>(tab, "exportWordButton")->isVisible());
        QTest::mouseClick(child<QAbstractButton>(tab, "exportWordButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 2, 20000);
        QTRY_COMPARE(AppNotice::of(tab)->text(), QStringLiteral("Document Word généré et ouvert"));

        // The names carry the time to the second: the two exports may fall in
        // two different seconds, so each is found by its kind.
        const QStringList pdfs = QDir(documents).entryList({QStringLiteral("pesees_*.pdf")}, QDir::Files);
        const QStringList words = QDir(documents).entryList({QStringLiteral("pesees_*.doc")}, QDir::Files);
        QCOMPARE(QDir(documents).entryList({QStringLiteral("pesees_*")}, QDir::Files).size(), 2);
        QCOMPARE(pdfs.size(), 1);
        QCOMPARE(words.size(), 1);
        // The recorder holds the PDF path first and the Word path second, matching the order of
        // the two clicks.
        QCOMPARE(QStringList({QDir(documents).filePath(pdfs.at(0)), QDir(documents).filePath(words.at(0))}), m_opened);
        QFile word(m_opened.at(1));
        QVERIFY(word.open(QIODevice::ReadOnly));
        // The Word export is HTML read as UTF-8, which is why the ampersand in the farmer's name
        // appears escaped.
        const QString html = QString::fromUtf8(word.readAll());
        QVERIFY(html.contains(QStringLiteral("<td>Kouamé &amp; Fils</td>")));
        QVERIFY(html.contains(QStringLiteral("<td>20240315-0003</td>")));
        // 0002 belongs to Yao and 0004 to the admin, so the farmer filter and the operator
        // restriction each leave one of them out.
        QVERIFY(!html.contains(QStringLiteral("20240315-0002")));
        QVERIFY(!html.contains(QStringLiteral("20240315-0004")));

        // "Actualiser" reloads with the operator's restriction and keeps the
        // filter.
        QTest::mouseClick(child<QAbstractButton>(screen.get(), "refreshStatisticsButton"), Qt::LeftButton);
        QTRY_COMPARE(text(tab, "resultTotal"), QStringLiteral("sur 3 au total"));
        // The count stays at 2 after the refresh because the Kouamé filter survives the reload,
        // while the total stays at the operator's 3.
        QCOMPARE(text(tab, "resultCount"), QStringLiteral("2 pesées"));
        QCOMPARE(farmers->currentText(), QStringLiteral("Kouamé & Fils"));
    }

    void administratorSeesEveryWeighing()
    {
        sl.get<AuthCubit>()->logout();
        signIn(QStringLiteral("admin"));
        std::unique_ptr<StatisticsScreen> screen(createStatisticsScreen());
        screen->show();
        screen->tabs()->setCurrentIndex(1);
        QWidget *tab = screen->listPage();
        QVERIFY(tab);
        QTRY_COMPARE_WITH_TIMEOUT(text(tab, "resultTotal"), QStringLiteral("sur 4 au total"), 10000);
        // 1000 + 400 + 0 + 2500 gives 3900 kg for every user's weighings.
        QCOMPARE(text(tab, "resultWeight"), QStringLiteral("Poids total: 3900.0 kg"));
    }
};

QTEST_MAIN(WeighingsListWiringTest)
#include "tst_weighings_list_wiring.moc"
