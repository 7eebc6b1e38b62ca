#pragma once

#include "features/products/domain/entities/product_entity.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;

namespace tarvola {

class AppTextInput;

// The form of one product, new (no product given) or edited. On a valid
// save it hands the record to `onSave` and closes at once; the outcome is
// reported later by the products tab. A missing name shows the notice "Le
// nom du produit est requis"; a price that is not a number shows "Veuillez
// entrer un nombre valide" under the price; in both cases the dialog stays
// open and nothing is handed over.
class ProductFormDialog : public QDialog {
    Q_OBJECT
public:
    ProductFormDialog(std::optional<ProductEntity> product, std::function<void(const ProductEntity &)> onSave,
                      QWidget *parent = nullptr);

private:
    void _handleSave();

    std::optional<ProductEntity> m_product;
    std::function<void(const ProductEntity &)> m_onSave;
    AppTextInput *m_nameInput;
    AppTextInput *m_codeInput;
    AppTextInput *m_unitPriceInput;
    AppTextInput *m_unitInput;
    QCheckBox *m_activeCheckBox;
};

} // namespace tarvola
