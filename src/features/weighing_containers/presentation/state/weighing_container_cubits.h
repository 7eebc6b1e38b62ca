#pragma once

#include "core/utils/operation_cubit.h"
#include "features/weighing_containers/domain/usecases/weighing_container_use_cases.h"

namespace tarvola {

// One state holder per containers operation; states compare by value. The
// create success carries the stored record.
struct GetWeighingContainersTag {};
struct CreateWeighingContainerTag {};
struct UpdateWeighingContainerTag {};
struct DeleteWeighingContainerTag {};

using GetWeighingContainersCubit = OperationCubit<GetWeighingContainersTag, QList<WeighingContainerEntity>, Unit,
                                                  GetWeighingContainersUseCase>;
using GetWeighingContainersInitial = GetWeighingContainersCubit::Initial;
using GetWeighingContainersLoading = GetWeighingContainersCubit::Loading;
using GetWeighingContainersSuccess = GetWeighingContainersCubit::Success;
using GetWeighingContainersFailure = GetWeighingContainersCubit::Failed;

using CreateWeighingContainerCubit = OperationCubit<CreateWeighingContainerTag, WeighingContainerEntity,
                                                    WeighingContainerEntity, CreateWeighingContainerUseCase>;
using CreateWeighingContainerInitial = CreateWeighingContainerCubit::Initial;
using CreateWeighingContainerLoading = CreateWeighingContainerCubit::Loading;
using CreateWeighingContainerSuccess = CreateWeighingContainerCubit::Success;
using CreateWeighingContainerFailure = CreateWeighingContainerCubit::Failed;

using UpdateWeighingContainerCubit =
    OperationCubit<UpdateWeighingContainerTag, Unit, WeighingContainerEntity, UpdateWeighingContainerUseCase>;
using UpdateWeighingContainerInitial = UpdateWeighingContainerCubit::Initial;
using UpdateWeighingContainerLoading = UpdateWeighingContainerCubit::Loading;
using UpdateWeighingContainerSuccess = UpdateWeighingContainerCubit::Success;
using UpdateWeighingContainerFailure = UpdateWeighingContainerCubit::Failed;

using DeleteWeighingContainerCubit =
    OperationCubit<DeleteWeighingContainerTag, Unit, qint64, DeleteWeighingContainerUseCase>;
using DeleteWeighingContainerInitial = DeleteWeighingContainerCubit::Initial;
using DeleteWeighingContainerLoading = DeleteWeighingContainerCubit::Loading;
using DeleteWeighingContainerSuccess = DeleteWeighingContainerCubit::Success;
using DeleteWeighingContainerFailure = DeleteWeighingContainerCubit::Failed;

} // namespace tarvola
