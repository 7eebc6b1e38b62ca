#include "core/common/widgets/working_area.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QWidget>

namespace tarvola {

void focusFirstControl(QWidget *area)
{
    if (!area) {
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
    if (!holder || QApplication::focusWidget() != holder) {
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
    QWidget *focused = QApplication::focusWidget();
    if (!area || !focused || !area->isAncestorOf(focused)) {
        return nullptr;
    }
    area->setFocus(Qt::OtherFocusReason);
    return focused;
}

} // namespace tarvola
