#pragma once

#include <QLatin1StringView>
#include <QString>

#include <optional>

namespace tarvola {

// The weighing columns behind the fields of type standard, in one place.
// `Record` is any record with the weighing's text columns (the stored
// weighing, the first weighing's input).
//
// Stored: a standard field named "origin", "transporter", "license_plate",
// "representative" or "document_reference" fills that column of a new
// weighing. Any other standard field is shown but not stored; "container"
// among them, since the container column takes the chosen container's name.
template <class Record> std::optional<QString> Record::*storedStandardField(const QString &fieldName)
{
    if (fieldName == QLatin1StringView("origin")) {
        return &Record::origin;
    }
    if (fieldName == QLatin1StringView("transporter")) {
        return &Record::transporter;
    }
    if (fieldName == QLatin1StringView("license_plate")) {
        return &Record::licensePlate;
    }
    if (fieldName == QLatin1StringView("representative")) {
        return &Record::representative;
    }
    if (fieldName == QLatin1StringView("document_reference")) {
        return &Record::documentReference;
    }
    return nullptr;
}

// Shown: the stored columns above, and "container" showing the container's
// name. Null for a standard field that has no column.
template <class Record> std::optional<QString> Record::*shownStandardField(const QString &fieldName)
{
    if (fieldName == QLatin1StringView("container")) {
        return &Record::container;
    }
    return storedStandardField<Record>(fieldName);
}

} // namespace tarvola
