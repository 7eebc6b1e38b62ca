/*
 * Binds the products feature to CatalogueScreen. The traits struct names the entity and its four
 * cubits and gives the static hooks the screen calls. ProductInfosConfig is that screen with these
 * traits and inherits its constructors unchanged.
 */
#pragma once

#include "core/common/widgets/catalogue_screen.h"
#include "features/products/presentation/state/product_cubits.h"

namespace tarvola {

// The names and texts of the products catalogue.
struct ProductCatalogueTraits {
    using Entity = ProductEntity;
    using GetCubit = GetProductsCubit;
    using CreateCubit = CreateProductCubit;
    using UpdateCubit = UpdateProductCubit;
    using DeleteCubit = DeleteProductCubit;

    static CatalogueTexts texts();
    static QList<CatalogueCell> cells(const ProductEntity &product);
    static QString name(const ProductEntity &product) { return product.name; }
    static std::optional<qint64> id(const ProductEntity &product) { return product.id; }
    static bool isArchived(const ProductEntity &product) { return product.isArchived; }
    // The product is taken by value and the changed copy is returned, so the caller's product
    // keeps its archived flag.
    static ProductEntity withArchived(ProductEntity product, bool archived)
    {
        product.isArchived = archived;
        return product;
    }
    static void openDialog(QWidget *parent, const std::optional<ProductEntity> &product,
                           std::function<void(const ProductEntity &)> save);
};

// The products tab of the settings screen.
class ProductInfosConfig : public CatalogueScreen<ProductCatalogueTraits> {
public:
    using CatalogueScreen::CatalogueScreen;
};

} // namespace tarvola
