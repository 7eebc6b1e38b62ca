/*
 * Supplies the farmer-specific pieces that the generic CatalogueScreen asks its traits for. These
 * are the French screen texts, the cells of one table row, and the form dialog for creating or
 * editing. The screen gets a save callback from its cubits and passes it to openDialog. The dialog
 * then calls it with the built entity.
 */
#include "features/farmers/presentation/screens/farmers_list.h"

#include "core/constants/glossary.h"
#include "features/farmers/presentation/widgets/farmer_form_dialog.h"

namespace tarvola {

CatalogueTexts FarmerCatalogueTraits::texts()
{
    CatalogueTexts texts;
    texts.title = glossary::producers();
    texts.newLabel = QStringLiteral("Nouveau producteur");
    texts.emptyText = QStringLiteral("Aucun producteur enregistré");
    texts.retryLabel = QStringLiteral("Réessayer");
    texts.columns = {QStringLiteral("Nom"), QStringLiteral("Téléphone"), QStringLiteral("Adresse")};
    texts.searchHint = QStringLiteral("Rechercher un producteur (nom ou téléphone)...");
    // Indexes into `columns`: the search box filters on name (0) and phone (1), not on the
    // address.
    texts.searchColumns = {0, 1};
    texts.createdNotice = glossary::producer() + QStringLiteral(" créé avec succès");
    texts.updatedNotice = glossary::producer() + QStringLiteral(" modifié avec succès");
    texts.deletedNotice = glossary::producer() + QStringLiteral(" supprimé avec succès");
    texts.confirmPrefix = QStringLiteral("Voulez-vous vraiment supprimer ");
    texts.archivedNotice = glossary::producer() + QStringLiteral(" archivé avec succès");
    texts.reactivatedNotice = glossary::producer() + QStringLiteral(" réactivé avec succès");
    return texts;
}

QList<CatalogueCell> FarmerCatalogueTraits::cells(const FarmerEntity &farmer)
{
    // A missing phone or address shows as "-" rather than an empty cell.
    const QString dash = QStringLiteral("-");
    return {
        {catalogueName(farmer.name, farmer.isArchived), {}},
        {farmer.phone.value_or(dash), {}},
        {farmer.address.value_or(dash), {}},
    };
}

void FarmerCatalogueTraits::openDialog(QWidget *parent, const std::optional<FarmerEntity> &farmer,
                                       std::function<void(const FarmerEntity &)> save)
{
    auto *dialog = new FarmerFormDialog(farmer, std::move(save), parent);
    // The dialog is parented to the screen but deletes itself on close, so repeated opens do not
    // pile up hidden dialogs.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() shows the dialog window-modal and returns at once, so this function does not wait for
    // the user; the result comes only through `save`.
    dialog->open();
}

} // namespace tarvola
