#pragma once

#include "core/database/app_database.h"
#include "features/home/domain/home_summary.h"

#include <QDateTime>

#include <memory>
#include <optional>

namespace tarvola {

// The home summary from aggregate queries and two short reads (the first
// pending and the latest completed weighings), in one read transaction.
// Synchronous (call off the UI thread); errors are raised as
// LocalStorageException (500 with the error's text).
class IHomeLocalDataSource {
public:
    virtual ~IHomeLocalDataSource() = default;
    virtual HomeSummary getSummary(std::optional<qint64> userId, const QDateTime &now) = 0;
};

class HomeLocalDataSource final : public IHomeLocalDataSource {
public:
    explicit HomeLocalDataSource(std::shared_ptr<AppDatabase> database);

    HomeSummary getSummary(std::optional<qint64> userId, const QDateTime &now) override;

private:
    std::shared_ptr<AppDatabase> m_database;
};

} // namespace tarvola
