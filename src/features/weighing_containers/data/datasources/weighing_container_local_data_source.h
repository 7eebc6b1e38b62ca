/*
 * Declares the database-backed container data source, which shares ownership of the database and
 * of a clock; the clock is read only to stamp updatedAt on update.
 */
#pragma once

#include "core/database/app_database.h"
#include "core/platform/clock.h"
#include "features/weighing_containers/data/datasources/i_weighing_container_local_data_source.h"

#include <memory>

namespace tarvola {

class WeighingContainerLocalDataSource final : public IWeighingContainerLocalDataSource {
public:
    WeighingContainerLocalDataSource(std::shared_ptr<AppDatabase> database, std::shared_ptr<const Clock> clock);

    QList<WeighingContainerEntity> getWeighingContainers() override;
    WeighingContainerEntity createWeighingContainer(const WeighingContainerEntity &container) override;
    void updateWeighingContainer(const WeighingContainerEntity &container) override;
    void deleteWeighingContainer(qint64 id) override;

private:
    std::shared_ptr<AppDatabase> m_database;
    // Inserts take no time from the clock; only updates stamp updatedAt with it.
    std::shared_ptr<const Clock> m_clock;
};

} // namespace tarvola
