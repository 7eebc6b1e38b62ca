/*
 * Phone field built on the labelled text input. A validator pares down what is typed or pasted to
 * its digits. The rule then checks the result when the form is submitted.
 */
#include "core/common/widgets/app_phone_input.h"

#include <QRegularExpression>

namespace tarvola {

QValidator::State PhoneDigitsValidator::validate(QString &input, int &position) const
{
    QString digits;
    int digitsBeforeCursor = 0;
    // Example: "07 01" with the cursor at the end (5) gives "0701" and a cursor of 4, just after
    // the last digit kept.
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
            if (i < position) {
                ++digitsBeforeCursor;
            }
        }
    }
    if (digits.size() > AppPhoneInput::kMaxDigits) {
        // Refused whole, wherever the cursor is: the field keeps its ten
        // digits (dropping one of them would change the number silently).
        return Invalid;
    }
    input = digits;
    position = std::min<int>(digitsBeforeCursor, int(digits.size()));
    return Acceptable;
}

AppPhoneInput::AppPhoneInput(const QString &label, QWidget *parent) : AppTextInput(label, 640, parent)
{
    // Parented to the line edit, the validator goes away with it.
    lineEdit()->setValidator(new PhoneDigitsValidator(lineEdit()));
    lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    setValidationRule(&AppPhoneInput::validationMessage);
}

QString AppPhoneInput::validationMessage(const QString &text)
{
    if (text.isEmpty()) {
        return QStringLiteral("Le numéro de téléphone est obligatoire");
    }
    // Ten digits in all: a two-digit prefix, then eight more. "0812345678" fails on its prefix.
    static const QRegularExpression pattern(QStringLiteral("^(01|05|07)[0-9]{8}$"));
    if (!pattern.match(text).hasMatch()) {
        return QStringLiteral("Numéro de téléphone invalide");
    }
    return {};
}

} // namespace tarvola
