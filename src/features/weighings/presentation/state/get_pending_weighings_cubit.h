#pragma once

#include "core/utils/operation_cubit.h"
#include "features/weighings/domain/usecases/weighing_use_cases.h"

namespace tarvola {

// The pending weighings, all or those of one user (an operator's own).
struct GetPendingWeighingsTag {};
using GetPendingWeighingsCubit =
    OperationCubit<GetPendingWeighingsTag, QList<WeighingEntity>, std::optional<qint64>, GetPendingWeighingsUseCase>;
using GetPendingWeighingsLoading = GetPendingWeighingsCubit::Loading;
using GetPendingWeighingsSuccess = GetPendingWeighingsCubit::Success;
using GetPendingWeighingsFailure = GetPendingWeighingsCubit::Failed;

} // namespace tarvola
