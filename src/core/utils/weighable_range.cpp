/*
 * Formats the weighing ceiling as a whole number with French digit grouping, then adds the unit.
 */
#include "core/utils/weighable_range.h"

#include <QLocale>

namespace tarvola {

QString maxWeighableText()
{
    return QLocale(QLocale::French, QLocale::France).toString(qint64(kMaxWeighableKilograms)) + QStringLiteral(" kg");
}

} // namespace tarvola
