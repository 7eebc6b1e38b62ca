// Stored and typed names are data, never markup: fed with names that look
// like HTML, every screen that shows a name shows it exactly as written,
// over the application's real wiring and a real database file.

#include "app/app_windows.h"
#include "app/init_dependencies.h"
#include "core/common/app_menu_state/app_menu_item.h"
#include "core/common/screens/main_screen.h"
#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "features/authentication/domain/password_hash.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/client_display/presentation/screens/client_display_screen.h"
#include "features/pesee/presentation/screens/pesee_screen.h"
#include "support/test_environment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

using namespace tarvola;

namespace {
// Each constant looks like HTML, so a label that renders rich text would draw or hide the tags
// instead of showing them; a test passes only when the tags appear as characters. kUser is also
// the sign-in name, so login and the top bar both carry it.
const QString kUser = QStringLiteral("<u>chef</u>");
const QString kFamilyName = QStringLiteral("<b>DIRAM</b>");
const QString kFarmer = QStringLiteral("<img src=\"/nonexistent/photo.png\">Awa");
const QString kProduct = QStringLiteral("<b>Cacao</b>");
const QString kFieldLabel = QStringLiteral("<font color=\"red\">Humidité</font>");
// The company name mixes a heading, an inline style and a link, and is checked on the home screen
// and on the customer display.
const QString kCompany = QStringLiteral("<h1 style=\"color:red\">Coop</h1><a href=\"https://example.org\">lien</a>");
// Kept free of markup and hashed at seeding, so the login in the first test succeeds with it.
const QString kPassword = QStringLiteral("motdepasse1");
// Used as the pending weighing's code and as the suffix of that row's second-weighing button name,
// so the two must stay equal.
const QString kCode = QStringLiteral("20240315-0001");

// What is wrong with how `root` shows `markup`: it must appear in at least
// one label (as its text or, elided, as its name), every such label must be
// plain text, and no tooltip may hold it
// as it is (a tooltip that looks like markup is rendered as such). Empty
// when all is well.
QString problemsShowing(QWidget *root, const QString &markup)
{
    QStringList problems;
    // Counts labels carrying the name. When it stays zero, the name never reached the screen, and
    // that is reported as a problem so a test cannot pass by showing nothing.
    int shown = 0;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        // A label that elides its text to fit carries it whole as its name.
        if (!label->text().contains(markup) && !label->accessibleName().contains(markup)) {
            continue;
        }
        ++shown;
        // Any format other than PlainText counts as a problem, AutoText included, since AutoText
        // guesses from the text whether to render it as rich text and these strings look like
        // markup.
        if (label->textFormat() != Qt::PlainText) {
            problems << QStringLiteral("label %1 renders \"%2\"").arg(label->objectName(), label->text());
        }
    }
    // Every descendant widget, labels included, is checked for a tooltip containing the name.
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (widget->toolTip().contains(markup)) {
            problems << QStringLiteral("tooltip of %1 renders \"%2\"").arg(widget->objectName(), widget->toolTip());
        }
    }
    if (shown == 0) {
        problems << QStringLiteral("\"%1\" is shown nowhere").arg(markup);
    }
    // Problems are joined with "; " so a single QVERIFY2 message lists all of them; with no
    // problem the result is the empty string.
    return problems.join(QStringLiteral("; "));
}

// Returns the first visible descendant of type T whose object name is exactly `name` (findChildren
// searches recursively), or nullptr; callers poll it with QTRY_VERIFY until the widget appears.
template <class T = QWidget> T *visibleChild(QWidget *root, const QString &name)
{
    for (T *candidate : root->findChildren<T *>(name)) {
        if (candidate->isVisible()) {
            return candidate;
        }
    }
    return nullptr;
}
} // namespace

// m_home is a member, so it is built with the test object and lasts through every slot below.
class NamesShownAsWrittenTest : public QObject {
    Q_OBJECT

