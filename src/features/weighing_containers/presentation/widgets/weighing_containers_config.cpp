/*
 * Supplies the weighing containers catalogue with its French texts, the cells of each table row,
 * and a factory for the form dialog. The cell order matches the column order given in texts().
 */
#include "features/weighing_containers/presentation/widgets/weighing_containers_config.h"

#include "features/weighing_containers/presentation/widgets/weighing_container_form_dialog.h"

namespace tarvola {

CatalogueTexts WeighingContainerCatalogueTraits::texts()
{
    CatalogueTexts texts;
    texts.title = QStringLiteral("Contenants de pesée");
    texts.newLabel = QStringLiteral("Nouveau contenant");
    texts.emptyText = QStringLiteral("Aucun contenant enregistré");
    texts.retryLabel = QStringLiteral("Réessayer");
    texts.columns = {QStringLiteral("Nom"), QStringLiteral("Description"), QStringLiteral("Tare (kg)"),
                     QStringLiteral("Actif")};
    texts.searchHint = QStringLiteral("Rechercher un contenant (nom ou description)...");
    // Search covers the name and description columns only, not tare or state.
    texts.searchColumns = {0, 1};
    texts.createdNotice = QStringLiteral("Contenant créé avec succès");
    texts.updatedNotice = QStringLiteral("Contenant modifié avec succès");
    texts.deletedNotice = QStringLiteral("Contenant supprimé avec succès");
    texts.confirmPrefix = QStringLiteral("Voulez-vous vraiment supprimer le contenant ");
    return texts;
}

QList<CatalogueCell> WeighingContainerCatalogueTraits::cells(const WeighingContainerEntity &container)
{
    return {
        {container.name, {}},
        {container.description.value_or(QStringLiteral("-")), {}},
        {QString::number(container.tareWeight, 'f', 2), {}},
        {{}, container.isActive},
    };
}

void WeighingContainerCatalogueTraits::openDialog(QWidget *parent,
                                                  const std::optional<WeighingContainerEntity> &container,
                                                  std::function<void(const WeighingContainerEntity &)> save)
{
    auto *dialog = new WeighingContainerFormDialog(container, std::move(save), parent);
    // The dialog deletes itself when closed. open() returns at once, so this function does not
    // wait for the user; the save callback runs later from the dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace tarvola
