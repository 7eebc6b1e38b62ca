#include "core/common/widgets/working_area.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QWidget>

namespace tarvola {

void focusFirstControl(QWidget *area)
{
    // A view hidden meanwhile (replaced, awaiting deletion) must not take the
    // focus from the one on view.
    if (!area || !area->isVisible()) {
        return;
    }
    // Walk the window's focus chain from the area and take the first control
    // inside it, in Tab order.
    for (QWidget *candidate = area->nextInFocusChain(); candidate && candidate != area;
         candidate = candidate->nextInFocusChain()) {
        if (!area->isAncestorOf(candidate)) {
            continue;
        }
        // A scrolling frame is not a control: its content is.
        if (qobject_cast<QAbstractScrollArea *>(candidate) && !qobject_cast<QAbstractItemView *>(candidate)) {
            continue;
        }
        if ((candidate->focusPolicy() & Qt::TabFocus) && candidate->isVisibleTo(area->window()) &&
            candidate->isEnabled()) {
            candidate->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    area->setFocus(Qt::OtherFocusReason);
}

void passFocusOn(QWidget *holder, QWidget *target)
{
    if (!holder || holder->window()->focusWidget() != holder || !holder->isVisible()) {
        return;
    }
    if (target) {
        target->setFocus(Qt::OtherFocusReason);
    } else {
        focusFirstControl(holder);
    }
}

QWidget *holdFocus(QWidget *area)
{
    if (!area) {
        return nullptr;
    }
    // The window's own focus widget, which it gives back when it is active
    // again: right after a file dialog closed, the main window is not active
    // yet and the application has no focus widget at all.
    QWidget *focused = area->window()->focusWidget();
    if (!focused || !area->isAncestorOf(focused)) {
        return nullptr;
    }
    area->setFocus(Qt::OtherFocusReason);
    return focused;
}

} // namespace tarvola
