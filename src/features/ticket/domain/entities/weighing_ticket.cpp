/*
 * Turns a stored weighing into a WeighingTicket of ready-written text lines. buildWeighingTicket
 * first asks ticketRefusal, so only a completed weighing gets a ticket. It then fills the company
 * block, the delivery lines, the weights and, when an amount can be worked out, the payment.
 * Labels come from the configured form fields through labelOf, with fixed French fallbacks, and
 * the helpers at the top write every number and date in one format.
 */
#include "features/ticket/domain/entities/weighing_ticket.h"

#include "core/constants/glossary.h"
#include "features/parametrages/domain/entities/standard_weighing_fields.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace tarvola {

namespace {

QString weightText(std::optional<double> kilograms)
{
    // Three decimals with a point, or "-" when the weight is unknown: 1234.5 gives "1234.500 kg",
    // and none gives "- kg".
    return (kilograms ? QString::number(*kilograms, 'f', 3) : QStringLiteral("-")) + QStringLiteral(" kg");
}

QString dateTimeText(const std::optional<QDateTime> &moment)
{
    return moment ? moment->toString(QStringLiteral("dd/MM/yyyy à HH:mm")) : QStringLiteral("-");
}

QString valueText(const QVariant &value)
{
    // Doubles get up to 15 significant digits without padding zeros, so 12.5 gives "12.5". Other
    // types use QVariant's own conversion.
    if (value.typeId() == QMetaType::Double) {
        return QString::number(value.toDouble(), 'g', 15);
    }
    return value.toString();
}

// The vehicle and delivery columns, with the label a fresh installation
// gives them, used when the field is no longer configured.
struct StandardColumn {
    const char *fieldName;
    const char *defaultLabel;
};
constexpr StandardColumn kStandardColumns[] = {
    {"container", "Contenant"},         {"origin", "Provenance"},
    {"transporter", "Transporteur"},    {"license_plate", "Immatriculation"},
    {"representative", "Représentant"}, {"document_reference", "Référence du document"},
};

} // namespace

QString WeighingTicket::pdfFileName() const
{
    // Any character outside ASCII letters, digits, dot, underscore and hyphen becomes "_": code
    // "A/12 B" gives "bon_A_12_B.pdf". Accented letters are replaced too.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    QString code = weighingCode;
    code.replace(unsafe, QStringLiteral("_"));
    return QStringLiteral("bon_") + code + QStringLiteral(".pdf");
}

std::optional<Failure> ticketRefusal(const WeighingEntity &weighing)
{
    if (weighing.status == WeighingStatus::completed) {
        return std::nullopt;
    }
    QString text = QStringLiteral("Le bon de pesée n'existe que pour une pesée terminée");
    // When cancellationDetails returns text, it is appended so the message says why this weighing
    // has no ticket.
    if (const QString details = cancellationDetails(weighing); !details.isEmpty()) {
        text += QStringLiteral(" : celle-ci a été annulée ") + details;
    }
    return InternalFailure(text, 400);
}

QString poBoxText(const QString &poBox)
{
    const QString typed = poBox.trimmed();
    if (typed.isEmpty()) {
        return {};
    }
    // The prefix counts only when followed by a space, a digit or the end. So "bp112" and "B.P. 7"
    // are kept as typed, "112" becomes "BP 112", and "BPX" becomes "BP BPX".
    static const QRegularExpression ownPrefix(QStringLiteral(R"(^(b\.?\s*p\.?|bo[iî]te\s+postale)(\s|\d|$))"),
                                              QRegularExpression::CaseInsensitiveOption);
    return ownPrefix.match(typed).hasMatch() ? typed : QStringLiteral("BP ") + typed;
}

