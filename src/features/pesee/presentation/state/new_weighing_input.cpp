/*
 * Turns the operator's choices into a FirstWeighingInput. Standard fields go to their weighing
 * column, other typed fields become custom values, and the chosen product adds its id and current
 * unit price.
 */
#include "features/pesee/presentation/state/new_weighing_input.h"

#include "features/parametrages/domain/entities/standard_weighing_fields.h"
#include "features/weighings/domain/entities/weighing_entity.h"

namespace tarvola {

FirstWeighingInput newWeighingInput(const NewWeighingChoices &choices)
{
    FirstWeighingInput input;
    input.weight1 = choices.weight1;
    QVariantMap custom;
    for (const auto &[field, text] : choices.typedFields) {
        if (field.fieldType == FieldType::standard) {
            // storedStandardField gives a pointer to the member for this field name, or nothing
            // when the field has no column. An empty text leaves the member untouched.
            const auto column = storedStandardField<FirstWeighingInput>(field.fieldName);
            if (column && !text.isEmpty()) {
                input.*column = text;
            }
        } else if (const auto value = customFieldValue(text, field.fieldType == FieldType::number)) {
            custom.insert(field.fieldName, *value);
        }
    }
    if (!custom.isEmpty()) {
        input.customFields = custom;
    }
    input.container = choices.containerName;
    input.farmerId = choices.farmerId;
    if (choices.product) {
        input.productId = choices.product->id;
        input.productPrice = choices.product->unitPrice;
    }
    input.refraction = choices.refraction;
    input.userId = choices.signedInUserId;
    return input;
}

} // namespace tarvola
