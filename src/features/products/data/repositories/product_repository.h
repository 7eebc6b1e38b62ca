/*
 * Declares the repository that the product use cases reach through IProductRepository. Its only
 * state is the shared data source injected at construction.
 */
#pragma once

#include "features/products/data/datasources/i_product_local_data_source.h"
#include "features/products/domain/repositories/i_product_repository.h"

#include <memory>

namespace tarvola {

// Runs each data-source operation inside BaseRepoMixin::handler.
class ProductRepository final : public IProductRepository {
public:
    // Takes shared ownership of the data source that every method forwards to.
    explicit ProductRepository(std::shared_ptr<IProductLocalDataSource> dataSource);

    Result<QList<ProductEntity>> getProducts() override;
    Result<Unit> createProduct(const ProductEntity &product) override;
    Result<Unit> updateProduct(const ProductEntity &product) override;
    Result<Unit> deleteProduct(const qint64 &id) override;

private:
    std::shared_ptr<IProductLocalDataSource> m_dataSource;
};

} // namespace tarvola
