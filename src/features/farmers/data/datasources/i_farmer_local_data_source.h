#pragma once

#include "features/farmers/domain/entities/farmer_entity.h"

#include <QList>

namespace tarvola {

// Farmers in the local database. Every operation raises
// LocalStorageException on error (the engine's text with status 500, or the
// 400/404 cases named below) and blocks: call it from a worker thread.
class IFarmerLocalDataSource {
public:
    virtual ~IFarmerLocalDataSource() = default;
    virtual QList<FarmerEntity> getFarmers() = 0;
    // Names matching LIKE '%text%' ("%" and "_" act as wildcards), at most
    // `search.limit` of them when it is positive.
    virtual QList<FarmerEntity> searchFarmersByName(const FarmerSearch &search) = 0;
    virtual void createFarmer(const FarmerEntity &farmer) = 0;
    // 400 "Farmer ID is required for update" without id.
    virtual void updateFarmer(const FarmerEntity &farmer) = 0;
    // 404 "Farmer not found" when no row was deleted.
    virtual void deleteFarmer(qint64 id) = 0;
};

} // namespace tarvola
