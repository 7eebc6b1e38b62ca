#pragma once

#include "features/parametrages/domain/entities/weighing_form_field_entity.h"

#include <QByteArray>
#include <QList>

namespace tarvola {

// The weighing-form configuration file: a compact JSON array with one object
// per field, keys in the order fieldName, label, isVisible, isRequired,
// fieldType, displayOrder. Pure functions, safe on any input.
namespace form_configuration {

// Files larger than this are refused before being parsed.
inline constexpr qsizetype kMaxFileBytes = 1024 * 1024;

QByteArray encode(const QList<WeighingFormFieldEntity> &fields);

struct Decoded {
    QList<WeighingFormFieldEntity> fields; // new fields (no id, options or remote id), in file order
    QString error;                         // empty on success, else a French text saying what is wrong
    bool ok() const { return error.isEmpty(); }
};

// "displayOrder" must be an integer literal: 2.0 or "2" is refused. Unknown
// keys are ignored. (Kept free of std::expected so the clang used for
// fuzzing can build it.)
Decoded decode(const QByteArray &bytes);

} // namespace form_configuration

} // namespace tarvola
