/*
 * Binds the generic catalogue screen to farmers. The traits struct names the entity and the four
 * cubit types the screen drives. It also gives the accessors the screen uses for names, ids and
 * the archived flag. FarmersList only inherits the catalogue's constructors.
 */
#pragma once

#include "core/common/widgets/catalogue_screen.h"
#include "features/farmers/presentation/state/farmer_cubits.h"

namespace tarvola {

// The names and texts of the farmers catalogue ("Producteurs" on screen).
struct FarmerCatalogueTraits {
    using Entity = FarmerEntity;
    using GetCubit = GetFarmersCubit;
    using CreateCubit = CreateFarmerCubit;
    using UpdateCubit = UpdateFarmerCubit;
    using DeleteCubit = DeleteFarmerCubit;

    static CatalogueTexts texts();
    static QList<CatalogueCell> cells(const FarmerEntity &farmer);
    static QString name(const FarmerEntity &farmer) { return farmer.name; }
    static std::optional<qint64> id(const FarmerEntity &farmer) { return farmer.id; }
    static bool isArchived(const FarmerEntity &farmer) { return farmer.isArchived; }
    // Takes the farmer by value and returns the changed copy, so the caller's entity is untouched.
    // The screen can then send it through the update cubit to archive or reactivate.
    static FarmerEntity withArchived(FarmerEntity farmer, bool archived)
    {
        farmer.isArchived = archived;
        return farmer;
    }
    static void openDialog(QWidget *parent, const std::optional<FarmerEntity> &farmer,
                           std::function<void(const FarmerEntity &)> save);
};

// The farmers screen: table, create, edit and delete.
class FarmersList : public CatalogueScreen<FarmerCatalogueTraits> {
public:
    using CatalogueScreen::CatalogueScreen;
};

} // namespace tarvola
