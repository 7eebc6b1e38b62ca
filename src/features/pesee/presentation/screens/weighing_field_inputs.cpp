/*
 * Keeps one hidden line edit per form field name, parented to the owner widget, and reuses it
 * across reloads. ensureInputs must run first, since layOut only shows inputs that already exist:
 * it empties the grid, picks the visible and included fields, and places their inputs two to a
 * row. customValues then reads the text of each non-standard field that has an input, visible or
 * not, into a variant map.
 */
#include "features/pesee/presentation/screens/weighing_field_inputs.h"

#include "core/common/widgets/data_label.h"
#include "features/weighings/domain/entities/weighing_entity.h"

#include <QGridLayout>

namespace tarvola {

void clearLayout(QLayout *layout)
{
    // takeAt(0) returns null once the layout is empty, and that ends the loop.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
        }
        // Only the layout item is deleted. The widget is hidden but stays alive with its parent,
        // so a later layOut can place it again.
        delete item;
    }
}

void WeighingFieldInputs::ensureInputs(const QList<WeighingFormFieldEntity> &fields,
                                       const std::function<QString(const WeighingFormFieldEntity &)> &initialText)
{
    for (const auto &field : fields) {
        // An existing input is left as it is, so text typed before a reload survives; initialText
        // only seeds new inputs.
        if (m_inputs.contains(field.fieldName)) {
            continue;
        }
        auto *edit = new QLineEdit(m_owner);
        edit->setObjectName(QStringLiteral("field_") + field.fieldName);
        if (initialText) {
            edit->setText(initialText(field));
        }
        edit->hide();
        m_inputs.insert(field.fieldName, edit);
    }
}

int WeighingFieldInputs::layOut(QGridLayout *grid, const QList<WeighingFormFieldEntity> &fields,
                                const std::function<bool(const WeighingFormFieldEntity &)> &include,
                                const std::function<QString(const WeighingFormFieldEntity &)> &hint)
{
    clearLayout(grid);
    QList<const WeighingFormFieldEntity *> shown;
    for (const auto &field : fields) {
        if (field.isVisible && include(field)) {
            shown << &field;
        }
    }
    for (int i = 0; i < shown.size(); ++i) {
        QLineEdit *edit = m_inputs.value(shown[i]->fieldName);
        if (!edit) {
            continue;
        }
        edit->setPlaceholderText(hint(*shown[i]));
        edit->setAccessibleName(shown[i]->label);
        edit->setToolTip(plainToolTip(shown[i]->label));
        // Cells follow the index among the shown fields: with three fields, i = 0, 1, 2 go to
        // (0,0), (0,1) and (1,0). A field spans both columns only when it is the one field shown.
        const int columnSpan = shown.size() == 1 ? 2 : 1;
        grid->addWidget(edit, i / 2, i % 2, 1, columnSpan);
        edit->show();
    }
    return int(shown.size());
}

QVariantMap WeighingFieldInputs::customValues(const QList<WeighingFormFieldEntity> &fields, QVariantMap start) const
{
    for (const auto &field : fields) {
        if (field.fieldType == FieldType::standard) {
            continue;
        }
        const QLineEdit *edit = m_inputs.value(field.fieldName);
        if (!edit) {
            continue;
        }
        // customFieldValue decides whether the text yields a value, and reads it as a number for
        // number fields.
        if (const auto value = customFieldValue(edit->text(), field.fieldType == FieldType::number)) {
            start.insert(field.fieldName, *value);
        }
    }
    return start;
}

} // namespace tarvola
