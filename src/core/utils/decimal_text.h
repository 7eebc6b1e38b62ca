#pragma once

#include <QString>

#include <optional>

namespace tarvola {

// Reads a decimal number typed by a person: surrounding spaces allowed, a
// comma or a point as the decimal separator (12,50 and 12.50 are 12.5), an
// optional sign. Anything else (letters, exponents, "inf", several
// separators, digit grouping) is not a number: std::nullopt. "-0" reads as
// zero.
std::optional<double> parseDecimalText(const QString &text);

// The check of an optional amount that cannot be negative (a price, a
// tare): an empty text or a number of at least zero is fine (empty message);
// a text that is not a number gives "Veuillez entrer un nombre valide" and a
// number below zero "Veuillez entrer un nombre positif".
QString nonNegativeDecimalError(const QString &text);

// The shortest text that reads back as `value`, always with a point and at
// least one decimal: 12.5 -> "12.5", 12.0 -> "12.0".
QString shortestDecimalText(double value);

} // namespace tarvola
