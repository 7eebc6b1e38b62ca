/*
 * Converts weighing form fields between the domain entity and the database rows, storing the
 * options list as a compact JSON array text. Every public operation runs its work inside
 * guardLocalStorage, so anything thrown goes to that wrapper. That includes a stored options
 * column that is not an array of strings. The Clock is used only to stamp updatedAt on fields that
 * already have an id.
 */
#include "features/parametrages/data/datasources/parametrages_local_data_source.h"

#include "core/errors/local_storage_exception.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

namespace tarvola {

namespace {

QString optionsText(const QStringList &options)
{
    // Compact output with no spaces: the options a and b become ["a","b"], and an empty list
    // becomes [].
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(options)).toJson(QJsonDocument::Compact));
}

// The stored options must be a JSON array of strings; anything else makes
// the whole read fail rather than silently dropping what was stored.
QStringList parseOptions(const QString &text)
{
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        throw std::runtime_error("Invalid options: not a JSON array");
    }
    QStringList options;
    for (const auto &value : document.array()) {
        if (!value.isString()) {
            throw std::runtime_error("Invalid options: not a JSON array of strings");
        }
        options << value.toString();
    }
    return options;
}

} // namespace

ParametragesLocalDataSource::ParametragesLocalDataSource(std::shared_ptr<AppDatabase> database,
                                                         std::shared_ptr<const Clock> clock)
    : m_database(std::move(database)), m_clock(std::move(clock))
{
}

QList<WeighingFormFieldEntity> ParametragesLocalDataSource::getWeighingFields()
{
    return guardLocalStorage([&] {
        QList<WeighingFormFieldEntity> fields;
        // Rows keep the order the database returns them in. Nothing here sorts them by
        // displayOrder.
        for (const auto &row : m_database->getAllWeighingFormFields()) {
            WeighingFormFieldEntity field;
            field.id = row.id;
            field.fieldName = row.fieldName;
            field.label = row.label;
            field.isVisible = row.isVisible;
            field.isRequired = row.isRequired;
            field.fieldType = fieldTypeFromText(row.fieldType);
            // A null column leaves options unset. A stored [] gives a set but empty list, so the
            // two cases stay distinct.
            if (row.options) {
                field.options = parseOptions(*row.options);
            }
            field.displayOrder = row.displayOrder;
            field.remoteId = row.remoteId;
            // One bad options value throws out of the loop, and the read returns no fields at all.
            fields.push_back(field);
        }
        return fields;
    });
}

db::WeighingFormFieldsCompanion ParametragesLocalDataSource::_toCompanion(const WeighingFormFieldEntity &field) const
{
    db::WeighingFormFieldsCompanion row;
    row.fieldName = field.fieldName;
    row.label = field.label;
    row.isVisible = field.isVisible;
    row.isRequired = field.isRequired;
    row.fieldType = fieldTypeText(field.fieldType);
    // An unset options list is written as null, not as [], which keeps the difference that
    // getWeighingFields reads back.
    row.options = field.options ? std::optional<QString>(optionsText(*field.options)) : std::nullopt;
    row.displayOrder = field.displayOrder;
    // Only a field that has an id gets it copied and gets an updatedAt stamp. A new field leaves
    // both unset for its insert.
    if (field.id) {
        row.id = *field.id;
        row.updatedAt = m_clock->now();
    }
    return row;
}

void ParametragesLocalDataSource::saveWeighingFields(const QList<WeighingFormFieldEntity> &fields)
{
    guardLocalStorage([&] {
        QList<db::WeighingFormFieldsCompanion> rows;
        rows.reserve(fields.size());
        for (const auto &field : fields) {
            // Every entity is converted before the database is touched, through the same
            // conversion used for single saves.
            rows.push_back(_toCompanion(field));
        }
        m_database->saveWeighingFormFields(rows);
    });
}

void ParametragesLocalDataSource::saveWeighingField(const WeighingFormFieldEntity &field)
{
    guardLocalStorage([&] {
        // The presence of an id alone decides between update and insert. The companion differs
        // only in its id and updatedAt.
        if (field.id) {
            m_database->updateWeighingFormField(_toCompanion(field));
        } else {
            m_database->insertWeighingFormField(_toCompanion(field));
        }
    });
}

void ParametragesLocalDataSource::deleteWeighingField(qint64 id)
{
    // Takes only the id: nothing is read first, and nothing here checks whether the row exists.
    guardLocalStorage([&] { m_database->deleteWeighingFormField(id); });
}

} // namespace tarvola
