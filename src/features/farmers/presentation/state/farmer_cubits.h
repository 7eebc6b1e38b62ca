/*
 * Names one OperationCubit per farmers use case, with its result type, its input type and the use
 * case it runs. The empty tag structs give each operation its own distinct type even where the
 * other arguments coincide. The shorter state aliases cover only the states other code refers to
 * by name.
 */
#pragma once

#include "core/utils/operation_cubit.h"
#include "features/farmers/domain/usecases/farmer_use_cases.h"

namespace tarvola {

// One state holder per farmers operation; states compare by value.
struct GetFarmersTag {};
struct CreateFarmerTag {};
struct UpdateFarmerTag {};
struct DeleteFarmerTag {};

using GetFarmersCubit = OperationCubit<GetFarmersTag, QList<FarmerEntity>, Unit, GetFarmersUseCase>;
using GetFarmersInitial = GetFarmersCubit::Initial;
using GetFarmersSuccess = GetFarmersCubit::Success;

using CreateFarmerCubit = OperationCubit<CreateFarmerTag, Unit, FarmerEntity, CreateFarmerUseCase>;
using CreateFarmerSuccess = CreateFarmerCubit::Success;
using CreateFarmerFailed = CreateFarmerCubit::Failed;

using UpdateFarmerCubit = OperationCubit<UpdateFarmerTag, Unit, FarmerEntity, UpdateFarmerUseCase>;

using DeleteFarmerCubit = OperationCubit<DeleteFarmerTag, Unit, qint64, DeleteFarmerUseCase>;
using DeleteFarmerLoading = DeleteFarmerCubit::Loading;
using DeleteFarmerFailed = DeleteFarmerCubit::Failed;

} // namespace tarvola
