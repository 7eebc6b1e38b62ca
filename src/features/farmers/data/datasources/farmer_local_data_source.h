/*
 * Declares the AppDatabase-backed farmers data source. It shares ownership of the database and the
 * clock it is given, and each operation blocks and throws LocalStorageException on error.
 */
#pragma once

#include "core/database/app_database.h"
#include "core/platform/clock.h"
#include "features/farmers/data/datasources/i_farmer_local_data_source.h"

#include <memory>

namespace tarvola {

class FarmerLocalDataSource final : public IFarmerLocalDataSource {
public:
    FarmerLocalDataSource(std::shared_ptr<AppDatabase> database, std::shared_ptr<const Clock> clock);

    QList<FarmerEntity> getFarmers() override;
    QList<FarmerEntity> searchFarmersByName(const FarmerSearch &search) override;
    void createFarmer(const FarmerEntity &farmer) override;
    void updateFarmer(const FarmerEntity &farmer) override;
    void deleteFarmer(qint64 id) override;

private:
    std::shared_ptr<AppDatabase> m_database;
    std::shared_ptr<const Clock> m_clock;
};

} // namespace tarvola
