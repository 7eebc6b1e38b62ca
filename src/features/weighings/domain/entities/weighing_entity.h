#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tarvola {

enum class WeighingStatus { inProgress, completed, cancelled };

// "in_progress", "completed", "cancelled".
QString weighingStatusText(WeighingStatus status);
// The status whose stored text equals `text` exactly; anything else reads
// as inProgress.
WeighingStatus weighingStatusFromText(const QString &text);

// The first weighing stores the movement "Entree" (the stored word, kept as
// it is for the files and peers that read it); screens show "Entrée". Any
// other stored text is shown as it is.
inline constexpr const char *kIncomingMovement = "Entree";
QString movementLabel(const QString &stored);

// One delivery weighed twice. Names (farmer, product, user) are looked up
// when the record is read and never stored. `customFields` holds the values
// of the configurable form fields by field name: QString, or double for a
// number field whose text was a decimal written with a point.
struct WeighingEntity {
    std::optional<qint64> id;
    std::optional<QString> remoteId;
    QString weighingCode;
    std::optional<QDateTime> weighingDate1;
    std::optional<double> weight1;
    std::optional<QDateTime> weighingDate2;
    std::optional<double> weight2;
    std::optional<double> netWeight;
    std::optional<double> refraction;
    std::optional<double> refractedWeight;
    std::optional<QString> movement;
    std::optional<QString> origin;
    std::optional<QString> representative;
    std::optional<QString> transporter;
    std::optional<QString> container;
    std::optional<QString> licensePlate;
    std::optional<QString> documentReference;
    std::optional<qint64> farmerId;
    std::optional<QString> farmerName;
    std::optional<qint64> userId;
    std::optional<QString> userName;
    std::optional<qint64> productId;
    std::optional<QString> productName;
    std::optional<double> productPrice;
    WeighingStatus status = WeighingStatus::inProgress;
    std::optional<QString> cancellationReason;
    // Who voided the weighing (their id, and their login name looked up
    // when read) and when; none for a weighing not voided.
    std::optional<qint64> cancelledBy;
    std::optional<QString> cancelledByName;
    std::optional<QDateTime> cancelledAt;
    // When its ticket was first printed or saved; none before that.
    std::optional<QDateTime> ticketIssuedAt;
    std::optional<QVariantMap> customFields;
    std::optional<QString> syncStatus;
    // The station that recorded it, for a record read from the head office's
    // database (whose ids are then that database's own); none for a
    // station's own records.
    std::optional<QString> stationCode;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    bool operator==(const WeighingEntity &) const = default;
};

// The weighing's code as lists show it: at the head office, after its
// station's code ("NORD · 20240315-0001"), since every station numbers its
// weighings the same way; at a station, the code alone.
QString weighingCodeText(const WeighingEntity &weighing);

// Net weight: |weight1 - weight2| in kilograms, never a negative zero.
double calculateNetWeight(double weight1, double weight2);
// Net weight less the refraction percentage; none unless refraction > 0.
std::optional<double> calculateRefractedWeight(double netWeight, std::optional<double> refraction);

// What the farmer is paid for a delivery: unit price × the net weight after
// refraction (the net weight when there is no refracted weight), rounded
// half away from zero to two decimals; none without a unit price.
std::optional<double> calculateAmount(std::optional<double> unitPrice, double netWeight,
                                      std::optional<double> refractedWeight);
// Money as French writes it, for a currency without cents: rounded to the
// franc, thousands grouped with a narrow no-break space (U+202F):
// "1 425 000 FCFA". Only the text: stored and computed values keep their
// decimals.
QString amountText(double amount);
// A unit price the same way, keeping up to two decimals when it has them
// ("1 500 FCFA/kg", "12.5 FCFA/kg").
QString unitPriceText(double price, const QString &unit);
// How a voided weighing was voided, the parts that are known: "le
// 15/03/2024 à 17:30 par awa, motif : camion reparti". Empty for a weighing
// that is not voided.
QString cancellationDetails(const WeighingEntity &weighing);

// The value stored for a custom field entered as `text`: for a number field,
// a decimal written with a point ("12.5") becomes the number 12.5; anything
// else stays text ("12,5" too). Empty text: no value.
std::optional<QVariant> customFieldValue(const QString &text, bool isNumberField);

// JSON object text of a custom-field map; an empty or absent map is NULL.
std::optional<QString> customFieldsToJson(const std::optional<QVariantMap> &fields);
// The map of a stored text; NULL gives none. A text that is not a JSON
// object also gives none, with a diagnostic line, so one damaged record
// never hides a whole list.
std::optional<QVariantMap> customFieldsFromJson(const std::optional<QString> &text);

} // namespace tarvola
