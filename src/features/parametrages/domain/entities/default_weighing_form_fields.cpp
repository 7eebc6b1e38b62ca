/*
 * Builds the default fields from a fixed table of technical names and French labels. Display
 * orders follow the table order, and every other member keeps the entity's defaults.
 */
#include "features/parametrages/domain/entities/default_weighing_form_fields.h"

namespace tarvola {

QList<WeighingFormFieldEntity> defaultWeighingFormFields()
{
    const std::pair<const char *, QString> names[] = {
        {"origin", QStringLiteral("Provenance")},
        {"transporter", QStringLiteral("Transporteur")},
        {"license_plate", QStringLiteral("Immatriculation")},
        {"representative", QStringLiteral("Représentant")},
        {"container", QStringLiteral("Contenant")},
    };
    QList<WeighingFormFieldEntity> fields;
    qint64 order = 1;
    for (const auto &[name, label] : names) {
        WeighingFormFieldEntity field;
        // The names are ASCII literals, so reading them as Latin-1 keeps them unchanged.
        field.fieldName = QString::fromLatin1(name);
        field.label = label;
        field.displayOrder = order++;
        fields.push_back(field);
    }
    return fields;
}

} // namespace tarvola