    testing::TemporaryHome m_home;

private slots:
    void initTestCase()
    {
        // Wires the real service locator before anything is resolved; each seeded row below then
        // goes into the database those screens read.
        initDependancies();
        auto database = sl.get<AppDatabase>();
        db::UsersCompanion admin;
        admin.username = kUser;
        admin.firstName = kFamilyName;
        admin.lastName = QStringLiteral("Jean");
        // Stored as a hash of kPassword, so AuthCubit::login with the plain text can succeed.
        admin.passwordHash = hashPassword(kPassword);
        admin.role = QStringLiteral("admin");
        // The ids returned by the inserts are kept because the weighings below refer to the user,
        // farmer and product by id.
        const qint64 adminId = database->insertUser(admin);
        db::FarmersCompanion farmer;
        farmer.name = kFarmer;
        const qint64 farmerId = database->insertFarmer(farmer);
        db::ProductsCompanion product;
        product.name = kProduct;
        const qint64 productId = database->insertProduct(product);
        db::WeighingFormFieldsCompanion field;
        // Only the label carries markup; the field name stays plain because it is the key in
        // customFields and the weighing screen names the input "field_humidite" after it.
        field.fieldName = QStringLiteral("humidite");
        field.label = kFieldLabel;
        field.displayOrder = 1;
        database->insertWeighingFormField(field);
        db::WeighingsCompanion pending;
        pending.weighingCode = kCode;
        pending.weight1 = 1500.0;
        pending.farmerId = farmerId;
        pending.productId = productId;
        pending.userId = adminId;
        pending.customFields = QStringLiteral("{\"humidite\":\"12\"}");
        database->insertWeighing(pending);
        // Copies every field of the pending weighing, so the completed one names the same farmer,
        // product and user; it gets its own code, a second weight, a net weight, both dates and
        // the "completed" status.
        db::WeighingsCompanion completed = pending;
        completed.weighingCode = QStringLiteral("20240315-0002");
        completed.weight2 = 500.0;
        completed.netWeight = 1000.0;
        completed.weighingDate1 = QDateTime::currentDateTime();
        completed.weighingDate2 = QDateTime::currentDateTime();
        completed.status = QStringLiteral("completed");
        database->insertWeighing(completed);
        db::CompanySettingsCompanion company;
        company.name = kCompany;
        // Company settings are updated rather than inserted.
        database->updateCompanySettings(company);
    }

    // Clears the locator once, after all slots have run.
    void cleanupTestCase() { sl.reset(); }

