#pragma once

#include "features/parametrages/domain/entities/weighing_form_field_entity.h"

#include <QList>

namespace tarvola {

// The weighing form fields in the local database. Every operation raises
// LocalStorageException (the error's text, 500) and blocks: call it from a
// worker thread.
class IParametragesLocalDataSource {
public:
    virtual ~IParametragesLocalDataSource() = default;
    virtual QList<WeighingFormFieldEntity> getWeighingFields() = 0;
    virtual void saveWeighingFields(const QList<WeighingFormFieldEntity> &fields) = 0;
    virtual void saveWeighingField(const WeighingFormFieldEntity &field) = 0;
    virtual void deleteWeighingField(qint64 id) = 0;
};

} // namespace tarvola
