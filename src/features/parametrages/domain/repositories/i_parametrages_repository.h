#pragma once

#include "core/errors/result.h"
#include "features/parametrages/domain/entities/weighing_form_field_entity.h"

#include <QList>

namespace tarvola {

class IParametragesRepository {
public:
    virtual ~IParametragesRepository() = default;
    // Ordered by display order.
    virtual Result<QList<WeighingFormFieldEntity>> getWeighingFields() = 0;
    // All or nothing: one transaction.
    virtual Result<Unit> saveWeighingFields(const QList<WeighingFormFieldEntity> &fields) = 0;
    // Insert without id, rewrite by id otherwise.
    virtual Result<Unit> saveWeighingField(const WeighingFormFieldEntity &field) = 0;
    virtual Result<Unit> deleteWeighingField(qint64 id) = 0;
};

} // namespace tarvola
