/*
 * Builds the company tab and drives it from two cubits. The body is a stack of three pages
 * (loading indicator, error text, form): _onLoad chooses the page from the read's state, while
 * _onSave shows the saving indicator, disables "Valider" and, on success, reads the record again
 * and locks the inputs. m_loadedSettings, the record last read, feeds both "Annuler" and the id
 * and logo path of the next save. The read starts at the end of the constructor, after both
 * listeners are attached.
 */
#include "features/company_settings/presentation/widgets/company_settings_form.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/app_phone_input.h"
#include "core/common/widgets/app_text_input.h"
#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/data_label.h"
#include "core/common/widgets/enter_submits.h"
#include "core/common/widgets/loading_widget.h"
#include "core/common/widgets/working_area.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tarvola {

CompanySettingsForm::CompanySettingsForm(std::shared_ptr<GetCompanySettingsCubit> getSettings,
                                         std::shared_ptr<UpdateCompanySettingsCubit> updateSettings, QWidget *parent)
    : QWidget(parent), m_get(std::move(getSettings)), m_update(std::move(updateSettings))
{
    setObjectName(QStringLiteral("companySettingsForm"));
    auto *layout = new QVBoxLayout(this);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Informations entreprise"), this);
    title->setProperty("role", QStringLiteral("title"));
    header->addWidget(title);
    header->addStretch();
    // "Modifier" only unlocks the inputs; nothing is saved until "Valider".
    m_editButton = new AppPrimaryButton(
        QStringLiteral("Modifier"), appIcon(AppIconKind::Edit, AppTheme::primary), [this] { _setEditing(true); }, this);
    m_editButton->setObjectName(QStringLiteral("editButton"));
    header->addWidget(m_editButton);
    layout->addLayout(header);

    m_savingIndicator = new LoadingWidget(AppTheme::primary, this);
    m_savingIndicator->setObjectName(QStringLiteral("savingIndicator"));
    m_savingIndicator->hide();
    layout->addWidget(m_savingIndicator, 0, Qt::AlignHCenter);

    m_body = new QStackedWidget(this);
    layout->addWidget(m_body, 1);

    m_loading = new LoadingWidget(AppTheme::primary, m_body);
    m_loading->setObjectName(QStringLiteral("loadingIndicator"));
    m_body->addWidget(m_loading);

    m_errorLabel = dataLabel(QString(), m_body);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setProperty("role", QStringLiteral("error"));
    m_body->addWidget(m_errorLabel);

    m_form = new QWidget(m_body);
    auto *formLayout = new QVBoxLayout(m_form);
    auto *grid = new QGridLayout;
    // Each plain text input is a child of the form page and gets the object name given; the
    // telephone uses AppPhoneInput because _saveSettings validates it.
    auto input = [this](const char *name, const QString &label) {
        auto *field = new AppTextInput(label, 0, m_form);
        field->setObjectName(QString::fromLatin1(name));
        return field;
    };
    m_nameInput = input("nameInput", QStringLiteral("Raison sociale"));
    m_phoneInput = new AppPhoneInput(QStringLiteral("Téléphone"), m_form);
    m_phoneInput->setObjectName(QStringLiteral("phoneInput"));
    m_poBoxInput = input("poBoxInput", QStringLiteral("Boîte postale"));
    m_emailInput = input("emailInput", QStringLiteral("Email"));
    m_addressInput = input("addressInput", QStringLiteral("Adresse"));
    m_cityInput = input("cityInput", QStringLiteral("Ville"));
    m_countryInput = input("countryInput", QStringLiteral("Pays"));
    grid->addWidget(m_nameInput, 0, 0);
    grid->addWidget(m_phoneInput, 0, 1);
    grid->addWidget(m_poBoxInput, 1, 0);
    grid->addWidget(m_emailInput, 1, 1);
    grid->addWidget(m_addressInput, 2, 0);
    grid->addWidget(m_cityInput, 2, 1);
    // "Pays" is alone on the last row; its second column stays empty.
    grid->addWidget(m_countryInput, 3, 0);
    // Two columns of the same width, whatever the labels and texts.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    formLayout->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // _resetFields refills from the record last read and locks the inputs, but does nothing while
    // a save runs.
    m_cancelButton = new AppCancelButton([this] { _resetFields(); }, QStringLiteral("Annuler"), m_form);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_saveButton = new AppValidationButton(
        QStringLiteral("Valider"), [this] { _saveSettings(); }, true, m_form);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_saveButton);
    formLayout->addLayout(buttons);
    formLayout->addStretch();
    // While editing, Enter in any field saves, as "Valider" does.
    new EnterSubmits(this, m_saveButton);
    m_body->addWidget(m_form);

    // The inputs start locked, and the form page shows until the read reports its Loading state.
    _setEditing(false);
    m_body->setCurrentWidget(m_form);

    // Both listeners are attached before call(), so the read's states from its start reach
    // _onLoad.
    m_get->listen(this, [this](const GetCompanySettingsCubit::State &state) { _onLoad(state); });
    m_update->listen(this, [this](const UpdateCompanySettingsCubit::State &state) { _onSave(state); });
    m_get->call();
}

CompanySettingsForm::~CompanySettingsForm()
{
    m_get->close();
    m_update->close();
}

