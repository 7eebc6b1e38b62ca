/*
 * Builds the create or edit form for one farmer and turns its inputs into a FarmerEntity. On edit,
 * the constructor fills the three inputs from the given farmer. On save, _save validates the name,
 * trims the texts and copies over the fields the form does not show. It then calls the save
 * callback before closing. The dialog does not wait for the save to succeed.
 */
#include "features/farmers/presentation/widgets/farmer_form_dialog.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/app_text_input.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarvola {

namespace {

// Trims, then maps an empty or blank text to nullopt. For example, "  " gives none and " 0612 "
// gives "0612".
std::optional<QString> optionalText(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

FarmerFormDialog::FarmerFormDialog(std::optional<FarmerEntity> farmer, std::function<void(const FarmerEntity &)> onSave,
                                   QWidget *parent)
    : QDialog(parent), m_farmer(std::move(farmer)), m_onSave(std::move(onSave))
{
    // A given farmer means edit mode: it sets the title and the button label, and it decides
    // whether _save keeps the stored identity fields.
    const bool editing = m_farmer.has_value();
    setObjectName(QStringLiteral("farmerFormDialog"));
    setWindowTitle(editing ? QStringLiteral("Modifier le producteur") : QStringLiteral("Nouveau producteur"));
    setMinimumWidth(460);

    auto *layout = new QVBoxLayout(this);
    m_nameInput = new AppTextInput(QStringLiteral("Nom *"), 0, this);
    m_nameInput->setObjectName(QStringLiteral("nameInput"));
    m_phoneInput = new AppTextInput(QStringLiteral("Téléphone"), 0, this);
    m_phoneInput->setObjectName(QStringLiteral("phoneInput"));
    m_addressInput = new AppTextInput(QStringLiteral("Adresse"), 0, this);
    m_addressInput->setObjectName(QStringLiteral("addressInput"));
    if (editing) {
        m_nameInput->setText(m_farmer->name);
        // A missing phone or address shows as an empty field, which optionalText turns back into
        // none on save.
        m_phoneInput->setText(m_farmer->phone.value_or(QString()));
        m_addressInput->setText(m_farmer->address.value_or(QString()));
    }
    layout->addWidget(m_nameInput);
    layout->addWidget(m_phoneInput);
    layout->addWidget(m_addressInput);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Cancel only rejects, so the callback is not called and nothing is saved.
    auto *cancel = new AppCancelButton([this] { reject(); }, QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *save = new AppValidationButton(
        editing ? QStringLiteral("Modifier") : QStringLiteral("Créer"), [this] { _save(); }, true, this);
    save->setObjectName(QStringLiteral("saveButton"));
    // As the default button, Enter in any input triggers the save path and its name check.
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
}

void FarmerFormDialog::_save()
{
    // The name is trimmed before the check, so a name of only spaces is refused like an empty one
    // and a valid name is stored without its outer spaces.
    const QString name = m_nameInput->text().trimmed();
    if (name.isEmpty()) {
        AppNotice::show(this, QStringLiteral("Le nom est requis"), AppNotice::Kind::Error);
        return;
    }
    FarmerEntity farmer;
    // The identity, the timestamps and the archived flag are carried over from the edited farmer.
    // Without them an edit would lose its id, which the update refuses, and would silently
    // unarchive the farmer.
    if (m_farmer) {
        farmer.id = m_farmer->id;
        farmer.remoteId = m_farmer->remoteId;
        farmer.createdAt = m_farmer->createdAt;
        farmer.updatedAt = m_farmer->updatedAt;
        farmer.isArchived = m_farmer->isArchived;
    }
    farmer.name = name;
    farmer.phone = optionalText(m_phoneInput->text());
    farmer.address = optionalText(m_addressInput->text());
    // A new farmer, or an edited one without a sync status, gets "pending"; an existing status is
    // kept.
    farmer.syncStatus = m_farmer && m_farmer->syncStatus ? m_farmer->syncStatus : QStringLiteral("pending");
    // An empty callback is allowed; the dialog then just closes.
    if (m_onSave) {
        m_onSave(farmer);
    }
    // The dialog closes right after handing the record over, whether or not the later storage
    // operation succeeds.
    accept();
}

} // namespace tarvola
