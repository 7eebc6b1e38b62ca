#pragma once

#include "features/parametrages/domain/entities/weighing_form_field_entity.h"

#include <QList>

namespace tarvola {

// The five fields a fresh installation gets (visible, not required, type
// text, display order 1 to 5).
QList<WeighingFormFieldEntity> defaultWeighingFormFields();

} // namespace tarvola
