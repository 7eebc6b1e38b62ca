#include "features/statistics/presentation/widgets/statistics_format.h"

#include "features/statistics/data/services/weighings_export_values.h"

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
    return QString::number(count) + QStringLiteral(" pesées");
}

} // namespace tarvola
