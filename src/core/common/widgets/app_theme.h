#pragma once

#include <QColor>
#include <QVariant>

class QWidget;

class QApplication;

namespace tarvola {

// The light theme of the main window: a dark green primary colour, white
// window backgrounds, filled inputs bordered in pale green (darker when
// focused, red in error), raised buttons with rounded corners. Colours that
// carry meaning are named here and used by name.
struct AppTheme {
    static constexpr QColor primary{0x0D, 0x49, 0x0F};
    static constexpr QColor primaryLight{0x4C, 0x8C, 0x4E};
    static constexpr QColor fieldBorder{0xA5, 0xD6, 0xA7};
    static constexpr QColor fieldFill{0xF3, 0xF9, 0xF3};
    static constexpr QColor error{0xC6, 0x28, 0x28};
    static constexpr QColor disabledText{0x9E, 0x9E, 0x9E};
    static constexpr QColor white{0xFF, 0xFF, 0xFF};
    static constexpr QColor success{0x2E, 0x7D, 0x32};
    static constexpr QColor warning{0xEF, 0x6C, 0x00};
    static constexpr QColor secondaryText{0x75, 0x75, 0x75};
    // A user's avatar: administrators, active operators, disabled accounts.
    static constexpr QColor adminAccent{0x0D, 0x49, 0x0F};
    static constexpr QColor operatorAccent{0x2E, 0x7D, 0x32};
    static constexpr QColor inactive{0x9E, 0x9E, 0x9E};
    // Figures of the reporting screens: a weighing's status keeps the
    // colours above (in progress: warning, completed: success, cancelled:
    // error); these mark the other figures (week, month, refraction...).
    static constexpr QColor info{0x15, 0x65, 0xC0};
    static constexpr QColor accent{0x6A, 0x1B, 0x9A};
    static constexpr QColor teal{0x00, 0x89, 0x7B};

    // Palette plus the stylesheet resource ":/theme/theme.qss".
    static void apply(QApplication &application);

    // The look of a widget comes from the stylesheet, chosen by object name
    // or by these dynamic properties ("role", "variant", "state"...). Changing
    // such a property after the widget was shown needs a new polish: this
    // sets it and re-applies the style.
    static void setStyleProperty(QWidget *widget, const char *name, const QVariant &value);
};

} // namespace tarvola
