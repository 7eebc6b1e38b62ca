/*
 * Declares the statistics repository, the IStatisticsRepository implementation that holds a shared
 * local data source and forwards getStatistics to it; the user id is optional.
 */
#pragma once

#include "features/statistics/data/datasources/statistics_local_data_source.h"
#include "features/statistics/domain/repositories/i_statistics_repository.h"

#include <memory>

namespace tarvola {

class StatisticsRepository final : public IStatisticsRepository {
public:
    explicit StatisticsRepository(std::shared_ptr<IStatisticsLocalDataSource> dataSource);

    Result<StatisticsEntity> getStatistics(std::optional<qint64> userId, const QDateTime &now) override;

private:
    std::shared_ptr<IStatisticsLocalDataSource> m_dataSource;
};

} // namespace tarvola
