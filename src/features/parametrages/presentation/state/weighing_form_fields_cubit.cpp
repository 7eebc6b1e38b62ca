/*
 * Holds the weighing form fields' screen state and runs every repository call through
 * runInBackground, publishing Loading, Loaded or Error. Each write goes through _runWrite, which
 * reloads after success, so a Loaded state always holds a list read back from the repository.
 * Export writes the currently loaded list and does nothing in any other state. Import decodes a
 * file, saves its fields with one repository call, then reloads.
 */
#include "features/parametrages/presentation/state/weighing_form_fields_cubit.h"

#include "core/platform/system_error_text.h"
#include "features/parametrages/data/form_configuration_codec.h"
#include "features/parametrages/domain/entities/default_weighing_form_fields.h"

#include <QFile>
#include <QSaveFile>

#include <expected>

namespace tarvola {

WeighingFormFieldsCubit::WeighingFormFieldsCubit(std::shared_ptr<IParametragesRepository> repository, QObject *parent)
    : Cubit(WeighingFormFieldsInitial{}, StateEquality::ByValue, parent), m_repository(std::move(repository))
{
}

void WeighingFormFieldsCubit::loadFields()
{
    publish(WeighingFormFieldsLoading{});
    auto repository = m_repository;
    // The work copies the shared_ptr rather than capturing this, so it never touches the cubit's
    // members.
    runInBackground(
        [repository]() -> Result<QList<WeighingFormFieldEntity>> {
            auto fields = repository->getWeighingFields();
            // A failed read is returned as it is. An empty table is seeded with the defaults and
            // read again, so a fresh installation shows five fields.
            if (!fields || !fields->isEmpty()) {
                return fields;
            }
            if (auto saved = repository->saveWeighingFields(defaultWeighingFormFields()); !saved) {
                return std::unexpected(saved.error());
            }
            return repository->getWeighingFields();
        },
        [this](const Result<QList<WeighingFormFieldEntity>> &result) {
            fold(
                result, [this](const Failure &failure) { publish(WeighingFormFieldsError{failure.message}); },
                [this](const QList<WeighingFormFieldEntity> &fields) { publish(WeighingFormFieldsLoaded{fields}); });
        });
}

// A failure is published without reloading. A success calls loadFields, which publishes Loading
// and then the new list.
void WeighingFormFieldsCubit::_runWrite(std::function<Result<Unit>()> write)
{
    runInBackground(std::move(write), [this](const Result<Unit> &result) {
        if (!result) {
            publish(WeighingFormFieldsError{result.error().message});
            return;
        }
        loadFields();
    });
}

void WeighingFormFieldsCubit::addField(const WeighingFormFieldEntity &field)
{
    auto repository = m_repository;
    _runWrite([repository, field] { return repository->saveWeighingField(field); });
}

void WeighingFormFieldsCubit::deleteField(qint64 id)
{
    auto repository = m_repository;
    _runWrite([repository, id] { return repository->deleteWeighingField(id); });
}

void WeighingFormFieldsCubit::toggleVisibility(const WeighingFormFieldEntity &field)
{
    // The edit is made on a copy and saved by id. The shown list changes only when the reload
    // completes.
    auto changed = field;
    changed.isVisible = !field.isVisible;
    auto repository = m_repository;
    _runWrite([repository, changed] { return repository->saveWeighingField(changed); });
}

void WeighingFormFieldsCubit::updateLabel(const WeighingFormFieldEntity &field, const QString &label)
{
    auto changed = field;
    changed.label = label;
    auto repository = m_repository;
    _runWrite([repository, changed] { return repository->saveWeighingField(changed); });
}

void WeighingFormFieldsCubit::exportConfiguration(const PathChooser &chooseSavePath)
{
    // Only the Loaded state has fields to write. In any other state the call returns without
    // asking for a path.
    const auto *loaded = std::get_if<WeighingFormFieldsLoaded>(&state());
    if (!loaded) {
        return;
    }
    const QList<WeighingFormFieldEntity> fields = loaded->fields;
    // A missing chooser or a cancelled dialog (an empty path) ends the export silently.
    const QString path = chooseSavePath ? chooseSavePath() : QString();
    if (path.isEmpty()) {
        return;
    }
    runInBackground(
        [fields, path]() -> QString {
            // QSaveFile writes beside the target and renames on commit, so a
            // failed export never leaves a half-written file in its place.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly)) {
                return systemErrorText(file.errorString(), path);
            }
            const QByteArray bytes = form_configuration::encode(fields);
            // A short write counts as a failure. QSaveFile then drops its temporary file without
            // committing.
            if (file.write(bytes) != bytes.size() || !file.commit()) {
                return systemErrorText(file.errorString(), path);
            }
            return {};
        },
        [this](const QString &error) {
            if (!error.isEmpty()) {
                publish(WeighingFormFieldsError{QStringLiteral("Erreur d'exportation: ") + error});
            }
        });
}

void WeighingFormFieldsCubit::importConfiguration(const PathChooser &chooseOpenPath)
{
    const QString path = chooseOpenPath ? chooseOpenPath() : QString();
    if (path.isEmpty()) {
        return;
    }
    auto repository = m_repository;
    runInBackground(
        [repository, path]() -> std::expected<Unit, QString> {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                return std::unexpected(systemErrorText(file.errorString(), path));
            }
            // One byte past the limit is enough to refuse an oversized file
            // without reading all of it.
            const QByteArray bytes = file.read(form_configuration::kMaxFileBytes + 1);
            // Checked separately, because a shorter array returned by read() is not an error by
            // itself.
            if (file.error() != QFileDevice::NoError) {
                return std::unexpected(systemErrorText(file.errorString(), path));
            }
            // An oversized file arrives here as kMaxFileBytes + 1 bytes, so decode refuses it by
            // size.
            const auto decoded = form_configuration::decode(bytes);
            if (!decoded.ok()) {
                return std::unexpected(decoded.error);
            }
            // The decoded fields carry no id. A failed save ends the import with only the
            // repository's message.
            if (auto saved = repository->saveWeighingFields(decoded.fields); !saved) {
                return std::unexpected(saved.error().message);
            }
            return Unit{};
        },
        [this](const std::expected<Unit, QString> &result) {
            if (!result) {
                publish(WeighingFormFieldsError{QStringLiteral("Erreur d'importation: ") + result.error()});
                return;
            }
            // Reloads so the screen shows the fields as they are now stored.
            loadFields();
        });
}

} // namespace tarvola
