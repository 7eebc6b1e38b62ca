/*
 * Declares the home repository. getSummary delegates to a shared IHomeLocalDataSource, which runs
 * the queries, and only turns its exceptions into a failed Result.
 */
#pragma once

#include "features/home/data/datasources/home_local_data_source.h"
#include "features/home/domain/repositories/i_home_repository.h"

#include <memory>

namespace tarvola {

class HomeRepository final : public IHomeRepository {
public:
    explicit HomeRepository(std::shared_ptr<IHomeLocalDataSource> dataSource);

    Result<HomeSummary> getSummary(std::optional<qint64> userId, const QDateTime &now) override;

private:
    std::shared_ptr<IHomeLocalDataSource> m_dataSource;
};

} // namespace tarvola
