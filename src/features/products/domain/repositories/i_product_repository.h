/*
 * Product operations as the domain sees them, each answering with a Result, and with Unit for the
 * commands. product_use_cases binds these methods by member pointer.
 */
#pragma once

#include "core/errors/result.h"
#include "features/products/domain/entities/product_entity.h"

#include <QList>

namespace tarvola {

class IProductRepository {
public:
    virtual ~IProductRepository() = default;
    virtual Result<QList<ProductEntity>> getProducts() = 0;
    virtual Result<Unit> createProduct(const ProductEntity &product) = 0;
    virtual Result<Unit> updateProduct(const ProductEntity &product) = 0;
    virtual Result<Unit> deleteProduct(const qint64 &id) = 0;
};

} // namespace tarvola
