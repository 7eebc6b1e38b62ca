/*
 * Both operations delegate to the data source through BaseRepoMixin::handler, which produces the
 * Result each returns: the record, or nothing, for the read, and Unit for the write.
 */
#include "features/company_settings/data/repositories/company_settings_repository.h"

#include "core/utils/base_repo_mixin.h"

namespace tarvola {

CompanySettingsRepository::CompanySettingsRepository(std::shared_ptr<ICompanySettingsLocalDataSource> dataSource)
    : m_dataSource(std::move(dataSource))
{
}

Result<std::optional<CompanySettingsEntity>> CompanySettingsRepository::getCompanySettings()
{
    return BaseRepoMixin::handler([&] { return m_dataSource->getCompanySettings(); });
}

Result<Unit> CompanySettingsRepository::updateCompanySettings(const CompanySettingsEntity &settings)
{
    // The lambda returns nothing; the signature makes the handler's outcome a Result<Unit>.
    return BaseRepoMixin::handler([&] { m_dataSource->updateCompanySettings(settings); });
}

} // namespace tarvola
