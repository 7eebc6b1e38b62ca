/*
 * Converts between a person's typed decimal text and a double. parseDecimalText checks the whole
 * trimmed text against a pattern before converting it, nonNegativeDecimalError builds a form
 * message from that result, and shortestDecimalText formats a value back so that it always shows a
 * decimal part.
 */
#include "core/utils/decimal_text.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace tarvola {

std::optional<double> parseDecimalText(const QString &text)
{
    // Accepts "12", "12," and ",5", but rejects a lone "," and "1,2,3", so exponents, letters and
    // grouping fail here before QLocale ever reads the text.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)$"));
    QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    // The C locale reads only a point, so the comma is swapped first: "12,50" becomes "12.50" and
    // then 12.5.
    trimmed.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value + 0.0; // "-0" reads as zero, never as a negative zero
}

QString nonNegativeDecimalError(const QString &text)
{
    // Blank text, spaces included, is accepted as "no amount" before any parsing, so only
    // non-blank text can produce the "valide" message.
    if (text.trimmed().isEmpty()) {
        return {};
    }
    const std::optional<double> value = parseDecimalText(text);
    if (!value) {
        return QStringLiteral("Veuillez entrer un nombre valide");
    }
    return *value < 0 ? QStringLiteral("Veuillez entrer un nombre positif") : QString();
}

QString shortestDecimalText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // For example, 12.0 formats as "12" and gains ".0", while text already in exponent form is
    // left alone; the isfinite test keeps "inf" and "nan" free of the suffix.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && std::isfinite(value)) {
        text += QStringLiteral(".0");
    }
    return text;
}

} // namespace tarvola
