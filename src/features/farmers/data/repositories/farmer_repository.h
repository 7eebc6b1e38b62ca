#pragma once

#include "features/farmers/data/datasources/i_farmer_local_data_source.h"
#include "features/farmers/domain/repositories/i_farmer_repository.h"

#include <memory>

namespace tarvola {

// Runs each data-source operation inside BaseRepoMixin::handler, so storage
// exceptions become LocalStorageFailure values and nothing is raised.
class FarmerRepository final : public IFarmerRepository {
public:
    explicit FarmerRepository(std::shared_ptr<IFarmerLocalDataSource> dataSource);

    Result<QList<FarmerEntity>> getFarmers() override;
    Result<QList<FarmerEntity>> searchFarmersByName(const FarmerSearch &search) override;
    Result<Unit> createFarmer(const FarmerEntity &farmer) override;
    Result<Unit> updateFarmer(const FarmerEntity &farmer) override;
    Result<Unit> deleteFarmer(const qint64 &id) override;

private:
    std::shared_ptr<IFarmerLocalDataSource> m_dataSource;
};

} // namespace tarvola
