#pragma once

#include <QString>

#include <optional>

namespace tarvola {

// The texts of the figures on the reporting screens. Decimals are always
// written with a point, whatever the locale.
QString oneDecimal(double value);                       // 1234.5 -> "1234.5"
QString kilogramsText(double kilograms);                // "1234.5 kg"
QString kilogramsText(std::optional<double> kilograms); // "1234.5 kg", "- kg" when none
QString weighingsCountText(int count);                  // "12 pesées", "1 pesée"

// The scale of an axis of whole counts from 0 to above `largest`: its top
// and its number of ticks, one every 1, 2, 5, 10, 20, 50... (at most ten
// intervals), so that each tick falls on a whole number, evenly.
struct CountAxisScale {
    int top;
    int tickCount;
};
CountAxisScale countAxisScale(int largest);

} // namespace tarvola
