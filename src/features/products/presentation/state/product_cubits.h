#pragma once

#include "core/utils/operation_cubit.h"
#include "features/products/domain/usecases/product_use_cases.h"

namespace tarvola {

// One state holder per products operation; states compare by value.
struct GetProductsTag {};
struct CreateProductTag {};
struct UpdateProductTag {};
struct DeleteProductTag {};

using GetProductsCubit = OperationCubit<GetProductsTag, QList<ProductEntity>, Unit, GetProductsUseCase>;
using GetProductsInitial = GetProductsCubit::Initial;
using GetProductsLoading = GetProductsCubit::Loading;
using GetProductsSuccess = GetProductsCubit::Success;
using GetProductsFailure = GetProductsCubit::Failed;

using CreateProductCubit = OperationCubit<CreateProductTag, Unit, ProductEntity, CreateProductUseCase>;
using CreateProductInitial = CreateProductCubit::Initial;
using CreateProductLoading = CreateProductCubit::Loading;
using CreateProductSuccess = CreateProductCubit::Success;
using CreateProductFailed = CreateProductCubit::Failed;

using UpdateProductCubit = OperationCubit<UpdateProductTag, Unit, ProductEntity, UpdateProductUseCase>;
using UpdateProductInitial = UpdateProductCubit::Initial;
using UpdateProductLoading = UpdateProductCubit::Loading;
using UpdateProductSuccess = UpdateProductCubit::Success;
using UpdateProductFailed = UpdateProductCubit::Failed;

using DeleteProductCubit = OperationCubit<DeleteProductTag, Unit, qint64, DeleteProductUseCase>;
using DeleteProductInitial = DeleteProductCubit::Initial;
using DeleteProductLoading = DeleteProductCubit::Loading;
using DeleteProductSuccess = DeleteProductCubit::Success;
using DeleteProductFailed = DeleteProductCubit::Failed;

} // namespace tarvola
