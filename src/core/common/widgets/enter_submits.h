#pragma once

#include <QList>
#include <QObject>

class QAbstractButton;
class QWidget;

namespace tarvola {

// Enter in a form behaves as in a dialog, for a form that lives in the main
// window. A key press of Enter (or Return) that no control of `form` took:
//  - on a focused push or tool button of the form presses that button;
//  - in a field (a line, a choice, a spin box, a switch) presses
//    `defaultButton`, when it is shown and enabled.
// Controls of `excluded` (and their children) keep Enter for their own use
// (a search box that picks a result): Enter there does nothing more.
// `defaultButton` is marked as the form's default and says so in its
// tooltip ("Valider (Entrée)"). The filter belongs to `form`.
class EnterSubmits : public QObject {
    Q_OBJECT
public:
    EnterSubmits(QWidget *form, QAbstractButton *defaultButton, QList<QWidget *> excluded = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_form;
    QAbstractButton *m_defaultButton;
    QList<QWidget *> m_excluded;
};

} // namespace tarvola
