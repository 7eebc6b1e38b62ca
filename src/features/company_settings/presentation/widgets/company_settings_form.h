#pragma once

#include "features/company_settings/presentation/state/company_settings_cubits.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace tarvola {

class AppPhoneInput;
class AppTextInput;
class AppValidationButton;

// The company tab of the settings screen: reads the record on open, shows it
// locked; "Modifier" unlocks the inputs, "Annuler" refills them from the
// record last read and locks them, "Valider" checks the telephone, saves,
// and on success reads the record again and locks the inputs. While a save
// runs "Valider" is disabled and "Annuler" does nothing.
class CompanySettingsForm : public QWidget {
    Q_OBJECT
public:
    CompanySettingsForm(std::shared_ptr<GetCompanySettingsCubit> getSettings,
                        std::shared_ptr<UpdateCompanySettingsCubit> updateSettings, QWidget *parent = nullptr);
    ~CompanySettingsForm() override;

    bool isEditing() const { return m_isEditing; }

private:
    void _onLoad(const GetCompanySettingsCubit::State &state);
    void _onSave(const UpdateCompanySettingsCubit::State &state);
    void _setEditing(bool editing);
    void _populateFields();
    void _resetFields();
    void _saveSettings();
    bool _isSaving() const;

    std::shared_ptr<GetCompanySettingsCubit> m_get;
    std::shared_ptr<UpdateCompanySettingsCubit> m_update;
    bool m_isEditing = false;
    std::optional<CompanySettingsEntity> m_loadedSettings;

    QStackedWidget *m_body;
    QWidget *m_loading;
    QLabel *m_errorLabel;
    QWidget *m_form;
    QPushButton *m_editButton;
    QWidget *m_savingIndicator;
    QPointer<QWidget> m_focusBack; // the control that had the focus when a save began
    AppTextInput *m_nameInput;
    AppPhoneInput *m_phoneInput;
    AppTextInput *m_poBoxInput;
    AppTextInput *m_emailInput;
    AppTextInput *m_addressInput;
    AppTextInput *m_cityInput;
    AppTextInput *m_countryInput;
    QPushButton *m_cancelButton;
    AppValidationButton *m_saveButton;
};

} // namespace tarvola
