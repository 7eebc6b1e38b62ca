/*
 * Builds the create or edit form for a weighing container. For an edit, it fills the inputs from
 * the given record. On save, it validates the name and tare, assembles a new record from the
 * inputs plus the fields the form does not show, passes it to onSave and closes. Both the title
 * and the save label depend on whether a record was given.
 */
#include "features/weighing_containers/presentation/widgets/weighing_container_form_dialog.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_text_input.h"
#include "core/utils/decimal_text.h"
#include "core/utils/weighable_range.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvola {

WeighingContainerFormDialog::WeighingContainerFormDialog(std::optional<WeighingContainerEntity> container,
                                                         std::function<void(const WeighingContainerEntity &)> onSave,
                                                         QWidget *parent)
    : QDialog(parent), m_container(std::move(container)), m_onSave(std::move(onSave))
{
    const bool editing = m_container.has_value();
    setObjectName(QStringLiteral("containerFormDialog"));
    setWindowTitle(editing ? QStringLiteral("Modifier le contenant") : QStringLiteral("Nouveau contenant"));

    auto *layout = new QVBoxLayout(this);
    m_nameInput = new AppTextInput(QStringLiteral("Nom *"), 400, this);
    m_nameInput->setObjectName(QStringLiteral("nameInput"));
    // A name made only of spaces counts as empty, matching the trim applied on save.
    m_nameInput->setValidationRule(
        [](const QString &text) { return text.trimmed().isEmpty() ? QStringLiteral("Le nom est requis") : QString(); });
    m_descriptionInput = new AppTextInput(QStringLiteral("Description"), 400, this);
    m_descriptionInput->setObjectName(QStringLiteral("descriptionInput"));
    m_tareInput = new AppTextInput(QStringLiteral("Tare (kg)"), 400, this);
    m_tareInput->setObjectName(QStringLiteral("tareInput"));
    m_tareInput->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The range check runs only once the text is a valid non-negative number, so only one message
    // shows at a time; the fallback 0.0 is never reached on that path.
    m_tareInput->setValidationRule([](const QString &text) {
        QString error = nonNegativeDecimalError(text);
        if (error.isEmpty() && !isWeighableKilograms(parseDecimalText(text).value_or(0.0))) {
            error = QStringLiteral("La tare ne peut pas dépasser %1").arg(maxWeighableText());
        }
        return error;
    });

    auto *activeRow = new QHBoxLayout;
    auto *activeLabel = new QLabel(QStringLiteral("Actif"), this);
    m_activeSwitch = new AppSwitch(this);
    m_activeSwitch->setObjectName(QStringLiteral("activeSwitch"));
    m_activeSwitch->setAccessibleName(QStringLiteral("Actif"));
    activeLabel->setBuddy(m_activeSwitch);
    activeRow->addWidget(activeLabel);
    activeRow->addStretch();
    activeRow->addWidget(m_activeSwitch);

    // An edit shows the stored tare in its shortest decimal form, and a missing description as an
    // empty field.
    if (editing) {
        m_nameInput->setText(m_container->name);
        m_descriptionInput->setText(m_container->description.value_or(QString()));
        m_tareInput->setText(shortestDecimalText(m_container->tareWeight));
        m_activeSwitch->setChecked(m_container->isActive);
    } else {
        // A new container starts with a zero tare and is active.
        m_tareInput->setText(QStringLiteral("0.0"));
        m_activeSwitch->setChecked(true);
    }

    layout->addWidget(m_nameInput);
    layout->addWidget(m_descriptionInput);
    layout->addWidget(m_tareInput);
    layout->addLayout(activeRow);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new AppCancelButton([this] { reject(); }, QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *save = new AppValidationButton(
        editing ? QStringLiteral("Modifier") : QStringLiteral("Créer"), [this] { _save(); }, true, this);
    save->setObjectName(QStringLiteral("saveButton"));
    // Pressing Enter in any input triggers the save, which still runs validation first.
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
}

void WeighingContainerFormDialog::_save()
{
    // Both rules are evaluated before the check, so each field's rule runs even when the other
    // fails; a short-circuiting condition would skip the tare rule whenever the name was invalid.
    const bool nameValid = m_nameInput->validate();
    const bool tareValid = m_tareInput->validate();
    if (!nameValid || !tareValid) {
        return;
    }
    WeighingContainerEntity container;
    // An edit carries over the id, remoteId, createdAt and syncStatus that the form cannot show.
    // updatedAt is left empty, and the data source stamps it on update.
    if (m_container) {
        container.id = m_container->id;
        container.remoteId = m_container->remoteId;
        container.createdAt = m_container->createdAt;
        container.syncStatus = m_container->syncStatus;
    }
    container.name = m_nameInput->text().trimmed();
    const QString description = m_descriptionInput->text().trimmed();
    // An empty description is stored as no description, which the catalogue then shows as "-".
    container.description = description.isEmpty() ? std::nullopt : std::optional<QString>(description);
    container.tareWeight = parseDecimalText(m_tareInput->text()).value_or(0.0);
    container.isActive = m_activeSwitch->isChecked();
    if (m_onSave) {
        m_onSave(container);
    }
    // The dialog closes right after onSave returns, whatever becomes of the store it triggers.
    accept();
}

} // namespace tarvola