Result<WeighingTicket> buildWeighingTicket(const WeighingEntity &weighing,
                                           const std::optional<CompanySettingsEntity> &company,
                                           const QList<WeighingFormFieldEntity> &fields,
                                           const std::optional<QString> &productUnit, const QDateTime &printedAt)
{
    if (const auto refusal = ticketRefusal(weighing)) {
        return std::unexpected(*refusal);
    }
    // Takes the first field with that name; if that field's label is blank, the fallback is used
    // rather than a later field's label.
    const auto labelOf = [&fields](const QString &fieldName, const QString &fallback) {
        const auto found = std::find_if(fields.begin(), fields.end(),
                                        [&](const WeighingFormFieldEntity &f) { return f.fieldName == fieldName; });
        return found != fields.end() && !found->label.trimmed().isEmpty() ? found->label : fallback;
    };

    WeighingTicket ticket;
    if (company) {
        ticket.companyName = company->name.trimmed();
        QStringList place;
        // Blank parts are dropped, so address, box, city and country join with ", " without empty
        // gaps.
        for (const QString &part : {company->address, poBoxText(company->poBox), company->city, company->country}) {
            if (!part.trimmed().isEmpty()) {
                place << part.trimmed();
            }
        }
        if (!place.isEmpty()) {
            ticket.companyLines << place.join(QStringLiteral(", "));
        }
        QStringList contact;
        if (!company->phone.trimmed().isEmpty()) {
            contact << QStringLiteral("Tél. : ") + company->phone.trimmed();
        }
        if (!company->email.trimmed().isEmpty()) {
            contact << QStringLiteral("E-mail : ") + company->email.trimmed();
        }
        if (!contact.isEmpty()) {
            ticket.companyLines << contact.join(QStringLiteral("   "));
        }
    }
    ticket.title = QStringLiteral("Bon de pesée");
    ticket.weighingCode = weighing.weighingCode;

    // Client and product always appear, with "-" when unknown.
    ticket.delivery << TicketLine{QStringLiteral("Client"), weighing.farmerName.value_or(QStringLiteral("-"))}
                    << TicketLine{QStringLiteral("Produit"), weighing.productName.value_or(QStringLiteral("-"))};
    QSet<QString> shown;
    for (const auto &column : kStandardColumns) {
        const QString name = QString::fromLatin1(column.fieldName);
        const auto member = shownStandardField<WeighingEntity>(name);
        // A column for which shownStandardField gives no member is skipped, as is a blank value.
        // The names written are kept in `shown` so a custom field of the same name is not written
        // twice.
        const std::optional<QString> value = member ? weighing.*member : std::nullopt;
        if (value && !value->trimmed().isEmpty()) {
            ticket.delivery << TicketLine{labelOf(name, QString::fromUtf8(column.defaultLabel)), value->trimmed()};
            shown.insert(name);
        }
    }
    if (weighing.customFields) {
        // In the order of the form's fields, then those no longer configured.
        QStringList names;
        for (const auto &field : fields) {
            if (weighing.customFields->contains(field.fieldName)) {
                names << field.fieldName;
            }
        }
        // Example: form fields moisture and lot, with custom values lot, bag, moisture and zone,
        // give moisture and lot first, then bag and zone in alphabetical order.
        QStringList others = weighing.customFields->keys();
        others.sort();
        for (const QString &name : others) {
            if (!names.contains(name)) {
                names << name;
            }
        }
        for (const QString &name : names) {
            const QString value = valueText(weighing.customFields->value(name)).trimmed();
            // Values are trimmed after formatting and blank ones are left out. A field no longer
            // in the form is labelled with its own name.
            if (!value.isEmpty() && !shown.contains(name)) {
                ticket.delivery << TicketLine{labelOf(name, name), value};
            }
        }
    }

    ticket.weights << TicketLine{glossary::firstWeighing(), weightText(weighing.weight1) + QStringLiteral(" — ") +
                                                                dateTimeText(weighing.weighingDate1)}
                   << TicketLine{QStringLiteral("2e pesée"), weightText(weighing.weight2) + QStringLiteral(" — ") +
                                                                 dateTimeText(weighing.weighingDate2)}
                   << TicketLine{QStringLiteral("Poids net"), weightText(weighing.netWeight), true};
    // Refraction lines appear only for a positive refraction, written with one decimal, so 2.5
    // gives "2.5 %". The refracted net follows only when it is stored.
    if (weighing.refraction && *weighing.refraction > 0) {
        ticket.weights << TicketLine{QStringLiteral("Réfraction"),
                                     QString::number(*weighing.refraction, 'f', 1) + QStringLiteral(" %")};
        if (weighing.refractedWeight) {
            ticket.weights << TicketLine{QStringLiteral("Net après réfraction"), weightText(weighing.refractedWeight),
                                         true};
        }
    }

    // calculateAmount gets 0 for a missing net weight. The payment block needs both a price and an
    // amount, and the unit falls back to kg.
    const auto amount =
        calculateAmount(weighing.productPrice, weighing.netWeight.value_or(0), weighing.refractedWeight);
    if (weighing.productPrice && amount) {
        ticket.payment << TicketLine{QStringLiteral("Prix unitaire"),
                                     unitPriceText(*weighing.productPrice, productUnit.value_or(QStringLiteral("kg")))}
                       << TicketLine{QStringLiteral("Montant"), amountText(*amount), true};
    }
    ticket.operatorName = weighing.userName.value_or(QStringLiteral("-"));
    ticket.printedAt = printedAt.toString(QStringLiteral("dd/MM/yyyy à HH:mm"));
    return ticket;
}

} // namespace tarvola
