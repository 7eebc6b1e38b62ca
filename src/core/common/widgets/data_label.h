#pragma once

#include <QLabel>

#include <optional>

namespace tarvola {

// A label that shows data: a name, a code, a figure, any stored or typed
// text. Always plain text, so that a farmer named "<b>Awa</b>" is shown as
// typed and stored text can never bring markup, links or images into a
// screen. Use it for every label whose text does not come from the program.
QLabel *dataLabel(const QString &text = QString(), QWidget *parent = nullptr);

// The tooltip text that shows `text` as written. A tooltip is read as rich
// text whenever it looks like markup, and there is no plain-text setting:
// the text is escaped inside a rich-text paragraph instead.
QString plainToolTip(const QString &text);

// What a label shows for an optional stored text (a name, a movement): the
// text, or "-" when it is absent or empty.
QString textOrDash(const std::optional<QString> &text);

} // namespace tarvola
