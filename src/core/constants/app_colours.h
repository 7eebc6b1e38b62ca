#pragma once

#include <QList>
#include <QString>

// Every colour of the application, in one table: the screens (as QColor
// through AppTheme), the stylesheet (as "@name", filled from this table when
// the theme is loaded) and the documents written as text. A colour is
// changed here and nowhere else.
//
// X(name, 0xRRGGBB)
#define TARVOLA_APP_COLOURS(X)                                                                                         \
    /* The brand: a dark green, its shades and tints. */                                                               \
    X(primary, 0x0D490F)                                                                                               \
    X(primaryDark, 0x1B5E20)                                                                                           \
    X(primaryLight, 0x4C8C4E)                                                                                          \
    X(primarySoft, 0xE8F5E9)   /* bands, hovered buttons, headers of tables */                                         \
    X(primaryPale, 0xF1F8E9)   /* a form being edited, a hovered tab */                                                \
    X(selectionFill, 0xC8E6C9) /* selected rows, the buttons' border */                                                \
    X(fieldBorder, 0xA5D6A7)                                                                                           \
    X(fieldFill, 0xF3F9F3)                                                                                             \
    /* Text and neutral surfaces. */                                                                                   \
    X(white, 0xFFFFFF)                                                                                                 \
    X(black, 0x000000)                                                                                                 \
    X(text, 0x212121)                                                                                                  \
    X(headingText, 0x424242)                                                                                           \
    X(tabText, 0x616161) /* tabs, the titles of figures, rank badges */                                                \
    X(secondaryText, 0x757575)                                                                                         \
    X(disabledText, 0x9E9E9E)  /* also captions, empty lists, a stale reading */                                       \
    X(neutralBorder, 0xBDBDBD) /* option buttons, a switch turned off */                                               \
    X(divider, 0xE0E0E0)                                                                                               \
    X(disabledFill, 0xEEEEEE)                                                                                          \
    X(panelFill, 0xF5F5F5)                                                                                             \
    X(noticeFill, 0x323232)                                                                                            \
    /* Meaning: a weighing's status, outcomes, the reporting figures. */                                               \
    X(success, 0x2E7D32)                                                                                               \
    X(warning, 0xEF6C00)                                                                                               \
    X(error, 0xC62828)                                                                                                 \
    X(info, 0x1565C0)                                                                                                  \
    X(accent, 0x6A1B9A)                                                                                                \
    X(teal, 0x00897B)                                                                                                  \
    X(liveWeight, 0xB35C00) /* a reading not captured yet */                                                           \
    X(gold, 0xFFB300)       /* the podium of the rankings */                                                           \
    X(bronze, 0xBC8A5F)                                                                                                \
    X(focusRing, 0xFFC107) /* the keyboard focus on dark buttons and the menu */                                       \
    /* The serial port test's console. */                                                                              \
    X(consoleFill, 0x1E1E1E)                                                                                           \
    X(consoleDivider, 0x444444)                                                                                        \
    X(consoleLive, 0x4CAF50)                                                                                           \
    X(consoleConnecting, 0xFF9800)                                                                                     \
    X(consoleError, 0xE53935)                                                                                          \
    /* The word-processor export's own colours (a printed page). */                                                    \
    X(documentTitle, 0x333333)                                                                                         \
    X(documentMutedText, 0x666666)                                                                                     \
    X(documentFooter, 0x999999)                                                                                        \
    X(documentRule, 0xDDDDDD)                                                                                          \
    X(documentPending, 0xF57C00)                                                                                       \
    X(documentCancelled, 0xD32F2F)

namespace tarvola {

// An opaque colour as 0xRRGGBB, without Qt Gui (the data layer writes
// documents as text with these colours).
struct Rgb {
    unsigned value = 0;

    constexpr int red() const { return int((value >> 16) & 0xFFu); }
    constexpr int green() const { return int((value >> 8) & 0xFFu); }
    constexpr int blue() const { return int(value & 0xFFu); }

    // "#0D490F": the stylesheet's form.
    QString hex() const { return QStringLiteral("#%1").arg(value, 6, 16, QLatin1Char('0')).toUpper(); }
    // "#0d490f", or "#333" where each pair repeats: the short lower-case
    // form of HTML documents.
    QString cssHex() const
    {
        const QString full = hex().toLower();
        if (full.at(1) == full.at(2) && full.at(3) == full.at(4) && full.at(5) == full.at(6)) {
            return QStringLiteral("#") + full.at(1) + full.at(3) + full.at(5);
        }
        return full;
    }

    bool operator==(const Rgb &) const = default;
};

namespace AppColours {
#define TARVOLA_DECLARE_COLOUR(name, rgb) inline constexpr Rgb name{rgb};
TARVOLA_APP_COLOURS(TARVOLA_DECLARE_COLOUR)
#undef TARVOLA_DECLARE_COLOUR

struct Named {
    QString name;
    Rgb colour;
};

// The table by name, in its order.
QList<Named> all();

// `text` with each "@name" of the table replaced by that colour, written by
// `form` (Rgb::hex for a stylesheet, Rgb::cssHex for an HTML document). An
// at sign followed by a name the table lacks stays as written.
QString fill(const QString &text, QString (Rgb::*form)() const = &Rgb::hex);
} // namespace AppColours

} // namespace tarvola
