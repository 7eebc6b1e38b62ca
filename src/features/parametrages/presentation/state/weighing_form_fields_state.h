/*
 * Lists the four states the weighing-form fields holder can publish, held in one variant: nothing
 * asked yet, loading, the loaded list, or an error message. Each alternative compares member by
 * member, so two Loaded states with equal lists are equal.
 */
#pragma once

#include "features/parametrages/domain/entities/weighing_form_field_entity.h"

#include <QList>

#include <variant>

namespace tarvola {

struct WeighingFormFieldsInitial {
    bool operator==(const WeighingFormFieldsInitial &) const = default;
};
struct WeighingFormFieldsLoading {
    bool operator==(const WeighingFormFieldsLoading &) const = default;
};
struct WeighingFormFieldsLoaded {
    QList<WeighingFormFieldEntity> fields; // ordered by display order
    bool operator==(const WeighingFormFieldsLoaded &) const = default;
};
struct WeighingFormFieldsError {
    QString message;
    bool operator==(const WeighingFormFieldsError &) const = default;
};

using WeighingFormFieldsState = std::variant<WeighingFormFieldsInitial, WeighingFormFieldsLoading,
                                             WeighingFormFieldsLoaded, WeighingFormFieldsError>;

} // namespace tarvola
