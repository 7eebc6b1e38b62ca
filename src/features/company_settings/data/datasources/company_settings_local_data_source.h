/*
 * Concrete company data source over the shared AppDatabase. The injected Clock, held as a shared
 * const pointer, supplies each write's updatedAt, and the database pointer is shared with whoever
 * built it.
 */
#pragma once

#include "core/database/app_database.h"
#include "core/platform/clock.h"
#include "features/company_settings/data/datasources/i_company_settings_local_data_source.h"

#include <memory>

namespace tarvola {

class CompanySettingsLocalDataSource final : public ICompanySettingsLocalDataSource {
public:
    CompanySettingsLocalDataSource(std::shared_ptr<AppDatabase> database, std::shared_ptr<const Clock> clock);

    std::optional<CompanySettingsEntity> getCompanySettings() override;
    void updateCompanySettings(const CompanySettingsEntity &settings) override;

private:
    std::shared_ptr<AppDatabase> m_database;
    std::shared_ptr<const Clock> m_clock;
};

} // namespace tarvola
