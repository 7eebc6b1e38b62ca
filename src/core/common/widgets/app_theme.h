#pragma once

#include "core/constants/app_colours.h"

#include <QColor>
#include <QString>
#include <QVariant>

class QWidget;

class QApplication;

namespace tarvola {

// The light theme of the main window: a dark green primary colour, white
// window backgrounds, filled inputs bordered in pale green (darker when
// focused, red in error), raised buttons with rounded corners. Colours that
// carry meaning are named here and used by name.
struct AppTheme {
    // Every colour of the table in core/constants/app_colours.h, by its name.
#define TARVOLA_THEME_COLOUR(name, rgb)                                                                                \
    static constexpr QColor name{AppColours::name.red(), AppColours::name.green(), AppColours::name.blue()};
    TARVOLA_APP_COLOURS(TARVOLA_THEME_COLOUR)
#undef TARVOLA_THEME_COLOUR

    // A user's avatar: administrators, active operators, disabled accounts.
    static constexpr QColor adminAccent = primary;
    static constexpr QColor operatorAccent = success;
    static constexpr QColor inactive = disabledText;

    // Palette plus the stylesheet.
    static void apply(QApplication &application);

    // The stylesheet resource ":/theme/theme.qss" with each "@name" replaced
    // by the colour of that name; a name the table lacks stays as written.
    static QString styleSheet();

    // The look of a widget comes from the stylesheet, chosen by object name
    // or by these dynamic properties ("role", "variant", "state"...). Changing
    // such a property after the widget was shown needs a new polish: this
    // sets it and re-applies the style.
    static void setStyleProperty(QWidget *widget, const char *name, const QVariant &value);
};

} // namespace tarvola
