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
using GetFarmersLoading = GetFarmersCubit::Loading;
using GetFarmersSuccess = GetFarmersCubit::Success;
using GetFarmersFailure = GetFarmersCubit::Failed;

using CreateFarmerCubit = OperationCubit<CreateFarmerTag, Unit, FarmerEntity, CreateFarmerUseCase>;
using CreateFarmerInitial = CreateFarmerCubit::Initial;
using CreateFarmerLoading = CreateFarmerCubit::Loading;
using CreateFarmerSuccess = CreateFarmerCubit::Success;
using CreateFarmerFailed = CreateFarmerCubit::Failed;

using UpdateFarmerCubit = OperationCubit<UpdateFarmerTag, Unit, FarmerEntity, UpdateFarmerUseCase>;
using UpdateFarmerInitial = UpdateFarmerCubit::Initial;
using UpdateFarmerLoading = UpdateFarmerCubit::Loading;
using UpdateFarmerSuccess = UpdateFarmerCubit::Success;
using UpdateFarmerFailed = UpdateFarmerCubit::Failed;

using DeleteFarmerCubit = OperationCubit<DeleteFarmerTag, Unit, qint64, DeleteFarmerUseCase>;
using DeleteFarmerInitial = DeleteFarmerCubit::Initial;
using DeleteFarmerLoading = DeleteFarmerCubit::Loading;
using DeleteFarmerSuccess = DeleteFarmerCubit::Success;
using DeleteFarmerFailed = DeleteFarmerCubit::Failed;

} // namespace tarvola
