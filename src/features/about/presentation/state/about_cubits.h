/*
 * Names the about feature's operation holder: a tag type plus OperationCubit over
 * GetAboutInfoUseCase, called with no parameters.
 */
#pragma once

#include "core/utils/operation_cubit.h"
#include "features/about/domain/usecases/about_use_cases.h"

namespace tarvola {

struct GetAboutInfoTag {};
using GetAboutInfoCubit = OperationCubit<GetAboutInfoTag, AboutInfo, Unit, GetAboutInfoUseCase>;

} // namespace tarvola
