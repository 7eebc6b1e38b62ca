#pragma once

#include "core/utils/cubit.h"
#include "features/parametrages/domain/repositories/i_parametrages_repository.h"
#include "features/parametrages/presentation/state/weighing_form_fields_state.h"

#include <functional>
#include <memory>

namespace tarvola {

// Loads and changes the configurable fields of the weighing forms, and
// exports or imports them as a JSON file. Lives on the UI thread; storage
// and file work run on the worker pool. Every change that succeeds reloads
// the list (through Loading); a failure publishes Error with its message.
class WeighingFormFieldsCubit : public Cubit<WeighingFormFieldsState> {
public:
    // Asks the user for a file path on the UI thread; "" means cancelled.
    using PathChooser = std::function<QString()>;

    explicit WeighingFormFieldsCubit(std::shared_ptr<IParametragesRepository> repository, QObject *parent = nullptr);

    // Stores the five default fields first when the table is empty.
    void loadFields();
    void addField(const WeighingFormFieldEntity &field);
    void deleteField(qint64 id);
    void toggleVisibility(const WeighingFormFieldEntity &field);
    void updateLabel(const WeighingFormFieldEntity &field, const QString &label);

    // Only while the list is loaded. Writes the loaded list to the chosen
    // path (replacing the file). Errors: "Erreur d'exportation: " + text.
    void exportConfiguration(const PathChooser &chooseSavePath);
    // Reads the chosen file and adds its fields beside the stored ones, all
    // or nothing. Errors: "Erreur d'importation: " + text, nothing stored.
    void importConfiguration(const PathChooser &chooseOpenPath);

private:
    void _runWrite(std::function<Result<Unit>()> write);

    std::shared_ptr<IParametragesRepository> m_repository;
};

} // namespace tarvola
