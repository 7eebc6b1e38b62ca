/*
 * Concrete repository over one company-settings local data source. The data source is held by
 * shared pointer, so the same instance may also be reachable from elsewhere, for example wherever
 * the object graph was built.
 */
#pragma once

#include "features/company_settings/data/datasources/i_company_settings_local_data_source.h"
#include "features/company_settings/domain/repositories/i_company_settings_repository.h"

#include <memory>

namespace tarvola {

// Runs each data-source operation inside BaseRepoMixin::handler.
class CompanySettingsRepository final : public ICompanySettingsRepository {
public:
    explicit CompanySettingsRepository(std::shared_ptr<ICompanySettingsLocalDataSource> dataSource);

    Result<std::optional<CompanySettingsEntity>> getCompanySettings() override;
    Result<Unit> updateCompanySettings(const CompanySettingsEntity &settings) override;

private:
    std::shared_ptr<ICompanySettingsLocalDataSource> m_dataSource;
};

} // namespace tarvola
