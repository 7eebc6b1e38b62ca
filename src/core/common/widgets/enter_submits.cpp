/*
 * Turns Enter presses that bubble up from a form's controls into button clicks. The constructor
 * prepares the default button once; the filter then decides on each press by where the window's
 * focus lies: excluded controls swallow it, buttons click themselves, and fields click the default
 * button.
 */
#include "core/common/widgets/enter_submits.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace tarvola {

EnterSubmits::EnterSubmits(QWidget *form, QAbstractButton *defaultButton, QList<QWidget *> excluded)
    : QObject(form), m_form(form), m_defaultButton(defaultButton), m_excluded(std::move(excluded))
{
    if (auto *push = qobject_cast<QPushButton *>(defaultButton)) {
        push->setDefault(true);
    }
    // The check keeps a second filter on the same button from adding the hint twice; a button
    // without a tooltip takes its text, so "Valider" becomes "Valider (Entrée)".
    if (m_defaultButton && !m_defaultButton->toolTip().contains(QStringLiteral("Entrée"))) {
        m_defaultButton->setToolTip(
            (m_defaultButton->toolTip().isEmpty() ? m_defaultButton->text() : m_defaultButton->toolTip()) +
            QStringLiteral(" (Entrée)"));
    }
    // Key presses that a control ignores travel up to its parents: the form
    // sees those of all its controls.
    form->installEventFilter(this);
}

bool EnterSubmits::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_form || event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
        return false;
    }
    // The keypad flag is dropped so the keypad's Enter counts as plain; any other modifier, such
    // as Ctrl+Enter, is left to others.
    const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
    QWidget *focus = m_form->window()->focusWidget();
    if (modifiers != Qt::NoModifier || !focus || !m_form->isAncestorOf(focus)) {
        return false;
    }
    for (const QWidget *excluded : std::as_const(m_excluded)) {
        if (excluded && (excluded == focus || excluded->isAncestorOf(focus))) {
            return true; // theirs: never a submission
        }
    }
    if (qobject_cast<QPushButton *>(focus) || qobject_cast<QToolButton *>(focus)) {
        auto *button = static_cast<QAbstractButton *>(focus);
        if (button->isEnabled()) {
            button->click();
        }
        return true;
    }
    const bool field = qobject_cast<QLineEdit *>(focus) || qobject_cast<QComboBox *>(focus) ||
                       qobject_cast<QAbstractSpinBox *>(focus) || qobject_cast<QCheckBox *>(focus);
    // Returning false lets the press go on as usual, both for controls not listed here and when
    // the default button is hidden, disabled or absent.
    if (!field || !m_defaultButton || !m_defaultButton->isVisibleTo(m_form->window()) ||
        !m_defaultButton->isEnabled()) {
        return false;
    }
    m_defaultButton->click();
    return true;
}

} // namespace tarvola
