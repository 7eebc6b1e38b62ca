#pragma once

#include "features/parametrages/domain/entities/weighing_form_field_entity.h"
#include "features/products/domain/entities/product_entity.h"
#include "features/weighings/presentation/state/create_weighing_cubit.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace tarvola {

// What the operator chose and typed in the first weighing's form, as read
// from its controls.
struct NewWeighingChoices {
    double weight1 = 0; // the captured first weight
    // Each field of the form that has an input, in the form's order, with the
    // text typed in it (empty when nothing was typed).
    QList<std::pair<WeighingFormFieldEntity, QString>> typedFields;
    std::optional<qint64> farmerId;
    std::optional<ProductEntity> product;
    std::optional<QString> containerName;
    std::optional<double> refraction;
    std::optional<qint64> signedInUserId;
};

// The input of the weighing to store: the first weight; the product's id
// and its unit price at this moment; the container's name; each standard
// field that has a weighing column and a text, in that column (a standard
// field without a column is shown, not stored); the fields of the other
// types with a value as the custom fields (none: no custom fields at all);
// the farmer, the refraction and the signed-in user as chosen.
FirstWeighingInput newWeighingInput(const NewWeighingChoices &choices);

} // namespace tarvola
