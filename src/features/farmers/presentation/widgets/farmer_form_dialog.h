#pragma once

#include "features/farmers/domain/entities/farmer_entity.h"

#include <QDialog>

#include <functional>
#include <optional>

namespace tarvola {

class AppTextInput;

// The form of one farmer, new or edited. A name that is empty after
// trimming shows the notice "Le nom est requis" and keeps the dialog open;
// otherwise the record goes to `onSave` and the dialog closes at once.
class FarmerFormDialog : public QDialog {
    Q_OBJECT
public:
    FarmerFormDialog(std::optional<FarmerEntity> farmer, std::function<void(const FarmerEntity &)> onSave,
                     QWidget *parent = nullptr);

private:
    void _save();

    std::optional<FarmerEntity> m_farmer;
    std::function<void(const FarmerEntity &)> m_onSave;
    AppTextInput *m_nameInput;
    AppTextInput *m_phoneInput;
    AppTextInput *m_addressInput;
};

} // namespace tarvola
