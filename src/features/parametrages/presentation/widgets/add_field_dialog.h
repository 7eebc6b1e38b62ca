#pragma once

#include "features/parametrages/domain/entities/weighing_form_field_entity.h"

#include <QDialog>

#include <functional>

class QComboBox;

namespace tarvola {

class AppTextInput;

// Asks for a new weighing-form field. "Ajouter" does nothing while either
// text is empty as typed; otherwise it hands over a visible, not required
// field (technical name trimmed and in lower case, label trimmed, display
// order 10) and closes.
class AddFieldDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddFieldDialog(std::function<void(const WeighingFormFieldEntity &)> onAdd, QWidget *parent = nullptr);

private:
    void _add();

    std::function<void(const WeighingFormFieldEntity &)> m_onAdd;
    AppTextInput *m_nameInput;
    AppTextInput *m_labelInput;
    QComboBox *m_typeChoice;
};

} // namespace tarvola
