#pragma once

class QWidget;

namespace tarvola {

// A screen that may hold input not saved yet (a half-filled form). Before the
// main screen replaces it (another menu entry), it asks; when there is
// unsaved input the user confirms abandoning it, or stays.
class UnsavedInputHolder {
public:
    virtual ~UnsavedInputHolder() = default;
    virtual bool hasUnsavedInput() const = 0;
};

// A screen that can read its data again where it stands. Selecting the menu
// entry already on view keeps the screen (nothing typed is lost) and asks it
// to refresh, as a station's staff expect of a second click.
class RefreshableContent {
public:
    virtual ~RefreshableContent() = default;
    virtual void refreshContent() = 0;
};

// The keyboard focus in the working area. When a view changes, the focus
// must stay in the area instead of falling back to the menu (where the next
// Space would leave the screen).
//
// Gives the focus to the first control of `area` that takes it by Tab
// (visible and enabled); while none is shown yet (a view still loading), to
// `area` itself, which hands it on with passFocusOn once its controls are
// there.
void focusFirstControl(QWidget *area);
// The focus meant here is the window's (QWidget::focusWidget of the window),
// so these also hold while another window (a file dialog) is active.
//
// When `holder` itself holds the focus (it was given while loading), moves
// it to `target`, or to `holder`'s first control when `target` is null.
// Leaves the focus alone when the user already put it elsewhere.
void passFocusOn(QWidget *holder, QWidget *target = nullptr);
// When the focus is inside `area`, gives it to `area` itself and returns the
// control that had it (else null). Call it before disabling or hiding the
// area's controls for a moment of work: Qt would otherwise move the focus
// to the next control of the window, often the menu. Once the controls are
// back, passFocusOn(area, returned control) returns it.
QWidget *holdFocus(QWidget *area);

} // namespace tarvola
