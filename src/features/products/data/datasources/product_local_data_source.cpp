/*
 * Reads and writes product rows through AppDatabase, with each operation wrapped in
 * guardLocalStorage. toCompanion turns an entity into a write row by copying only its editable
 * fields. Update then adds the id and a fresh updatedAt from the injected clock, while create
 * leaves the id and timestamps unset. Delete relies on deleteProductUnlessUsed and turns the
 * counts it returns into errors.
 */
#include "features/products/data/datasources/product_local_data_source.h"

#include "core/constants/glossary.h"
#include "core/errors/local_storage_exception.h"

namespace tarvola {

namespace {

db::ProductsCompanion toCompanion(const ProductEntity &product)
{
    db::ProductsCompanion row;
    row.name = product.name;
    row.code = product.code;
    row.unitPrice = product.unitPrice;
    row.unit = product.unit;
    row.isActive = product.isActive;
    row.isArchived = product.isArchived;
    return row;
}

} // namespace

ProductLocalDataSource::ProductLocalDataSource(std::shared_ptr<AppDatabase> database,
                                               std::shared_ptr<const Clock> clock)
    : m_database(std::move(database)), m_clock(std::move(clock))
{
}

QList<ProductEntity> ProductLocalDataSource::getProducts()
{
    return guardLocalStorage([&] {
        QList<ProductEntity> products;
        // The braces fill the members by position, so the values must follow the declaration order
        // of ProductEntity's members.
        for (const auto &row : m_database->getAllProducts()) {
            products.push_back(ProductEntity{row.id, row.name, row.code, row.unitPrice, row.unit, row.isActive,
                                             row.createdAt, row.updatedAt, row.isArchived});
        }
        return products;
    });
}

void ProductLocalDataSource::createProduct(const ProductEntity &product)
{
    guardLocalStorage([&] { m_database->insertProduct(toCompanion(product)); });
}

void ProductLocalDataSource::updateProduct(const ProductEntity &product)
{
    guardLocalStorage([&] {
        // This check runs before any write, so an entity without an id fails with status 400 and
        // never reaches the database.
        if (!product.id) {
            throw LocalStorageException(QStringLiteral("Product ID is required for update"), 400);
        }
        auto row = toCompanion(product);
        row.id = *product.id;
        row.updatedAt = m_clock->now();
        m_database->updateProduct(row);
    });
}

void ProductLocalDataSource::deleteProduct(qint64 id)
{
    guardLocalStorage([&] {
        const auto outcome = m_database->deleteProductUnlessUsed(id);
        // A product that weighings name is refused with kStatusInUse before the not-found check.
        // Its message is built from the number of those weighings.
        if (outcome.weighings > 0) {
            throw LocalStorageException(glossary::deleteRefusedForHistory(QStringLiteral("ce produit"),
                                                                          outcome.weighings,
                                                                          QStringLiteral("des nouvelles pesées")),
                                        kStatusInUse);
        }
        if (outcome.deleted == 0) {
            throw LocalStorageException(QStringLiteral("Product not found"), 404);
        }
    });
}

} // namespace tarvola
