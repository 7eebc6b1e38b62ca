/*
 * Declares the state holders for the four container operations. Each one pairs a tag, the success
 * payload, the input type and the use case it runs. Get takes Unit as input, and Update and Delete
 * succeed with Unit. Only Get and Create export a Success alias.
 */
#pragma once

#include "core/utils/operation_cubit.h"
#include "features/weighing_containers/domain/usecases/weighing_container_use_cases.h"

namespace tarvola {

// One state holder per containers operation; states compare by value. The
// create success carries the stored record.
struct GetWeighingContainersTag {};
// Empty tag types keep each OperationCubit instantiation a distinct type, even where its payload
// and input types match another operation's.
struct CreateWeighingContainerTag {};
struct UpdateWeighingContainerTag {};
struct DeleteWeighingContainerTag {};

using GetWeighingContainersCubit =
    OperationCubit<GetWeighingContainersTag, QList<WeighingContainerEntity>, Unit, GetWeighingContainersUseCase>;
using GetWeighingContainersSuccess = GetWeighingContainersCubit::Success;

using CreateWeighingContainerCubit = OperationCubit<CreateWeighingContainerTag, WeighingContainerEntity,
                                                    WeighingContainerEntity, CreateWeighingContainerUseCase>;
using CreateWeighingContainerSuccess = CreateWeighingContainerCubit::Success;

using UpdateWeighingContainerCubit =
    OperationCubit<UpdateWeighingContainerTag, Unit, WeighingContainerEntity, UpdateWeighingContainerUseCase>;

using DeleteWeighingContainerCubit =
    OperationCubit<DeleteWeighingContainerTag, Unit, qint64, DeleteWeighingContainerUseCase>;

} // namespace tarvola
