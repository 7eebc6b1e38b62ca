#pragma once

#include "core/common/widgets/app_text_input.h"

#include <QValidator>

namespace tarvola {

// Input rules of a telephone field, applied while typing or pasting: only
// the digits 0-9 are kept (other characters are dropped, the digits keep
// their order) and at most ten are accepted: an edit that would make more
// is refused and the field keeps its text.
class PhoneDigitsValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &position) const override;
};

// The telephone field: 640 px wide, labelled "Telephone", with the input
// rules above and the validation of validationMessage().
class AppPhoneInput : public AppTextInput {
    Q_OBJECT
public:
    explicit AppPhoneInput(const QString &label = QStringLiteral("Telephone"), QWidget *parent = nullptr);

    static constexpr int kMaxDigits = 10;

    // "Le numéro de téléphone est obligatoire" when empty, "Numéro de
    // téléphone invalide" unless ten digits starting with 01, 05 or 07,
    // otherwise empty (valid).
    static QString validationMessage(const QString &text);
};

} // namespace tarvola
