#pragma once

#include <QString>

class QLineEdit;

namespace tarvola {

// Hides the text of `edit` and adds the eye button at its end that shows or
// hides it (the eye is crossed out while the text is hidden). The button's
// tooltip and accessible name say what a press does.
void addPasswordVisibilityToggle(QLineEdit *edit, const QString &objectName);

} // namespace tarvola
