#pragma once

#include "features/products/domain/entities/product_entity.h"

#include <QList>

namespace tarvola {

// Products in the local database. Every operation raises
// LocalStorageException on error and blocks: call it from a worker thread.
class IProductLocalDataSource {
public:
    virtual ~IProductLocalDataSource() = default;
    virtual QList<ProductEntity> getProducts() = 0;
    virtual void createProduct(const ProductEntity &product) = 0;
    // 400 "Product ID is required for update" without id.
    virtual void updateProduct(const ProductEntity &product) = 0;
    // 404 "Product not found" when no row was deleted.
    virtual void deleteProduct(qint64 id) = 0;
};

} // namespace tarvola
