/*
 * Binds the generic catalogue screen to weighing containers. The traits struct supplies the entity
 * type, the four operation state holders, the texts and cells, the name and id accessors and the
 * dialog factory. These are the parameters CatalogueScreen is instantiated with. The config class
 * adds nothing but inherits the screen's constructors.
 */
#pragma once

#include "core/common/widgets/catalogue_screen.h"
#include "features/weighing_containers/presentation/state/weighing_container_cubits.h"

namespace tarvola {

// The names and texts of the weighing containers catalogue.
struct WeighingContainerCatalogueTraits {
    using Entity = WeighingContainerEntity;
    using GetCubit = GetWeighingContainersCubit;
    using CreateCubit = CreateWeighingContainerCubit;
    using UpdateCubit = UpdateWeighingContainerCubit;
    using DeleteCubit = DeleteWeighingContainerCubit;

    static CatalogueTexts texts();
    static QList<CatalogueCell> cells(const WeighingContainerEntity &container);
    static QString name(const WeighingContainerEntity &container) { return container.name; }
    // An unsaved container has no id, so this returns nothing for it.
    static std::optional<qint64> id(const WeighingContainerEntity &container) { return container.id; }
    static void openDialog(QWidget *parent, const std::optional<WeighingContainerEntity> &container,
                           std::function<void(const WeighingContainerEntity &)> save);
};

// The weighing containers tab of the settings screen.
class WeighingContainersConfig : public CatalogueScreen<WeighingContainerCatalogueTraits> {
public:
    using CatalogueScreen::CatalogueScreen;
};

} // namespace tarvola