    void topBarAccountsAndFormFieldsShowNamesAsWritten()
    {
        auto window = createMainApp();
        window->resize(1400, 900);
        window->show();
        auto *main = window->findChild<MainScreen *>();
        // Waits up to 10 s for the login view, then signs in through the cubit instead of typing,
        // since this test is about display, not input.
        QTRY_COMPARE_WITH_TIMEOUT(main->currentView()->objectName(), QStringLiteral("loginScreen"), 10000);
        sl.get<AuthCubit>()->login(kUser, kPassword);
        QTRY_COMPARE_WITH_TIMEOUT(main->currentView()->objectName(), QStringLiteral("workingLayout"), 10000);
        // The whole main window is searched, so the signed-in name must appear in at least one
        // plain-text label somewhere in it.
        QString problems = problemsShowing(window.get(), kUser);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));

        // `host` is declared before `settings`, so `settings` is destroyed first; deleting a child
        // removes it from its parent, so `host` does not delete it a second time.
        QWidget host;
        host.resize(1400, 900);
        std::unique_ptr<QWidget> settings(createMenuContent(AppMenuIndex::Settings, &host));
        host.show();
        // QTRY_VERIFY polls (5 s by default), so the loop below runs only once the user card and a
        // field label exist.
        QTRY_VERIFY(settings->findChild<QLabel *>(QStringLiteral("userCardTitle")));
        QTRY_VERIFY(settings->findChild<QLabel *>(QStringLiteral("fieldLabel")));
        // The settings page must show the username, the family name and the form-field label, each
        // as written.
        for (const QString &markup : {kUser, kFamilyName, kFieldLabel}) {
            problems = problemsShowing(settings.get(), markup);
            QVERIFY2(problems.isEmpty(), qPrintable(problems));
        }
    }

    void weighingScreensShowNamesAsWritten()
    {
        QWidget host;
        host.resize(1400, 900);
        // qobject_cast yields null if the Weighing entry does not build a PeseeScreen, and the
        // QVERIFY then stops the test.
        auto *screen = qobject_cast<PeseeScreen *>(createMenuContent(AppMenuIndex::Weighing, &host));
        QVERIFY(screen);
        host.show();

        // The second weighing of the pending delivery.
        QTRY_VERIFY(visibleChild<QAbstractButton>(screen, QStringLiteral("secondWeighingButton_") + kCode));
        // The button is looked up again rather than reused; the QTRY_VERIFY above only proved that
        // it exists.
        QTest::mouseClick(visibleChild<QAbstractButton>(screen, QStringLiteral("secondWeighingButton_") + kCode),
                          Qt::LeftButton);
        QTRY_VERIFY(visibleChild<QLabel>(screen, QStringLiteral("farmerValue")));
        // Waiting for both the farmer label and the custom-field input means the second-weighing
        // form has filled in before the names are checked.
        QTRY_VERIFY(visibleChild<QLineEdit>(screen, QStringLiteral("field_humidite")));
        for (const QString &markup : {kFarmer, kProduct, kFieldLabel}) {
            const QString problems = problemsShowing(screen, markup);
            QVERIFY2(problems.isEmpty(), qPrintable(problems));
        }

        // A new weighing for the same farmer, found by the search.
        screen->showNewWeighing();
        QLineEdit *search = nullptr;
        // The assignment sits inside the macro so `search` holds the widget once the poll
        // succeeds.
        QTRY_VERIFY(search = visibleChild<QLineEdit>(screen, QStringLiteral("farmerSearchEdit")));
        // Only the plain part of kFarmer is typed. The search must find the farmer from text that
        // follows the tag, and exactly one result is required.
        QTest::keyClicks(search, QStringLiteral("Awa"));
        QListWidget *results = nullptr;
        QTRY_VERIFY((results = visibleChild<QListWidget>(screen, QStringLiteral("farmerResults"))) &&
                    results->count() == 1);
        // Clicks the centre of the first result's rectangle, in viewport coordinates, as a user
        // would.
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->visualItemRect(results->item(0)).center());
        QTRY_VERIFY(visibleChild<QLabel>(screen, QStringLiteral("selectedFarmerName")));
        const QString problems =
            problemsShowing(visibleChild<QWidget>(screen, QStringLiteral("newWeighingForm")), kFarmer);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    void homeAndStatisticsShowNamesAsWritten()
    {
        QWidget host;
        host.resize(1400, 900);
        std::unique_ptr<QWidget> home(createMenuContent(AppMenuIndex::Home, &host));
        // Both pages share one host, and each is owned by its own unique_ptr, destroyed before the
        // host as in the settings case.
        std::unique_ptr<QWidget> statistics(createMenuContent(AppMenuIndex::Statistics, &host));
        QVERIFY(home && statistics);
        host.show();
        for (const QString &markup : {kCompany, kFarmer}) {
            // The condition is re-evaluated until empty or 10 s, and the message is computed again
            // at failure time, so it lists the problems as they were at the end.
            QTRY_VERIFY2_WITH_TIMEOUT(problemsShowing(home.get(), markup).isEmpty(),
                                      qPrintable(problemsShowing(home.get(), markup)), 10000);
        }
        QTRY_VERIFY2_WITH_TIMEOUT(problemsShowing(statistics.get(), kProduct).isEmpty(),
                                  qPrintable(problemsShowing(statistics.get(), kProduct)), 10000);
    }

    void customerDisplayShowsTheCompanyAsWritten()
    {
        // Built directly from a JSON configuration holding the company name, without the main
        // window.
        ClientDisplayScreen display(QJsonObject{{QStringLiteral("windowType"), QStringLiteral("clientDisplay")},
                                                {QStringLiteral("companyName"), kCompany}});
        display.show();
        // The unit comes from the scale's bytes, outside input as well.
        display.handleMethodCall(QStringLiteral("updateWeight"),
                                 QStringLiteral(R"({"weight":"12.5","unit":"<i>kg</i>","connected":true})"));
        // The display is expected to show the unit in upper case, so "<i>kg</i>" is looked for as
        // "<I>KG</I>".
        for (const QString &markup : {kCompany, QStringLiteral("<I>KG</I>")}) {
            const QString problems = problemsShowing(&display, markup);
            QVERIFY2(problems.isEmpty(), qPrintable(problems));
        }
    }
};

// QTEST_MAIN creates a QApplication, which these widgets need.
QTEST_MAIN(NamesShownAsWrittenTest)
#include "tst_names_shown_as_written.moc"
