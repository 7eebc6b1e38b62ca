#pragma once

#include <QString>

#include <optional>

namespace tarvola {

// The texts of the figures on the reporting screens. Decimals are always
// written with a point, whatever the locale.
QString oneDecimal(double value);                       // 1234.5 -> "1234.5"
QString kilogramsText(double kilograms);                // "1234.5 kg"
QString kilogramsText(std::optional<double> kilograms); // "1234.5 kg", "- kg" when none
QString weighingsCountText(int count);                  // "12 pesées"

} // namespace tarvola
