#pragma once

#include "features/parametrages/domain/entities/weighing_form_field_entity.h"

#include <QByteArray>
#include <QList>

#include <expected>

namespace tarvola {

// The weighing-form configuration file: a compact JSON array with one object
// per field, keys in the order fieldName, label, isVisible, isRequired,
// fieldType, displayOrder. Pure functions, safe on any input.
namespace form_configuration {

// Files larger than this are refused before being parsed.
inline constexpr qsizetype kMaxFileBytes = 1024 * 1024;

QByteArray encode(const QList<WeighingFormFieldEntity> &fields);

// New fields (no id, options or remote id) in file order, or a French
// message saying what is wrong. "displayOrder" must be an integer literal:
// 2.0 or "2" is refused. Unknown keys are ignored.
std::expected<QList<WeighingFormFieldEntity>, QString> decode(const QByteArray &bytes);

} // namespace form_configuration

} // namespace tarvola
