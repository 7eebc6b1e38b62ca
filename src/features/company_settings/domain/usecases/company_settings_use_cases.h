#pragma once

#include "features/company_settings/domain/repositories/i_company_settings_repository.h"
#include "features/products/domain/usecases/repository_use_case.h"

namespace tarvola {

using GetCompanySettingsUseCase =
    RepositoryQueryUseCase<ICompanySettingsRepository, std::optional<CompanySettingsEntity>,
                           &ICompanySettingsRepository::getCompanySettings>;
using UpdateCompanySettingsUseCase =
    RepositoryCommandUseCase<ICompanySettingsRepository, Unit, CompanySettingsEntity,
                             &ICompanySettingsRepository::updateCompanySettings>;

} // namespace tarvola
