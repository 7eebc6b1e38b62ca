/*
 * Writes the weighings list as semicolon-separated CSV, passing each field through csvField and
 * csvNumber, into a byte buffer. The buffer goes to the device each time it reaches 64 KiB, and
 * once more at the end. The rows are walked in a single pass (planPasses(1)), so progress covers
 * one reading of the list. A failed device write ends the walk, and its error text is returned.
 */
#include "features/statistics/data/services/weighings_export_csv.h"

#include <QRegularExpression>

namespace tarvola {

namespace {
// The buffer is written out once it reaches this size.
constexpr qsizetype kChunkBytes = 64 * 1024;
} // namespace

QString csvField(const QString &text)
{
    QString field = text;
    // A name typed as "=HYPERLINK(...)" stays a name in the spreadsheet (a
    // number such as "-1,5", or the "-" of a missing name, is left as it is).
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(,[0-9]+)?$"));
    // Example: "=SUM(A1)" becomes "'=SUM(A1)". A lone "-" and "-12,5" stay as they are, the first
    // because of its length and the second because it matches the number pattern.
    if (field.size() > 1 && QStringLiteral("=+-@\t\r").contains(field.front()) && !number.match(field).hasMatch()) {
        field.prepend(QLatin1Char('\''));
    }
    if (field.contains(QLatin1Char(';')) || field.contains(QLatin1Char('"')) || field.contains(QLatin1Char('\n')) ||
        field.contains(QLatin1Char('\r'))) {
        // Quotes are doubled inside a quoted field: a"b is written as "a""b".
        field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        field = QLatin1Char('"') + field + QLatin1Char('"');
    }
    return field;
}

QString csvNumber(std::optional<double> value, int decimals)
{
    if (!value) {
        return {};
    }
    // Example: 1200.5 with 1 decimal gives "1200,5"; no value gives an empty field.
    return QString::number(*value, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

std::optional<QString> writeWeighingsCsv(QIODevice &device, const WeighingsSelection &weighings)
{
    WeighingsExportRows rows(weighings);
    return writeWeighingsCsv(device, rows);
}

std::optional<QString> writeWeighingsCsv(QIODevice &device, WeighingsExportRows &rows)
{
    rows.planPasses(1);
    QByteArray chunk;
    chunk.reserve(kChunkBytes + 1024);
    const auto flush = [&]() -> std::optional<QString> {
        // A short write counts as a failure and leaves the buffer as it is; an empty buffer writes
        // nothing.
        if (!chunk.isEmpty() && device.write(chunk) != chunk.size()) {
            return device.errorString();
        }
        chunk.clear();
        return std::nullopt;
    };
    const auto line = [&](const QStringList &fields) {
        QString text;
        for (qsizetype index = 0; index < fields.size(); ++index) {
            if (index > 0) {
                text += QLatin1Char(';');
            }
            text += csvField(fields.at(index));
        }
        chunk += text.toUtf8();
        chunk += "\r\n";
    };

    chunk += "\xEF\xBB\xBF";
    const bool withStation = rows.stationColumn();
    const auto withStationField = [withStation](const QString &station, QStringList fields) {
        if (withStation) {
            fields.prepend(station);
        }
        return fields;
    };
    line(withStationField(QStringLiteral("Station"),
                          {QStringLiteral("Code"), QStringLiteral("Date"), QStringLiteral("Client"),
                           QStringLiteral("Produit"), QStringLiteral("Poids net (kg)"),
                           QStringLiteral("1ère pesée (kg)"), QStringLiteral("Statut"),
                           QStringLiteral("Montant (FCFA)")}));
    std::optional<QString> error;
    const bool walked = rows.forEach([&](const WeighingEntity &weighing) {
        const bool completed = weighing.status == WeighingStatus::completed;
        // As the list: a completed weighing by its net weight, any other by
        // its first weight.
        const std::optional<double> amount = exportAmount(weighing);
        // A missing date, which reads "-" in the other exports, is an empty field here.
        const QString date = exportDateText(weighing);
        line(withStationField(exportNameText(weighing.stationCode),
                              {weighing.weighingCode, date == QStringLiteral("-") ? QString() : date,
                               exportNameText(weighing.farmerName), exportNameText(weighing.productName),
                               completed ? csvNumber(weighing.netWeight, 1) : QString(),
                               completed ? QString() : csvNumber(weighing.weight1, 1), exportStatusText(weighing),
                               csvNumber(amount, 2)}));
        if (chunk.size() >= kChunkBytes) {
            error = flush();
        }
        return !error;
    });
    // A write error is reported ahead of the walk's stop, because that error is what stopped the
    // walk.
    if (error) {
        return error;
    }
    if (!walked) {
        return QStringLiteral("la lecture des pesées s'est arrêtée");
    }
    // Writes whatever is left in the buffer after the last row.
    return flush();
}

} // namespace tarvola
