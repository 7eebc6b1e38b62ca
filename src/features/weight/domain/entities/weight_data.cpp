#include "features/weight/domain/entities/weight_data.h"

#include <QRegularExpression>

#include <cmath>

namespace tarvola {

namespace {

const QRegularExpression &numberExpression()
{
    static const QRegularExpression expression(QStringLiteral("[-+]?\\d*\\.?\\d+"));
    return expression;
}

const QRegularExpression &unitExpression()
{
    static const QRegularExpression expression(QStringLiteral("(?<![A-Za-z])(kg|g|lb|oz)(?![A-Za-z])"),
                                               QRegularExpression::CaseInsensitiveOption);
    return expression;
}

} // namespace

WeightData WeightData::fromRawString(const QString &raw)
{
    return fromRawString(raw, QDateTime::currentDateTime());
}

WeightData WeightData::fromRawString(const QString &raw, const QDateTime &receivedAt)
{
    WeightData data;
    data.raw = raw;
    data.timestamp = receivedAt;

    const QString trimmed = raw.trimmed();
    data.isStable = trimmed.toUpper().contains(QLatin1String("ST"));

    const QRegularExpressionMatch number = numberExpression().match(trimmed);
    if (number.hasMatch()) {
        bool ok = false;
        const double value = number.capturedView(0).toDouble(&ok);
        if (ok && std::isfinite(value)) {
            data.weight = value;
        }
    }

    const QRegularExpressionMatch unit = unitExpression().match(trimmed);
    if (unit.hasMatch()) {
        data.unit = unit.captured(1).toLower();
    }
    return data;
}

} // namespace tarvola
