#pragma once

#include "core/errors/result.h"
#include "features/company_settings/domain/entities/company_settings_entity.h"
#include "features/parametrages/domain/entities/weighing_form_field_entity.h"
#include "features/weighings/domain/entities/weighing_entity.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvola {

struct TicketLine {
    QString label;
    QString value;
    bool emphasised = false;
    bool operator==(const TicketLine &) const = default;
};

// The farmer's ticket of one completed weighing, as text ready to lay out:
// every figure is already written, with a decimal point and no thousands
// separator (as the weighing screens write them): weights with three
// decimals and " kg", the refraction with one decimal and " %", prices and
// the amount with two decimals and "FCFA".
struct WeighingTicket {
    QString companyName;      // may be empty
    QStringList companyLines; // address, post-office box, city, country, phone, e-mail: the filled ones
    QString title;            // "Bon de pesée"
    QString weighingCode;
    QList<TicketLine> delivery; // farmer, product, container, vehicle and custom fields that were filled
    QList<TicketLine> weights;  // both weighings with their time, net, refraction, net after refraction
    QList<TicketLine> payment;  // unit price and amount, when a price is known
    QString operatorName;
    QString printedAt; // "dd/MM/yyyy à HH:mm"
    // A ticket issued again: when the first was ("Original émis le
    // 15/03/2024 à 09:45"), shown under "DUPLICATA"; empty for the first.
    QString duplicateOf;
    bool operator==(const WeighingTicket &) const = default;

    // The file name proposed for its PDF: "bon_<code>.pdf", with any
    // character that a file name cannot hold replaced by "_".
    QString pdfFileName() const;
};

// Why `weighing` has no ticket (400: it is not completed), none when it has
// one.
std::optional<Failure> ticketRefusal(const WeighingEntity &weighing);

// The company's post-office box as the ticket writes it: "BP " before the
// number, unless the box was typed with its own prefix ("BP 112",
// "B.P. 112", "Boîte postale 112"), which is kept as typed. Empty when none.
QString poBoxText(const QString &poBox);

// Builds the ticket of `weighing`; refused (ticketRefusal) for a weighing
// that is not completed. `fields` gives the labels of the vehicle and custom fields,
// `productUnit` the unit the price is per (kg when unknown).
Result<WeighingTicket> buildWeighingTicket(const WeighingEntity &weighing,
                                           const std::optional<CompanySettingsEntity> &company,
                                           const QList<WeighingFormFieldEntity> &fields,
                                           const std::optional<QString> &productUnit, const QDateTime &printedAt);

} // namespace tarvola
