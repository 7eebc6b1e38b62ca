#pragma once

#include "features/weighing_containers/domain/entities/weighing_container_entity.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;

namespace tarvola {

class AppTextInput;

// The form of one weighing container, new or edited, with inline
// validation: "Le nom est requis" under an empty name, "Veuillez entrer un
// nombre valide" under a tare that is not a number (a decimal comma or point
// is accepted). A valid save hands the record to `onSave` and closes at once.
class WeighingContainerFormDialog : public QDialog {
    Q_OBJECT
public:
    WeighingContainerFormDialog(std::optional<WeighingContainerEntity> container,
                                std::function<void(const WeighingContainerEntity &)> onSave,
                                QWidget *parent = nullptr);

private:
    void _save();

    std::optional<WeighingContainerEntity> m_container;
    std::function<void(const WeighingContainerEntity &)> m_onSave;
    AppTextInput *m_nameInput;
    AppTextInput *m_descriptionInput;
    AppTextInput *m_tareInput;
    QCheckBox *m_activeSwitch;
};

} // namespace tarvola
