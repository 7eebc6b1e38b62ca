#pragma once

#include "core/usecases/repository_use_case.h"
#include "features/products/domain/repositories/i_product_repository.h"

namespace tarvola {

using GetProductsUseCase =
    RepositoryQueryUseCase<IProductRepository, QList<ProductEntity>, &IProductRepository::getProducts>;
using CreateProductUseCase =
    RepositoryCommandUseCase<IProductRepository, Unit, ProductEntity, &IProductRepository::createProduct>;
using UpdateProductUseCase =
    RepositoryCommandUseCase<IProductRepository, Unit, ProductEntity, &IProductRepository::updateProduct>;
using DeleteProductUseCase =
    RepositoryCommandUseCase<IProductRepository, Unit, qint64, &IProductRepository::deleteProduct>;

} // namespace tarvola