bool CompanySettingsForm::_isSaving() const
{
    // Whether a save is running is read from the update cubit's current state; the form keeps no
    // flag of its own.
    return std::holds_alternative<UpdateCompanySettingsLoading>(m_update->state());
}

void CompanySettingsForm::_onLoad(const GetCompanySettingsCubit::State &state)
{
    if (std::holds_alternative<GetCompanySettingsLoading>(state)) {
        m_body->setCurrentWidget(m_loading);
    } else if (const auto *failed = std::get_if<GetCompanySettingsFailure>(&state)) {
        m_errorLabel->setText(errorText(failed->failure));
        m_body->setCurrentWidget(m_errorLabel);
        m_editButton->hide(); // nothing to edit until a load succeeds
    } else if (const auto *success = std::get_if<GetCompanySettingsSuccess>(&state)) {
        // A success with nothing stored leaves the fields and m_loadedSettings untouched. A record
        // equal to the one held does not refill the fields. After a save it always differs, since
        // the data source stamps a new updatedAt.
        if (success->value && success->value != m_loadedSettings) {
            m_loadedSettings = success->value;
            _populateFields();
        }
        m_body->setCurrentWidget(m_form);
        // A read that ends while editing leaves "Modifier" hidden.
        m_editButton->setVisible(!m_isEditing);
    }
}

void CompanySettingsForm::_onSave(const UpdateCompanySettingsCubit::State &state)
{
    const bool saving = std::holds_alternative<UpdateCompanySettingsLoading>(state);
    if (saving) {
        // "Valider" is disabled while the save runs: the focus waits on the form.
        m_focusBack = holdFocus(this);
    }
    m_savingIndicator->setVisible(saving);
    m_saveButton->setButtonEnabled(!saving);
    if (std::holds_alternative<UpdateCompanySettingsSuccess>(state)) {
        AppNotice::show(this, QStringLiteral("Informations sauvegardées"), AppNotice::Kind::Success);
        // Reading again gives m_loadedSettings the stored values, with trimmed texts and the new
        // updatedAt, so a later "Annuler" refills from those.
        m_get->call();
        _setEditing(false);
    } else if (const auto *failed = std::get_if<UpdateCompanySettingsFailed>(&state)) {
        AppNotice::showFailure(this, failed->failure);
        // On failure the inputs stay unlocked with the user's text, and the focus returns to where
        // it was when the save began.
        passFocusOn(this, m_focusBack);
    }
}

void CompanySettingsForm::_setEditing(bool editing)
{
    m_isEditing = editing;
    // Leaving the edit mode hides the button that was pressed: the focus
    // goes to "Modifier" rather than out of the form.
    const bool focusInside = !editing && (holdFocus(this) || hasFocus());
    for (AppTextInput *field : {static_cast<AppTextInput *>(m_nameInput), static_cast<AppTextInput *>(m_phoneInput),
                                m_poBoxInput, m_emailInput, m_addressInput, m_cityInput, m_countryInput}) {
        field->setFieldEnabled(editing);
        if (!editing) {
            // Locking clears any error shown under a field, such as one left by the telephone
            // check.
            field->setErrorText(QString());
        }
    }
    m_editButton->setVisible(!editing);
    m_cancelButton->setVisible(editing);
    m_saveButton->setVisible(editing);
    if (editing) {
        m_nameInput->setFocus();
    } else if (focusInside) {
        passFocusOn(this, m_editButton);
    }
}

void CompanySettingsForm::_populateFields()
{
    // With no record read yet, "Annuler" leaves the typed texts in place and only locks the
    // inputs.
    if (!m_loadedSettings) {
        return;
    }
    m_nameInput->setText(m_loadedSettings->name);
    m_phoneInput->setText(m_loadedSettings->phone);
    m_poBoxInput->setText(m_loadedSettings->poBox);
    m_emailInput->setText(m_loadedSettings->email);
    m_addressInput->setText(m_loadedSettings->address);
    m_cityInput->setText(m_loadedSettings->city);
    m_countryInput->setText(m_loadedSettings->country);
}

void CompanySettingsForm::_resetFields()
{
    if (_isSaving()) {
        return;
    }
    _populateFields();
    _setEditing(false);
}

void CompanySettingsForm::_saveSettings()
{
    // A telephone that fails validate() sends nothing, and the inputs stay unlocked.
    if (_isSaving() || !m_phoneInput->validate()) {
        return;
    }
    CompanySettingsEntity settings;
    // The id and logo path come from the record last read, so a save keeps the stored logo; with
    // none read, both stay absent.
    if (m_loadedSettings) {
        settings.id = m_loadedSettings->id;
        settings.logoPath = m_loadedSettings->logoPath;
    }
    // Every text is trimmed, so "  Abc  " is saved as "Abc"; updatedAt stays empty because the
    // data source stamps it.
    settings.name = m_nameInput->text().trimmed();
    settings.phone = m_phoneInput->text().trimmed();
    settings.poBox = m_poBoxInput->text().trimmed();
    settings.address = m_addressInput->text().trimmed();
    settings.city = m_cityInput->text().trimmed();
    settings.country = m_countryInput->text().trimmed();
    settings.email = m_emailInput->text().trimmed();
    m_update->call(settings);
}

} // namespace tarvola
