#pragma once

#include <QString>

namespace tarvola {

// A count followed by its noun as French writes it: the singular for 0 and
// 1 ("0 pesée", "1 pesée"), the plural from 2 on ("2 pesées").
inline QString frenchCount(qint64 count, const QString &singular, const QString &plural)
{
    return QString::number(count) + QLatin1Char(' ') + (count >= -1 && count <= 1 ? singular : plural);
}

inline QString weighingsCount(qint64 count)
{
    return frenchCount(count, QStringLiteral("pesée"), QStringLiteral("pesées"));
}

} // namespace tarvola
