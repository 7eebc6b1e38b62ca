#pragma once

#include "features/parametrages/domain/entities/weighing_form_field_entity.h"

#include <QByteArray>
#include <QList>

namespace tarvola {

// The weighing-form configuration file: a compact JSON array with one object
// per field, keys in the order fieldName, label, isVisible, isRequired,
// fieldType, displayOrder. Pure functions, safe on any input.
namespace form_configuration {

// The longest object that encode() writes for one field, its separating
// comma included: names and labels of 100 UTF-16 units each written as
// six-byte escapes, the longest type text, the longest 64-bit number.
inline constexpr qsizetype kMaxFieldBytes = 1324;

// Files larger than the export of the largest form (kMaxWeighingFormFields
// fields of the longest kind) are refused before being parsed; so are files
// of more fields, or of more JSON values than such fields are made of.
inline constexpr qsizetype kMaxFileBytes = 2 + qsizetype(kMaxWeighingFormFields) * kMaxFieldBytes;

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
