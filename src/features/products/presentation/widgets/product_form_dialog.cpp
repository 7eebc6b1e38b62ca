/*
 * Builds the form for one product: fields are prefilled from the edited product, or set to kg and
 * active for a new one. On save it checks the trimmed name and the price rule, then assembles a
 * ProductEntity that keeps the edited product's id, timestamps and archived flag. It passes that
 * entity to onSave and closes.
 */
#include "features/products/presentation/widgets/product_form_dialog.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/app_text_input.h"
#include "core/utils/decimal_text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarvola {

ProductFormDialog::ProductFormDialog(std::optional<ProductEntity> product,
                                     std::function<void(const ProductEntity &)> onSave, QWidget *parent)
    : QDialog(parent), m_product(std::move(product)), m_onSave(std::move(onSave))
{
    const bool editing = m_product.has_value();
    setObjectName(QStringLiteral("productFormDialog"));
    setWindowTitle(editing ? QStringLiteral("Modifier le produit") : QStringLiteral("Nouveau produit"));
    setFixedWidth(500);

    auto *layout = new QVBoxLayout(this);
    m_nameInput = new AppTextInput(QStringLiteral("Nom du produit *"), 0, this);
    m_nameInput->setObjectName(QStringLiteral("nameInput"));
    m_codeInput = new AppTextInput(QStringLiteral("Code"), 0, this);
    m_codeInput->setObjectName(QStringLiteral("codeInput"));
    m_unitPriceInput = new AppTextInput(QStringLiteral("Prix unitaire"), 0, this);
    m_unitPriceInput->setObjectName(QStringLiteral("unitPriceInput"));
    m_unitPriceInput->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // validate() in _handleSave applies nonNegativeDecimalError to the price text and blocks the
    // save when it fails.
    m_unitPriceInput->setValidationRule(&nonNegativeDecimalError);
    m_unitInput = new AppTextInput(QStringLiteral("Unité (kg, tonne, etc.)"), 0, this);
    m_unitInput->setObjectName(QStringLiteral("unitInput"));
    m_activeCheckBox = new QCheckBox(QStringLiteral("Produit actif"), this);
    m_activeCheckBox->setObjectName(QStringLiteral("activeCheckBox"));
    m_activeCheckBox->setAccessibleName(m_activeCheckBox->text());

    if (editing) {
        m_nameInput->setText(m_product->name);
        m_codeInput->setText(m_product->code.value_or(QString()));
        // A missing price shows as an empty field, and a stored one is written back with
        // shortestDecimalText.
        m_unitPriceInput->setText(m_product->unitPrice ? shortestDecimalText(*m_product->unitPrice) : QString());
        m_unitInput->setText(m_product->unit);
        m_activeCheckBox->setChecked(m_product->isActive);
    } else {
        m_unitInput->setText(QStringLiteral("kg"));
        m_activeCheckBox->setChecked(true);
    }

    layout->addWidget(m_nameInput);
    layout->addWidget(m_codeInput);
    layout->addWidget(m_unitPriceInput);
    layout->addWidget(m_unitInput);
    layout->addWidget(m_activeCheckBox);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new AppCancelButton([this] { reject(); }, QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *save = new AppValidationButton(
        editing ? QStringLiteral("Modifier") : QStringLiteral("Créer"), [this] { _handleSave(); }, true, this);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
}

void ProductFormDialog::_handleSave()
{
    const QString name = m_nameInput->text().trimmed();
    // The check runs on the trimmed text, so a name of spaces only counts as missing.
    if (name.isEmpty()) {
        AppNotice::show(this, QStringLiteral("Le nom du produit est requis"), AppNotice::Kind::Error);
        return;
    }
    // Runs only after the name check, so a form missing both shows only the name notice.
    if (!m_unitPriceInput->validate()) {
        return;
    }
    ProductEntity product;
    // Copying these keeps an edit on the same row. It also stops a save from unarchiving the
    // product, since the data source writes isArchived back.
    if (m_product) {
        product.id = m_product->id;
        product.createdAt = m_product->createdAt;
        product.updatedAt = m_product->updatedAt;
        product.isArchived = m_product->isArchived;
    }
    product.name = name;
    const QString code = m_codeInput->text().trimmed();
    // A blank code is stored as no code rather than as an empty string.
    product.code = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    product.unitPrice = parseDecimalText(m_unitPriceInput->text());
    const QString unit = m_unitInput->text().trimmed();
    // A blank unit falls back to kg, the same default a new product gets.
    product.unit = unit.isEmpty() ? QStringLiteral("kg") : unit;
    product.isActive = m_activeCheckBox->isChecked();
    if (m_onSave) {
        m_onSave(product);
    }
    // The dialog closes even when there is no onSave, and the result of the save is not awaited
    // here.
    accept();
}

} // namespace tarvola
