/*
 * Forwards each product operation to the data source inside BaseRepoMixin::handler, which hands
 * back a Result. The commands return Result<Unit> because their lambdas return nothing.
 */
#include "features/products/data/repositories/product_repository.h"

#include "core/utils/base_repo_mixin.h"

namespace tarvola {

ProductRepository::ProductRepository(std::shared_ptr<IProductLocalDataSource> dataSource)
    : m_dataSource(std::move(dataSource))
{
}

Result<QList<ProductEntity>> ProductRepository::getProducts()
{
    return BaseRepoMixin::handler([&] { return m_dataSource->getProducts(); });
}

Result<Unit> ProductRepository::createProduct(const ProductEntity &product)
{
    return BaseRepoMixin::handler([&] { m_dataSource->createProduct(product); });
}

Result<Unit> ProductRepository::updateProduct(const ProductEntity &product)
{
    return BaseRepoMixin::handler([&] { m_dataSource->updateProduct(product); });
}

// The id is taken by const reference to match IProductRepository, and is passed on by value.
Result<Unit> ProductRepository::deleteProduct(const qint64 &id)
{
    return BaseRepoMixin::handler([&] { m_dataSource->deleteProduct(id); });
}

} // namespace tarvola
