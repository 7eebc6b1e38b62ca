/*
 * Builds the dialog that edits one field's label: the input starts with the current label fully
 * selected and holds the focus, and Enregistrer validates it, passes the text to the callback and
 * closes.
 */
#include "features/parametrages/presentation/widgets/edit_label_dialog.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_text_input.h"
#include "features/parametrages/domain/entities/weighing_form_field_entity.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarvola {

EditLabelDialog::EditLabelDialog(const QString &currentLabel, std::function<void(const QString &)> onSave,
                                 QWidget *parent)
    : QDialog(parent), m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("editLabelDialog"));
    setWindowTitle(QStringLiteral("Modifier le libellé"));
    setMinimumWidth(380);

    auto *layout = new QVBoxLayout(this);
    m_labelInput = new AppTextInput(QStringLiteral("Libellé"), 0, this);
    m_labelInput->setObjectName(QStringLiteral("labelInput"));
    m_labelInput->setText(currentLabel);
    // Unlike the add dialog, the rule sees the text untrimmed, the same text that is handed over.
    m_labelInput->setValidationRule(
        [](const QString &text) { return fieldTextError(text, QStringLiteral("Le libellé")); });
    layout->addWidget(m_labelInput);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new AppCancelButton([this] { reject(); }, QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *save = new AppValidationButton(
        QStringLiteral("Enregistrer"),
        [this] {
            // A refused label keeps the dialog open and calls nothing.
            if (!m_labelInput->validate()) {
                return; // the reason shows under the field
            }
            if (m_onSave) {
                m_onSave(m_labelInput->text());
            }
            accept();
        },
        true, this);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);

    // Selecting everything lets the first keystroke replace the old label.
    m_labelInput->lineEdit()->selectAll();
    // Focus given to the dialog goes on to the input.
    setFocusProxy(m_labelInput);
    m_labelInput->setFocus();
}

} // namespace tarvola
