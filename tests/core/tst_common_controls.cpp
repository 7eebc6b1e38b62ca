/*
 * Checks the shared widgets and the theme. The stylesheet's colours must come from the colour
 * table as @name placeholders, and filling them must leave no placeholder behind. The phone input
 * is tested for validation messages, filtering while typing and pasting, its width limit and the
 * refusal of an eleventh digit. Disabled inputs and buttons must ignore input and show a forbidden
 * cursor. AppNotice must hide after its duration and move to the top of its area when controls
 * occupy the bottom.
 */
#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/app_phone_input.h"
#include "core/common/widgets/app_theme.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace tarvola;

class CommonControlsTest : public QObject {
    Q_OBJECT

private slots:
    // The stylesheet names its colours; the table fills every one of them.
    void stylesheetTakesEveryColourFromTheTable()
    {
        // The unfilled source, from the Qt resource, and the sheet AppTheme returns after filling,
        // are checked separately.
        QFile resource(QStringLiteral(":/theme/theme.qss"));
        const QString sheet = AppTheme::styleSheet();
        QVERIFY(resource.open(QIODevice::ReadOnly));
        const QString source = QString::fromUtf8(resource.readAll());

        // A # followed by three or six hex digits and then a word boundary, so that any colour
        // written directly in the source fails the test.
        const QRegularExpression hexLiteral(QStringLiteral("#[0-9A-Fa-f]{3}(?:[0-9A-Fa-f]{3})?\\b"));
        const QRegularExpressionMatch stray = hexLiteral.match(source);
        QVERIFY2(!stray.hasMatch(),
                 qPrintable(QStringLiteral("colour written in the stylesheet: ") + stray.captured()));

        // An @ followed by a letter and word characters. The source must contain at least one, and
        // the filled sheet must contain none.
        const QRegularExpression placeholder(QStringLiteral("@[A-Za-z]\\w*"));
        QVERIFY(source.contains(placeholder));
        const QRegularExpressionMatch unfilled = placeholder.match(sheet);
        QVERIFY2(!unfilled.hasMatch(), qPrintable(QStringLiteral("colour not in the table: ") + unfilled.captured()));
        // The validation button's background is filled with the same value that the last test
        // compares AppTheme::primary against.
        QVERIFY(sheet.contains(QStringLiteral("QPushButton[variant=\"validation\"] { background: #0D490F;")));
    }

    void coloursAreWrittenInTheFormAskedFor()
    {
        // The default form is six upper-case hex digits. "@media" is left as it is because it is
        // not a name in the table.
        QCOMPARE(AppColours::fill(QStringLiteral("a: @primary; b: @documentTitle; @media")),
                 QStringLiteral("a: #0D490F; b: #333333; @media"));
        // Rgb::cssHex writes lower case and shortens #333333 to #333, while #0d490f cannot be
        // shortened.
        QCOMPARE(AppColours::fill(QStringLiteral("a: @primary; b: @documentTitle;"), &Rgb::cssHex),
                 QStringLiteral("a: #0d490f; b: #333;"));
        QCOMPARE(AppTheme::primary, QColor(0x0D, 0x49, 0x0F));
    }

