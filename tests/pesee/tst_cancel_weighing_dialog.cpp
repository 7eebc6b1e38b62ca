// The reason asked before a pending weighing is voided.
#include "features/pesee/presentation/widgets/cancel_weighing_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

using namespace tarvola;

class CancelWeighingDialogTest : public QObject {
    Q_OBJECT

private slots:
    void continueNeedsThreeCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("two letters") << "ab" << false;
        QTest::newRow("two letters between spaces") << "  ab  " << false;
        QTest::newRow("three letters") << "vol" << true;
        QTest::newRow("zero-width spaces") << QString::fromUtf8("a\u200B\u200B\u200Bb") << false;
    }
    void continueNeedsThreeCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        WeighingEntity weighing;
        weighing.weighingCode = QStringLiteral("20240315-0007");
        weighing.farmerName = QStringLiteral("<i>Awa</i>");
        CancelWeighingDialog dialog(weighing);
        dialog.show();
        auto *reason = dialog.findChild<QLineEdit *>(QStringLiteral("cancellationReasonEdit"));
        auto *next = dialog.findChild<QPushButton *>(QStringLiteral("cancelDialogContinueButton"));
        QVERIFY(!next->isEnabled());
        // Rows made only of characters below 128 are typed key by key. Any row with a wider
        // character goes in through insert, which sets the text without key events.
        if (std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.unicode() < 128; })) {
            QTest::keyClicks(reason, typed);
        } else {
            reason->insert(typed); // pasted: the keyboard types no zero-width space
        }
        QCOMPARE(next->isEnabled(), enabled);
        // reason() must return the text with its surrounding whitespace removed, so the row "  ab
        // " expects "ab".
        QCOMPARE(dialog.reason(), typed.trimmed());
        // The farmer's name is shown as typed, never as markup.
        auto *what = dialog.findChild<QLabel *>(QStringLiteral("cancelledWeighingLabel"));
        QCOMPARE(what->textFormat(), Qt::PlainText);
        QCOMPARE(what->text(), QStringLiteral("20240315-0007 — <i>Awa</i>"));
        // Return accepts the dialog only when the button is enabled, so the disabled rows skip
        // this step.
        if (enabled) {
            QTest::keyClick(reason, Qt::Key_Return);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
    }
};

QTEST_MAIN(CancelWeighingDialogTest)
#include "tst_cancel_weighing_dialog.moc"
