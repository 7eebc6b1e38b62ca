#pragma once

#include "core/database/app_database.h"
#include "features/statistics/domain/entities/statistics_entity.h"

#include <QDateTime>

#include <memory>
#include <optional>

namespace tarvola {

// The statistics computed by aggregate queries on the database (see
// core/database/weighing_reports.h), all in one read transaction, so the
// figures describe one state of the table. Period bounds are worked out
// here from the calendar (StatisticsPeriods) and passed to the queries as
// seconds. Synchronous (call off the UI thread); errors are raised as
// LocalStorageException (500 with the error's text).
class IStatisticsLocalDataSource {
public:
    virtual ~IStatisticsLocalDataSource() = default;
    virtual StatisticsEntity getStatistics(std::optional<qint64> userId, const QDateTime &now) = 0;
};

class StatisticsLocalDataSource final : public IStatisticsLocalDataSource {
public:
    explicit StatisticsLocalDataSource(std::shared_ptr<AppDatabase> database);

    StatisticsEntity getStatistics(std::optional<qint64> userId, const QDateTime &now) override;

private:
    std::shared_ptr<AppDatabase> m_database;
};

} // namespace tarvola
