/*
 * Declares the AppDatabase-backed implementation of IProductLocalDataSource. It shares ownership
 * of the database and clock it is given.
 */
#pragma once

#include "core/database/app_database.h"
#include "core/platform/clock.h"
#include "features/products/data/datasources/i_product_local_data_source.h"

#include <memory>

namespace tarvola {

class ProductLocalDataSource final : public IProductLocalDataSource {
public:
    ProductLocalDataSource(std::shared_ptr<AppDatabase> database, std::shared_ptr<const Clock> clock);

    QList<ProductEntity> getProducts() override;
    void createProduct(const ProductEntity &product) override;
    void updateProduct(const ProductEntity &product) override;
    void deleteProduct(qint64 id) override;

private:
    std::shared_ptr<AppDatabase> m_database;
    // Read only by updateProduct, to stamp updatedAt.
    std::shared_ptr<const Clock> m_clock;
};

} // namespace tarvola
