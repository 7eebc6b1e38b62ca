/*
 * Turns figures into the texts of the reporting screens, using the export number format and French
 * counts, and picks an evenly ticked scale for a count axis.
 */
#include "features/statistics/presentation/widgets/statistics_format.h"

#include "core/utils/french_count.h"
#include "features/statistics/data/services/weighings_export_values.h"

#include <algorithm>

namespace tarvola {

QString oneDecimal(double value)
{
    return exportNumber(value); // the documents' figures, the same on screen
}

QString kilogramsText(double kilograms)
{
    return oneDecimal(kilograms) + QStringLiteral(" kg");
}

QString kilogramsText(std::optional<double> kilograms)
{
    return kilograms ? kilogramsText(*kilograms) : QStringLiteral("- kg");
}

QString weighingsCountText(int count)
{
    return weighingsCount(count);
}

CountAxisScale countAxisScale(int largest)
{
    // wanted is one above the largest value, so the top always exceeds it, and at least 2.
    // Examples: 0 gives {2, 3}; 13 needs 14, step 2 gives 7 intervals, {14, 8}; 99 needs 100, step
    // 10, {100, 11}.
    const int wanted = std::max(largest + 1, 2);
    for (int magnitude = 1;; magnitude *= 10) {
        for (const int factor : {1, 2, 5}) {
            const int step = factor * magnitude;
            const int intervals = (wanted + step - 1) / step;
            if (intervals <= 10) {
                return {intervals * step, intervals + 1};
            }
        }
    }
}

} // namespace tarvola
