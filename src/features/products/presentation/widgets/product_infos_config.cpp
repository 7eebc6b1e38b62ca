/*
 * ProductCatalogueTraits supplies what the generic catalogue screen needs for products: the French
 * texts, the cell values of one row, and the form dialog that creates or edits a product. The
 * screen calls these static hooks and never touches ProductEntity directly.
 */
#include "features/products/presentation/widgets/product_infos_config.h"

#include "features/products/presentation/widgets/product_form_dialog.h"

namespace tarvola {

CatalogueTexts ProductCatalogueTraits::texts()
{
    CatalogueTexts texts;
    texts.title = QStringLiteral("Produits");
    texts.newLabel = QStringLiteral("Nouveau produit");
    texts.emptyText = QStringLiteral("Aucun produit enregistré");
    texts.retryLabel = QStringLiteral("Réessayer");
    texts.columns = {QStringLiteral("Nom"), QStringLiteral("Code"), QStringLiteral("Prix unitaire"),
                     QStringLiteral("Unité"), QStringLiteral("Actif")};
    texts.searchHint = QStringLiteral("Rechercher un produit (nom ou code)...");
    // These are indexes into columns, so search matches "Nom" (0) and "Code" (1).
    texts.searchColumns = {0, 1};
    texts.createdNotice = QStringLiteral("Produit créé avec succès");
    texts.updatedNotice = QStringLiteral("Produit modifié avec succès");
    texts.deletedNotice = QStringLiteral("Produit supprimé avec succès");
    texts.confirmPrefix = QStringLiteral("Voulez-vous vraiment supprimer le produit ");
    texts.archivedNotice = QStringLiteral("Produit archivé avec succès");
    texts.reactivatedNotice = QStringLiteral("Produit réactivé avec succès");
    return texts;
}

QList<CatalogueCell> ProductCatalogueTraits::cells(const ProductEntity &product)
{
    const QString dash = QStringLiteral("-");
    // The cells follow the order of texts().columns. A product without a code or price shows "-",
    // and a price of 12.5 shows "12.50". The last cell carries the active flag as its second
    // member instead of text.
    return {
        {catalogueName(product.name, product.isArchived), {}},
        {product.code.value_or(dash), {}},
        {product.unitPrice ? QString::number(*product.unitPrice, 'f', 2) : dash, {}},
        {product.unit, {}},
        {{}, product.isActive},
    };
}

void ProductCatalogueTraits::openDialog(QWidget *parent, const std::optional<ProductEntity> &product,
                                        std::function<void(const ProductEntity &)> save)
{
    auto *dialog = new ProductFormDialog(product, std::move(save), parent);
    // The dialog deletes itself once closed. open() returns at once, so openDialog does not wait
    // for the user; the save callback is handed to the dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace tarvola
