/*
 * Names one OperationCubit for each product use case, each with its own empty tag type.
 * GetProductsSuccess is the Success type of the list cubit, whose value type is
 * QList<ProductEntity>.
 */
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
using GetProductsSuccess = GetProductsCubit::Success;

using CreateProductCubit = OperationCubit<CreateProductTag, Unit, ProductEntity, CreateProductUseCase>;

using UpdateProductCubit = OperationCubit<UpdateProductTag, Unit, ProductEntity, UpdateProductUseCase>;

using DeleteProductCubit = OperationCubit<DeleteProductTag, Unit, qint64, DeleteProductUseCase>;

} // namespace tarvola
