/*
 * Checks a laid-out window the way a person would see it, and clicks controls through the window
 * rather than straight at the widget. geometryFaults walks the visible children and reports the
 * following: controls without area, controls cut by an ancestor (through cutBy), and inputs or
 * buttons whose shown parts overlap (through shownRect). clickWhereShown scrolls, finds the shown
 * centre with the same shownRect, and clicks only where the control itself is on top.
 */
#include "support/screen_geometry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

namespace tarvola::testing {

namespace {

bool isInputOrButton(const QWidget *widget)
{
    // Scroll bars are sliders and headers are item views by class, so they are excluded before the
    // general test below.
    if (qobject_cast<const QScrollBar *>(widget) || qobject_cast<const QHeaderView *>(widget)) {
        return false; // parts of their scroll area or view, laid out by it
    }
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget) ||
           qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget) ||
           qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget) ||
           qobject_cast<const QAbstractItemView *>(widget) || qobject_cast<const QAbstractSlider *>(widget);
}

bool isShownControl(const QWidget *widget)
{
    // Header views count as shown controls here, so they are checked for area and cuts, yet
    // isInputOrButton keeps them out of the overlap comparison.
    if (isInputOrButton(widget) || qobject_cast<const QTabBar *>(widget) || qobject_cast<const QHeaderView *>(widget)) {
        return true;
    }
    const auto *label = qobject_cast<const QLabel *>(widget);
    // A label counts only when it shows text or a pixmap.
    return label && (!label->text().isEmpty() || !label->pixmap().isNull());
}

bool isScrollViewport(const QWidget *widget)
{
    const auto *area = widget ? qobject_cast<const QAbstractScrollArea *>(widget->parentWidget()) : nullptr;
    return area && area->viewport() == widget;
}

// The part of `widget` that its ancestors let show, in window coordinates.
QRect shownRect(const QWidget *widget)
{
    const QWidget *window = widget->window();
    // Starts from the widget's own rectangle in window coordinates and shrinks it by each ancestor
    // in turn. For example, a 100x20 widget at (10,10) inside a 50x50 parent at (0,0) keeps 40x20
    // at (10,10).
    QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget *ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        shown &= QRect(ancestor->mapTo(window, QPoint(0, 0)), ancestor->size());
        if (ancestor == window) {
            break;
        }
    }
    return shown;
}

QString rectText(const QRect &rect)
{
    return QStringLiteral("%1x%2 à (%3,%4)").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

// Why `widget` is cut by its parents, or an empty text.
QString cutBy(const QWidget *widget)
{
    const QWidget *window = widget->window();
    const QWidget *current = widget;
    QRect rect = widget->rect();
    while (current != window) {
        const QWidget *parent = current->parentWidget();
        if (!parent) {
            break;
        }
        // Inside a viewport the child's position is not checked, because scrolling can bring it
        // into view; the walk resumes from the viewport's own rectangle.
        if (isScrollViewport(parent)) {
            // Scrolling reaches it; the viewport itself must show.
            if (parent->width() <= 0 || parent->height() <= 0) {
                return QStringLiteral("dans une zone défilante sans surface (%1)").arg(describeWidget(parent));
            }
            current = parent;
            rect = parent->rect();
            continue;
        }
        const QRect inParent = rect.translated(current->pos());
        // Partial overflow counts: a child 20 wide at x 90 in a 100-wide parent spans 90..109, is
        // not contained, and is reported.
        if (!parent->rect().contains(inParent)) {
            return QStringLiteral("coupé par %1 (%2 dans %3)")
                .arg(describeWidget(parent), rectText(inParent), rectText(parent->rect()));
        }
        current = parent;
        rect = inParent;
    }
    return {};
}

} // namespace

QString describeWidget(const QWidget *widget)
{
    if (!widget) {
        return QStringLiteral("rien");
    }
    QString name = widget->objectName();
    // Falls back to the accessible name, then to a button's text or the first 40 characters of a
    // label.
    if (name.isEmpty()) {
        name = widget->accessibleName();
    }
    if (name.isEmpty()) {
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            name = button->text();
        } else if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            name = label->text().left(40);
        }
    }
    return QStringLiteral("%1 « %2 »").arg(QString::fromLatin1(widget->metaObject()->className()), name);
}

QStringList geometryFaults(QWidget *window, const QString &where)
{
    QStringList faults;
    QList<QWidget *> inputsAndButtons;
    const auto fault = [&](const QWidget *widget, const QString &what) {
        faults << QStringLiteral("%1 : %2 %3").arg(where, describeWidget(widget), what);
    };
    if (window->width() <= 0 || window->height() <= 0) {
        fault(window, QStringLiteral("fenêtre sans surface"));
    }
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        // Hidden widgets, separate top-level windows and widgets that are not shown controls are
        // left out.
        if (!widget->isVisible() || widget->isWindow() || !isShownControl(widget)) {
            continue;
        }
        if (widget->width() <= 0 || widget->height() <= 0) {
            fault(widget, QStringLiteral("sans surface (%1)").arg(rectText(widget->geometry())));
            // A widget without area is reported once and is not checked for cuts or overlaps.
            continue;
        }
        if (const QString cut = cutBy(widget); !cut.isEmpty()) {
            fault(widget, cut);
            continue;
        }
        // Only inputs and buttons that passed both checks enter the pairwise comparison.
        if (isInputOrButton(widget)) {
            inputsAndButtons << widget;
        }
    }
    for (qsizetype i = 0; i < inputsAndButtons.size(); ++i) {
        const QWidget *first = inputsAndButtons.at(i);
        const QRect firstShown = shownRect(first);
        // Each pair is compared once, and the fault line names the earlier widget in findChildren
        // order.
        for (qsizetype j = i + 1; j < inputsAndButtons.size(); ++j) {
            const QWidget *second = inputsAndButtons.at(j);
            // A control and a widget it contains always overlap, so such pairs are skipped.
            if (first->isAncestorOf(second) || second->isAncestorOf(first)) {
                continue;
            }
            const QRect overlap = firstShown & shownRect(second);
            if (!overlap.isEmpty()) {
                fault(first, QStringLiteral("recouvre %1 (%2)").arg(describeWidget(second), rectText(overlap)));
            }
        }
    }
    return faults;
}

QPoint shownCentre(QWidget *control)
{
    const QRect shown = shownRect(control);
    return shown.isEmpty() ? QPoint() : shown.center();
}

QString clickWhereShown(QWidget *control)
{
    QWidget *window = control->window();
    // As a person scrolls to what lies beyond the visible part of a list.
    for (QWidget *ancestor = control->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        // Every enclosing QScrollArea, innermost first, is scrolled with zero margins so the
        // control is brought into view before its shown part is measured.
        if (auto *area = qobject_cast<QScrollArea *>(ancestor)) {
            area->ensureWidgetVisible(control, 0, 0);
        }
    }
    if (!control->isEnabled()) {
        return QStringLiteral("%1 : désactivé").arg(describeWidget(control));
    }
    const QPoint centre = shownCentre(control);
    // A null centre or a window without a native handle both mean no click can be delivered.
    if (centre.isNull() || !window->windowHandle()) {
        return QStringLiteral("%1 : rien n'en est affiché").arg(describeWidget(control));
    }
    QWidget *atPoint = window->childAt(centre);
    // childAt returns the deepest widget at the point, so a child of the control still counts as
    // the control.
    if (atPoint != control && !control->isAncestorOf(atPoint)) {
        return QStringLiteral("%1 : %2 est affiché à sa place").arg(describeWidget(control), describeWidget(atPoint));
    }
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    return {};
}

} // namespace tarvola::testing
