#include "features/statistics/presentation/widgets/statistics_format.h"

namespace tarvola {

QString oneDecimal(double value)
{
    // A sum of negative-free weights never prints "-0.0".
    return QString::number(value == 0.0 ? 0.0 : value, 'f', 1);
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
    return QString::number(count) + QStringLiteral(" pesées");
}

} // namespace tarvola
