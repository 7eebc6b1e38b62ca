#pragma once

#include "features/parametrages/presentation/state/weighing_form_fields_cubit.h"

#include <QWidget>

#include <memory>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace tarvola {

// The weighing-form fields tab: the list of fields with, per row, a label
// edit action, a visibility switch and (for added fields) a delete action;
// plus "Nouveau champ", and the JSON export and import through the
// desktop's file dialogs. Owns its state holder, which it loads at once and
// closes when it goes away.
class ConfigPeseeForm : public QWidget {
    Q_OBJECT
public:
    explicit ConfigPeseeForm(std::shared_ptr<WeighingFormFieldsCubit> cubit, QWidget *parent = nullptr);
    ~ConfigPeseeForm() override;

private:
    void _showState(const WeighingFormFieldsState &state);
    void _showFields(const QList<WeighingFormFieldEntity> &fields);
    QWidget *_fieldRow(const WeighingFormFieldEntity &field, QWidget *parent);
    void _openAddDialog();
    void _openLabelDialog(const WeighingFormFieldEntity &field);
    void _confirmDelete(const WeighingFormFieldEntity &field);

    std::shared_ptr<WeighingFormFieldsCubit> m_cubit;
    QStackedWidget *m_body;
    QWidget *m_nothing;
    QWidget *m_loading;
    QLabel *m_errorLabel;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
};

} // namespace tarvola
