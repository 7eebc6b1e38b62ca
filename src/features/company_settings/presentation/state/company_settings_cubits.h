/*
 * Declares the two state holders the company form listens to, each an OperationCubit over its use
 * case, plus short names for their Loading, Success and failure states. The read takes Unit as its
 * argument; the write takes the entity to save and yields Unit on success.
 */
#pragma once

#include "core/utils/operation_cubit.h"
#include "features/company_settings/domain/usecases/company_settings_use_cases.h"

namespace tarvola {

// Empty tags that give each OperationCubit instantiation its own distinct type.
struct GetCompanySettingsTag {};
struct UpdateCompanySettingsTag {};

// Success carries the record, or nothing when none is stored.
using GetCompanySettingsCubit =
    OperationCubit<GetCompanySettingsTag, std::optional<CompanySettingsEntity>, Unit, GetCompanySettingsUseCase>;
using GetCompanySettingsLoading = GetCompanySettingsCubit::Loading;
using GetCompanySettingsSuccess = GetCompanySettingsCubit::Success;
using GetCompanySettingsFailure = GetCompanySettingsCubit::Failed;

using UpdateCompanySettingsCubit =
    OperationCubit<UpdateCompanySettingsTag, Unit, CompanySettingsEntity, UpdateCompanySettingsUseCase>;
using UpdateCompanySettingsLoading = UpdateCompanySettingsCubit::Loading;
using UpdateCompanySettingsSuccess = UpdateCompanySettingsCubit::Success;
using UpdateCompanySettingsFailed = UpdateCompanySettingsCubit::Failed;

} // namespace tarvola
