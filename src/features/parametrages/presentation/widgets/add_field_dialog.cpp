/*
 * Builds the dialog that asks for a new weighing-form field: a technical name, a label and a type,
 * with Cancel and Add buttons. Add runs _add, which validates both texts, builds the entity from
 * them and the chosen type, passes it to the callback given at construction and closes the dialog;
 * Cancel only rejects.
 */
#include "features/parametrages/presentation/widgets/add_field_dialog.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_text_input.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvola {

AddFieldDialog::AddFieldDialog(std::function<void(const WeighingFormFieldEntity &)> onAdd, QWidget *parent)
    : QDialog(parent), m_onAdd(std::move(onAdd))
{
    setObjectName(QStringLiteral("addFieldDialog"));
    setWindowTitle(QStringLiteral("Ajouter un nouveau champ"));
    setMinimumWidth(420);

    auto *layout = new QVBoxLayout(this);
    m_nameInput = new AppTextInput(QStringLiteral("Nom technique (ex: humidite)"), 0, this);
    m_nameInput->setObjectName(QStringLiteral("fieldNameInput"));
    m_nameInput->lineEdit()->setPlaceholderText(QStringLiteral("En minuscules, sans espaces"));
    m_labelInput = new AppTextInput(QStringLiteral("Libellé (ex: Humidité %)"), 0, this);
    m_labelInput->setObjectName(QStringLiteral("labelInput"));
    // Both rules check the trimmed text, so the validation judges what _add will store, not the
    // spaces around it.
    m_nameInput->setValidationRule(
        [](const QString &text) { return fieldTextError(text.trimmed(), QStringLiteral("Le nom technique")); });
    m_labelInput->setValidationRule(
        [](const QString &text) { return fieldTextError(text.trimmed(), QStringLiteral("Le libellé")); });
    auto *typeLabel = new QLabel(QStringLiteral("Type de champ"), this);
    typeLabel->setProperty("role", QStringLiteral("fieldLabel"));
    m_typeChoice = new QComboBox(this);
    m_typeChoice->setObjectName(QStringLiteral("fieldTypeChoice"));
    m_typeChoice->setAccessibleName(typeLabel->text());
    typeLabel->setBuddy(m_typeChoice);
    // Only text and number are offered, so every field made here is an added one, never standard;
    // each item keeps its type as an int for _add to cast back.
    for (FieldType type : {FieldType::text, FieldType::number}) {
        m_typeChoice->addItem(fieldTypeLabel(type), QVariant::fromValue(int(type)));
    }
    m_typeChoice->setCurrentIndex(0);

    layout->addWidget(m_nameInput);
    layout->addWidget(m_labelInput);
    layout->addWidget(typeLabel);
    layout->addWidget(m_typeChoice);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new AppCancelButton([this] { reject(); }, QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *addButton = new AppValidationButton(
        QStringLiteral("Ajouter"), [this] { _add(); }, true, this);
    addButton->setObjectName(QStringLiteral("addButton"));
    addButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(addButton);
    layout->addLayout(buttons);
}

void AddFieldDialog::_add()
{
    // Both checked at once, so that every message shows; the dialog stays
    // open until they hold.
    const bool nameValid = m_nameInput->validate();
    const bool labelValid = m_labelInput->validate();
    if (!nameValid || !labelValid) {
        return;
    }
    WeighingFormFieldEntity field;
    // The technical name is lower-cased after trimming: "  Humidite " becomes "humidite".
    field.fieldName = m_nameInput->text().trimmed().toLower();
    field.label = m_labelInput->text().trimmed();
    field.isVisible = true;
    field.isRequired = false;
    field.fieldType = static_cast<FieldType>(m_typeChoice->currentData().toInt());
    // Every new field gets display order 10, whatever orders are already stored.
    field.displayOrder = 10;
    // With no callback the dialog still closes, handing the field to no one.
    if (m_onAdd) {
        m_onAdd(field);
    }
    accept();
}

} // namespace tarvola
