#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tarvola {

// How a weighing form treats a field's value. The stored text is what the
// `field_type` column and the configuration file hold.
enum class FieldType { standard, text, number, select };

QString fieldTypeText(FieldType type);
// The type as the screens name it ("Texte", "Nombre"...); never stored.
QString fieldTypeLabel(FieldType type);
// The first type whose stored text equals `text`; any other text reads as
// FieldType::text.
FieldType fieldTypeFromText(const QString &text);

// A technical name or a label holds 1 to this many characters (the table
// refuses others).
inline constexpr int kMaxFieldTextLength = 100;
// The French reason why `text` cannot be stored as a field's technical name
// or label (`what`, e.g. "Le libellé"), or an empty string when it can.
QString fieldTextError(const QString &text, const QString &what);

// The size of weighing form the program is built for. A configuration file
// of up to this many fields (the export of such a form, whatever its names
// and labels) imports again; a file of more is refused as absurd.
inline constexpr int kMaxWeighingFormFields = 10000;

// One configurable field of the weighing forms. Compared by value over every
// field.
struct WeighingFormFieldEntity {
    std::optional<qint64> id;
    QString fieldName; // technical name, key in a weighing's custom fields
    QString label;
    bool isVisible = true;
    bool isRequired = false;
    FieldType fieldType = FieldType::text;
    std::optional<QStringList> options;
    qint64 displayOrder = 0;
    std::optional<QString> remoteId;

    bool operator==(const WeighingFormFieldEntity &) const = default;
};

} // namespace tarvola
