/*
 * Maps field types to the stored text and to French screen labels, and back from stored text, and
 * checks a name or label against the length rule. fieldTypeFromText reverses fieldTypeText by
 * trying each type in turn, so each type needs a distinct text.
 */
#include "features/parametrages/domain/entities/weighing_form_field_entity.h"

namespace tarvola {

QString fieldTypeText(FieldType type)
{
    switch (type) {
    case FieldType::standard:
        return QStringLiteral("standard");
    case FieldType::text:
        return QStringLiteral("text");
    case FieldType::number:
        return QStringLiteral("number");
    case FieldType::select:
        return QStringLiteral("select");
    }
    // Reached only for a value outside the four enumerators, such as a cast integer; it falls back
    // to the text of FieldType::text.
    return QStringLiteral("text");
}

QString fieldTypeLabel(FieldType type)
{
    switch (type) {
    case FieldType::standard:
        return QStringLiteral("Standard");
    case FieldType::text:
        return QStringLiteral("Texte");
    case FieldType::number:
        return QStringLiteral("Nombre");
    case FieldType::select:
        return QStringLiteral("Liste");
    }
    return QStringLiteral("Texte");
}

QString fieldTextError(const QString &text, const QString &what)
{
    if (text.trimmed().isEmpty()) {
        return what + QStringLiteral(" est requis");
    }
    // size() counts UTF-16 units, so a character outside the BMP counts twice toward the limit of
    // 100.
    if (text.size() > kMaxFieldTextLength) {
        return QStringLiteral("%1 caractères maximum").arg(kMaxFieldTextLength);
    }
    return {};
}

FieldType fieldTypeFromText(const QString &text)
{
    for (FieldType type : {FieldType::standard, FieldType::text, FieldType::number, FieldType::select}) {
        if (fieldTypeText(type) == text) {
            return type;
        }
    }
    return FieldType::text;
}

} // namespace tarvola
