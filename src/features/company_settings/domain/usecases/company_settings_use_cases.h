#pragma once

#include "core/usecases/repository_use_case.h"
#include "features/company_settings/domain/repositories/i_company_settings_repository.h"

namespace tarvola {

using GetCompanySettingsUseCase =
    RepositoryQueryUseCase<ICompanySettingsRepository, std::optional<CompanySettingsEntity>,
                           &ICompanySettingsRepository::getCompanySettings>;
using UpdateCompanySettingsUseCase = RepositoryCommandUseCase<ICompanySettingsRepository, Unit, CompanySettingsEntity,
                                                              &ICompanySettingsRepository::updateCompanySettings>;

} // namespace tarvola
