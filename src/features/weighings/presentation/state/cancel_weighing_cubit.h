#pragma once

#include "core/utils/operation_cubit.h"
#include "features/weighings/domain/usecases/weighing_use_cases.h"

namespace tarvola {

// Voids one pending weighing: Loading, then Success or Failure.
struct CancelWeighingTag {};
using CancelWeighingCubit = OperationCubit<CancelWeighingTag, Unit, CancelWeighingParams, CancelWeighingUseCase>;
using CancelWeighingLoading = CancelWeighingCubit::Loading;
using CancelWeighingSuccess = CancelWeighingCubit::Success;
using CancelWeighingFailure = CancelWeighingCubit::Failed;

} // namespace tarvola
