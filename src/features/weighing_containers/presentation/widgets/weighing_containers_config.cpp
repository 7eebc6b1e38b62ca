#include "features/weighing_containers/presentation/widgets/weighing_containers_config.h"

#include "features/weighing_containers/presentation/widgets/weighing_container_form_dialog.h"

namespace tarvola {

CatalogueTexts WeighingContainerCatalogueTraits::texts()
{
    CatalogueTexts texts;
    texts.title = QStringLiteral("Contenants de Pesee");
    texts.newLabel = QStringLiteral("Nouveau Contenant");
    texts.emptyText = QStringLiteral("Aucun contenant enregistre");
    texts.retryLabel = QStringLiteral("Reessayer");
    texts.columns = {QStringLiteral("Nom"), QStringLiteral("Description"), QStringLiteral("Tare (kg)"),
                     QStringLiteral("Actif")};
    texts.createdNotice = QStringLiteral("Contenant cree avec succes");
    texts.updatedNotice = QStringLiteral("Contenant modifie avec succes");
    texts.deletedNotice = QStringLiteral("Contenant supprime avec succes");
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
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace tarvola