    // Ten digits starting 07, 01 or 05 are valid, with an empty message; a number starting 08 or
    // one digit short is invalid, and an empty field has its own message.
    void phoneValidation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("valid 07") << "0712345678"
                                  << "";
        QTest::newRow("valid 01") << "0112345678"
                                  << "";
        QTest::newRow("valid 05") << "0512345678"
                                  << "";
        QTest::newRow("starts 08") << "0812345678"
                                   << "Numéro de téléphone invalide";
        QTest::newRow("nine digits") << "071234567"
                                     << "Numéro de téléphone invalide";
        QTest::newRow("empty") << ""
                               << "Le numéro de téléphone est obligatoire";
    }
    // The static message and the widget's validate() must agree: validate() is true exactly when
    // the message is empty, and the same text is shown as the error.
    void phoneValidation()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(AppPhoneInput::validationMessage(text), message);
        AppPhoneInput input;
        input.setText(text);
        QCOMPARE(input.validate(), message.isEmpty());
        QCOMPARE(input.errorText(), message);
    }

    // Also checks the accessible name, the width limit and that only digits are kept, up to ten,
    // whether typed or pasted.
    void phoneInputRulesWhileTyping()
    {
        AppPhoneInput input;
        input.show();
        QCOMPARE(input.lineEdit()->accessibleName(), QStringLiteral("Téléphone"));
        // 640 pixels where there is room, narrower on a small screen.
        input.resize(1000, input.height());
        // A width of 1000 is capped at 640, while 300 is accepted as is.
        QCOMPARE(input.width(), 640);
        input.resize(300, input.height());
        QCOMPARE(input.width(), 300);
        // Letters, dashes and spaces are dropped as they are typed, leaving the ten digits.
        QTest::keyClicks(input.lineEdit(), "07a1-2 345678");
        QCOMPARE(input.text(), QStringLiteral("0712345678"));
        // An eleventh digit is refused and the text stays at ten digits.
        QTest::keyClicks(input.lineEdit(), "9");
        QCOMPARE(input.text(), QStringLiteral("0712345678"));

        input.lineEdit()->clear();
        QApplication::clipboard()->setText(QStringLiteral("07 12-34.56 78"));
        input.lineEdit()->paste();
        // The clipboard is checked after the paste: if it is empty, the paste had nothing to
        // insert and the comparison would not mean anything.
        if (QApplication::clipboard()->text().isEmpty()) {
            QSKIP("no clipboard on this platform");
        }
        QCOMPARE(input.text(), QStringLiteral("0712345678"));
    }

    // A full number is never rewritten: a digit typed anywhere in it, or
    // pasted over nothing, is refused and the ten digits stay as they were.
    void fullPhoneNumberRefusesFurtherDigits_data()
    {
        // Cursor positions 0, 2 and 10 cover the start, the inside and the end of a ten-digit
        // number; "123" types several digits at position 5.
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("typed");
        QTest::newRow("at the start") << 0 << "9";
        QTest::newRow("inside") << 2 << "9";
        QTest::newRow("at the end") << 10 << "9";
        QTest::newRow("several inside") << 5 << "123";
    }

    void fullPhoneNumberRefusesFurtherDigits()
    {
        QFETCH(int, cursor);
        QFETCH(QString, typed);
        AppPhoneInput input;
        input.show();
        input.setText(QStringLiteral("0701020304"));
        input.lineEdit()->setCursorPosition(cursor);
        QTest::keyClicks(input.lineEdit(), typed);
        QCOMPARE(input.text(), QStringLiteral("0701020304"));
        // A refused keystroke also leaves the cursor where it was.
        QCOMPARE(input.lineEdit()->cursorPosition(), cursor);

        // Replacing a selected digit is still an edit of ten digits.
        input.lineEdit()->setSelection(2, 1);
        QTest::keyClicks(input.lineEdit(), "5");
        QCOMPARE(input.text(), QStringLiteral("0751020304"));
    }

    // A disabled field keeps its text through key presses and shows the forbidden cursor.
    void disabledInputKeepsTextAndRefusesEditing()
    {
        AppTextInput input(QStringLiteral("Nom"));
        input.setText(QStringLiteral("Awa"));
        input.setFieldEnabled(false);
        QTest::keyClicks(input.lineEdit(), "xyz");
        QCOMPARE(input.text(), QStringLiteral("Awa"));
        QCOMPARE(input.lineEdit()->cursor().shape(), Qt::ForbiddenCursor);
    }

    // The callback counts clicks: it runs once while the button is enabled and not at all after
    // setButtonEnabled(false).
    void disabledValidationButtonDoesNothing()
    {
        int runs = 0;
        AppValidationButton button(QStringLiteral("Valider"), [&] { ++runs; });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(runs, 1);
        button.setButtonEnabled(false);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(runs, 1);
        QCOMPARE(button.cursor().shape(), Qt::ForbiddenCursor);
    }

    // A 100 ms notice; QTRY_VERIFY polls until the notice is hidden.
    void noticeShowsThenHides()
    {
        QWidget window;
        window.resize(600, 400);
        window.show();
        AppNotice::show(&window, QStringLiteral("Client créé avec succès"), AppNotice::Kind::Success, 100);
        QVERIFY(AppNotice::of(&window)->isVisible());
        QCOMPARE(AppNotice::of(&window)->text(), QStringLiteral("Client créé avec succès"));
        QTRY_VERIFY(!AppNotice::of(&window)->isVisible());
    }

    // A notice shows at the foot of its area, unless controls sit there (the
    // output-type buttons at the foot of the scale settings): then at the top.
    void noticeNeverCoversTheControlsAtTheFoot()
    {
        // The option button spans y 440 to 499 in a 520-high window, right where a notice at the
        // bottom would sit.
        QWidget window;
        window.resize(760, 520);
        auto *option = new QPushButton(QStringLiteral("Écran\nFenêtre secondaire"), &window);
        option->setGeometry(20, 440, 350, 60);
        auto *title = new QLabel(QStringLiteral("Configuration du port série"), &window);
        title->move(20, 10);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The later check reads this same pointer after a second show, so a second show on the
        // same window reuses the notice it placed before.
        AppNotice *notice = AppNotice::show(&window, QStringLiteral("Configuration sauvegardée"));
        // A short wait so the notice is laid out before its geometry is read.
        QTest::qWait(20);
        QVERIFY(!notice->geometry().intersects(option->geometry()));
        // With the bottom occupied, the notice must not overlap the button and must sit near the
        // top.
        QVERIFY(notice->geometry().top() < 100);

        // Without the buttons there, at the foot as usual.
        option->hide();
        AppNotice::show(&window, QStringLiteral("Configuration sauvegardée"));
        QTest::qWait(20);
        // With the button hidden, the same notice moves back to the bottom, below y 400.
        QVERIFY(notice->geometry().bottom() > 400);
    }
};

QTEST_MAIN(CommonControlsTest)
#include "tst_common_controls.moc"
