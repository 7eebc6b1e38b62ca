#pragma once

#include <QLabel>

namespace tarvola {

// A label that shows data: a name, a code, a figure, any stored or typed
// text. Always plain text, so that a farmer named "<b>Awa</b>" is shown as
// typed and stored text can never bring markup, links or images into a
// screen. Use it for every label whose text does not come from the program.
QLabel *dataLabel(const QString &text = QString(), QWidget *parent = nullptr);

} // namespace tarvola
