/*
 * Implements the weighing domain helpers: the status text round trip, display labels, the weight
 * and payment arithmetic, French-style number text and the JSON storage of custom fields. All
 * functions are free and keep no state. The net weight is the input of the refracted weight, both
 * feed the amount, and amountText formats the result. customFieldValue builds the map values that
 * customFieldsToJson stores and customFieldsFromJson reads back.
 */
#include "features/weighings/domain/entities/weighing_entity.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace tarvola {

QString weighingStatusText(WeighingStatus status)
{
    switch (status) {
    case WeighingStatus::inProgress:
        return QStringLiteral("in_progress");
    case WeighingStatus::completed:
        return QStringLiteral("completed");
    case WeighingStatus::cancelled:
        return QStringLiteral("cancelled");
    }
    // Reached only for a value outside the three enumerators; it falls back to the same text as
    // inProgress.
    return QStringLiteral("in_progress");
}

WeighingStatus weighingStatusFromText(const QString &text)
{
    // Compares against the texts weighingStatusText produces, so the two stay in step; the match
    // is case-sensitive, so "Completed" reads as inProgress.
    for (auto status : {WeighingStatus::inProgress, WeighingStatus::completed, WeighingStatus::cancelled}) {
        if (weighingStatusText(status) == text) {
            return status;
        }
    }
    return WeighingStatus::inProgress;
}

QString movementLabel(const QString &stored)
{
    return stored == QLatin1String(kIncomingMovement) ? QStringLiteral("Entrée") : stored;
}

QString weighingCodeText(const WeighingEntity &weighing)
{
    if (weighing.stationCode && !weighing.stationCode->isEmpty()) {
        // An empty station code is treated like none, so no leading separator ever appears.
        return *weighing.stationCode + QStringLiteral(" · ") + weighing.weighingCode;
    }
    return weighing.weighingCode;
}

double calculateNetWeight(double weight1, double weight2)
{
    return std::fabs(weight1 - weight2) + 0.0; // + 0.0 turns -0.0 into 0.0
}

std::optional<double> calculateRefractedWeight(double netWeight, std::optional<double> refraction)
{
    if (!refraction || *refraction <= 0) {
        return std::nullopt;
    }
    // Example: net 1000 kg with refraction 5 gives 1000 × 0.95 = 950 kg. A negative refraction
    // gives none rather than a larger weight.
    return netWeight * (1 - *refraction / 100);
}

std::optional<double> calculateAmount(std::optional<double> unitPrice, double netWeight,
                                      std::optional<double> refractedWeight)
{
    if (!unitPrice) {
        return std::nullopt;
    }
    // Rounded to the micro-unit first, so that a product such as 12.35 × 3.3
    // (40.754999… in binary) rounds as the decimal 40.755 it stands for.
    const double exact = *unitPrice * refractedWeight.value_or(netWeight);
    // Trace of 12.35 × 3.3: exact is 40.754999…; × 1e6 rounds to 40755000; / 1e4 is 4075.5; round,
    // half away from zero, gives 4076; / 100 gives 40.76.
    const double amount = std::round(std::round(exact * 1e6) / 1e4) / 100.0;
    return amount == 0 ? 0.0 : amount; // never a negative zero
}

namespace {
// "1425000" as "1 425 000" (narrow no-break spaces); a fraction, if any,
// follows with a point.
QString groupedNumber(double value, int decimals)
{
    // Works on the magnitude so that grouping never meets the sign, which is added back at the
    // end.
    QString digits = QString::number(std::abs(value), 'f', decimals);
    if (digits.contains(QLatin1Char('.'))) {
        // Trailing zeros of the fraction are dropped: 12.50 becomes 12.5, and 1500.00 becomes
        // 1500.
        while (digits.endsWith(QLatin1Char('0'))) {
            digits.chop(1);
        }
        if (digits.endsWith(QLatin1Char('.'))) {
            digits.chop(1);
        }
    }
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const qsizetype integerEnd = point < 0 ? digits.size() : point;
    // Inserts from right to left so earlier positions stay valid. Trace for "1425000": integerEnd
    // 7; at 4 gives "1425 000"; at 1 gives "1 425 000"; at -2 the loop stops.
    for (qsizetype at = integerEnd - 3; at > 0; at -= 3) {
        digits.insert(at, QChar(0x202F));
    }
    // A value whose text is 0, such as -0.004 at two decimals ("0.00", then trimmed to "0"), gets
    // no minus sign.
    const bool negative = value < 0 && digits != QLatin1String("0");
    return negative ? QLatin1Char('-') + digits : digits;
}
} // namespace

QString amountText(double amount)
{
    // Rounded half away from zero before formatting, so 1424999.5 shows as "1 425 000 FCFA".
    return groupedNumber(std::round(amount), 0) + QStringLiteral(" FCFA");
}

QString unitPriceText(double price, const QString &unit)
{
    return groupedNumber(price, 2) + QStringLiteral(" FCFA/") + unit;
}

QString cancellationDetails(const WeighingEntity &weighing)
{
    if (weighing.status != WeighingStatus::cancelled) {
        return {};
    }
    QStringList parts;
    if (weighing.cancelledAt) {
        parts << QStringLiteral("le %1 à %2")
                     .arg(weighing.cancelledAt->toString(QStringLiteral("dd/MM/yyyy")),
                          weighing.cancelledAt->toString(QStringLiteral("HH:mm")));
    }
    if (weighing.cancelledByName && !weighing.cancelledByName->trimmed().isEmpty()) {
        parts << QStringLiteral("par ") + *weighing.cancelledByName;
    }
    QString details = parts.join(QLatin1Char(' '));
    if (weighing.cancellationReason && !weighing.cancellationReason->trimmed().isEmpty()) {
        // The comma appears only after a date or name, so a reason alone reads "motif : …".
        details += (details.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("motif : ") +
                   weighing.cancellationReason->trimmed();
    }
    return details;
}

std::optional<QVariant> customFieldValue(const QString &text, bool isNumberField)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    if (isNumberField) {
        // Accepts forms such as 12, 12., .5 and signed values; a comma, an exponent or a thousands
        // separator fails the match and the text is kept.
        static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
        if (decimal.match(text.trimmed()).hasMatch()) {
            // The trimmed text is matched and converted, but text that fails the match is kept
            // untrimmed.
            return QVariant(text.trimmed().toDouble());
        }
    }
    return QVariant(text);
}

std::optional<QString> customFieldsToJson(const std::optional<QVariantMap> &fields)
{
    if (!fields || fields->isEmpty()) {
        return std::nullopt;
    }
    // Compact JSON; fromVariantMap converts each QVariant, so doubles are stored as JSON numbers
    // and texts as JSON strings.
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(*fields)).toJson(QJsonDocument::Compact));
}

std::optional<QVariantMap> customFieldsFromJson(const std::optional<QString> &text)
{
    if (!text) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    // Valid JSON that is an array or a scalar is refused in the same way as unreadable text.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning().noquote() << "Valeurs personnalisées illisibles ignorées:" << *text;
        return std::nullopt;
    }
    return document.object().toVariantMap();
}

} // namespace tarvola
