#include "features/weight/domain/entities/weight_data.h"

#include <QRegularExpression>

#include <array>
#include <cmath>

namespace tarvola {

namespace {

const QRegularExpression &numberExpression()
{
    static const QRegularExpression expression(QStringLiteral("[-+]?\\d*\\.?\\d+"));
    return expression;
}

const QRegularExpression &letterRunExpression()
{
    static const QRegularExpression expression(QStringLiteral("[A-Za-z]+"));
    return expression;
}

bool isStatusWord(QStringView letters)
{
    for (const char *word : {"GS", "NT", "ST", "US"}) {
        if (letters.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Digits before the point once leading zeros are set aside.
qsizetype integerDigits(QStringView number)
{
    qsizetype start = 0;
    while (start < number.size() && (number[start] == u'+' || number[start] == u'-')) {
        ++start;
    }
    qsizetype point = number.indexOf(u'.');
    if (point < 0) {
        point = number.size();
    }
    while (start < point && number[start] == u'0') {
        ++start;
    }
    return point - start;
}

std::optional<double> weightOf(QStringView number)
{
    if (integerDigits(number) > kMaxWeightDigits) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The unit written after the number that ends at `from`, or "kg".
QString unitAfter(const QString &text, qsizetype from)
{
    // Longest first: "g" must not take the place of a unit that starts with
    // another letter, and none of these is a prefix of another.
    static const std::array<QLatin1String, 5> units{QLatin1String("kg"), QLatin1String("lb"), QLatin1String("oz"),
                                                    QLatin1String("g"), QLatin1String("t")};
    qsizetype position = from;
    while (true) {
        while (position < text.size() && (text[position] == u' ' || text[position] == u'\t')) {
            ++position;
        }
        const QRegularExpressionMatch letters = letterRunExpression().match(
            text, position, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!letters.hasMatch()) {
            return QStringLiteral("kg");
        }
        const QStringView run = letters.capturedView(0);
        if (isStatusWord(run)) {
            position = letters.capturedEnd(0);
            continue;
        }
        for (const QLatin1String unit : units) {
            if (run.startsWith(unit, Qt::CaseInsensitive)) {
                return QString(unit);
            }
        }
        return QStringLiteral("kg");
    }
}

// Stable unless the word US stands in the text: ST says stable, and a frame
// without a stability word counts as stable.
bool stabilityOf(const QString &text)
{
    QRegularExpressionMatchIterator runs = letterRunExpression().globalMatch(text);
    while (runs.hasNext()) {
        if (runs.next().capturedView(0).compare(QLatin1String("US"), Qt::CaseInsensitive) == 0) {
            return false;
        }
    }
    return true;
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
    data.isStable = stabilityOf(trimmed);

    const QRegularExpressionMatch number = numberExpression().match(trimmed);
    if (number.hasMatch()) {
        data.weight = weightOf(number.capturedView(0));
        data.unit = unitAfter(trimmed, number.capturedEnd(0));
    }
    return data;
}

std::optional<double> WeightData::weightInKilograms() const
{
    if (!weight) {
        return std::nullopt;
    }
    const QString lower = unit.toLower();
    if (lower == QLatin1String("g")) {
        return *weight / 1000.0;
    }
    if (lower == QLatin1String("t")) {
        return *weight * 1000.0;
    }
    if (lower == QLatin1String("lb")) {
        return *weight * 0.45359237;
    }
    if (lower == QLatin1String("oz")) {
        return *weight * 0.028349523125;
    }
    return *weight;
}

} // namespace tarvola
