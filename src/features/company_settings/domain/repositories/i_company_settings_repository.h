/*
 * Domain contract for the single company record: a read and a write, each giving a Result. The use
 * cases in company_settings_use_cases.h are bound to exactly these two member functions.
 */
#pragma once

#include "core/errors/result.h"
#include "features/company_settings/domain/entities/company_settings_entity.h"

#include <optional>

namespace tarvola {

class ICompanySettingsRepository {
public:
    virtual ~ICompanySettingsRepository() = default;
    // Absent when nothing was ever stored.
    virtual Result<std::optional<CompanySettingsEntity>> getCompanySettings() = 0;
    virtual Result<Unit> updateCompanySettings(const CompanySettingsEntity &settings) = 0;
};

} // namespace tarvola
