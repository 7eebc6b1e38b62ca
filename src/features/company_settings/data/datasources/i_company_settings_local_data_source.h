#pragma once

#include "features/company_settings/domain/entities/company_settings_entity.h"

#include <optional>

namespace tarvola {

// The company record in the local database. Raises LocalStorageException
// (the error's text, 500) and blocks: call it from a worker thread.
class ICompanySettingsLocalDataSource {
public:
    virtual ~ICompanySettingsLocalDataSource() = default;
    virtual std::optional<CompanySettingsEntity> getCompanySettings() = 0;
    // Inserts the record when the table is empty, otherwise rewrites the one
    // row in place; the record's id is never used.
    virtual void updateCompanySettings(const CompanySettingsEntity &settings) = 0;
};

} // namespace tarvola
