#pragma once

// Small drivers for the master-data GUI tests: find a control by its
// objectName, type into a labelled input, click, read a notice.
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/app_text_input.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

namespace masterdata_testing {

template <class T = QWidget> T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

// Replaces the input's text by typing, as a user would.
inline void type(QObject *parent, const char *inputName, const QString &text)
{
    auto *input = child<tarvola::AppTextInput>(parent, inputName);
    QVERIFY2(input, inputName);
    input->lineEdit()->selectAll();
    QTest::keyClick(input->lineEdit(), Qt::Key_Backspace);
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(input->lineEdit(), char(c.unicode()));
        } else {
            // QTest only synthesises ASCII keys; other characters arrive as
            // the text of a key event, as an input method delivers them.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(input->lineEdit(), &press);
        }
    }
}

inline QString inputText(QObject *parent, const char *inputName)
{
    auto *input = child<tarvola::AppTextInput>(parent, inputName);
    return input ? input->text() : QStringLiteral("<absent>");
}

inline QString inputError(QObject *parent, const char *inputName)
{
    auto *input = child<tarvola::AppTextInput>(parent, inputName);
    return input ? input->errorText() : QStringLiteral("<absent>");
}

inline void click(QObject *parent, const char *buttonName)
{
    auto *button = child<QAbstractButton>(parent, buttonName);
    QVERIFY2(button, buttonName);
    QTest::mouseClick(button, Qt::LeftButton);
}

inline QString noticeText(QWidget *anywhereInWindow)
{
    auto *notice = tarvola::AppNotice::of(anywhereInWindow);
    return notice && notice->isVisible() ? notice->text() : QString();
}

inline QStringList rowTexts(QTableWidget *table, int row)
{
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column) {
        auto *item = table->item(row, column);
        texts << (item ? item->text() : QString());
    }
    return texts;
}

// The texts of a row of a table view (its model's display texts).
inline QStringList rowTexts(QTableView *table, int row)
{
    QStringList texts;
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        texts << table->model()->index(row, column).data().toString();
    }
    return texts;
}

inline QVariant cellData(QTableView *table, int row, int column, int role = Qt::DisplayRole)
{
    return table->model()->index(row, column).data(role);
}

// Clicks the edit or delete action of a table view's row, scrolled into
// sight first (only the rows on view carry their buttons).
inline void clickRowAction(QTableView *table, int row, const char *actionName)
{
    const int actionsColumn = table->model()->columnCount() - 1;
    const QModelIndex index = table->model()->index(row, actionsColumn);
    table->scrollTo(index);
    QWidget *actions = nullptr;
    QTRY_VERIFY((actions = table->indexWidget(index)) != nullptr);
    click(actions, actionName);
}

// Clicks the edit or delete action of a table row.
inline void clickRowAction(QTableWidget *table, int row, const char *actionName)
{
    QWidget *actions = table->cellWidget(row, table->columnCount() - 1);
    QVERIFY(actions);
    click(actions, actionName);
}

// The dialog of type Dialog that `screen` opened, once it is shown (null
// after 5 s without one).
template <class Dialog> Dialog *openDialog(QWidget *screen)
{
    Dialog *dialog = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            dialog = screen->findChild<Dialog *>();
            return dialog && dialog->isVisible();
        },
        5000);
    return dialog;
}

} // namespace masterdata_testing
