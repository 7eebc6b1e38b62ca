#pragma once

#include "core/errors/result.h"
#include "features/farmers/domain/entities/farmer_entity.h"

#include <QList>

namespace tarvola {

// Farmers storage as seen by the use cases: every operation returns a
// Result and never raises.
class IFarmerRepository {
public:
    virtual ~IFarmerRepository() = default;
    virtual Result<QList<FarmerEntity>> getFarmers() = 0;
    virtual Result<QList<FarmerEntity>> searchFarmersByName(const FarmerSearch &search) = 0;
    virtual Result<Unit> createFarmer(const FarmerEntity &farmer) = 0;
    virtual Result<Unit> updateFarmer(const FarmerEntity &farmer) = 0;
    virtual Result<Unit> deleteFarmer(const qint64 &id) = 0;
};

} // namespace tarvola
